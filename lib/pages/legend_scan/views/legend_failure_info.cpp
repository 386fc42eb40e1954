/*
 * Holds what the failure step says and offers for each problem, and carries out the action chosen.
 * The content, the button labels and the dispatch are separate functions, tied together by
 * LegendFailureAction: of() lists the actions in order, labelOf() words one of them, and
 * carryOutLegendFailureAction() runs it on the scan. Phone and computer share the lists and differ
 * in some texts alone.
 */
#include "pages/legend_scan/views/legend_failure_info.h"

#include "l10n/texts/legend_scan_texts.h"
#include "pages/legend_scan/legend_scan_cubit.h"
#include "styles/icon_codes.h"

namespace mosalo {

LegendFailureInfo LegendFailureInfo::of(
    LegendScanProblem problem, bool onComputer, const LegendScanTexts &texts)
{
    using Action = LegendFailureAction;
    LegendFailureInfo info;
    // Fields that a case does not set keep their defaults: `warn` is set for tooSmall and
    // nothingFound, `note` for tooSmall and `checks` for nothingFound. Without a default case, a
    // new problem can be flagged by the compiler; until it has a case it would show no title and
    // no actions.
    switch (problem) {
    case LegendScanProblem::tooSmall:
        info.icon = Icons::zoomIn;
        info.warn = true;
        info.title = texts.legendScanTooSmallTitle();
        info.text = texts.legendScanTooSmallText();
        info.note = texts.legendScanLongLegendNote();
        info.actions = { Action::retake, Action::cropAgain, Action::pickByHand };
        break;
    case LegendScanProblem::nothingFound:
        info.icon = Icons::errorOutline;
        info.warn = true;
        info.title = texts.legendScanNothingTitle();
        info.text = texts.legendScanNothingText();
        info.checks = { texts.legendScanNothingCheckTable(),
            texts.legendScanNothingCheckUpright(),
            texts.legendScanNothingCheckSharp() };
        // The same three actions as for tooSmall, but with cropping first.
        info.actions = { Action::cropAgain, Action::retake, Action::pickByHand };
        break;
    case LegendScanProblem::offline:
        info.icon = Icons::cloudOff;
        info.title = texts.legendScanOfflineTitle();
        info.text = texts.legendScanOfflineText();
        info.actions = { Action::retry, Action::pickByHand };
        break;
    case LegendScanProblem::server:
        info.icon = Icons::cloudOff;
        info.title = texts.legendScanServerTitle();
        info.text = texts.legendScanServerText();
        info.actions = { Action::retry, Action::pickByHand };
        break;
    case LegendScanProblem::limit:
        info.icon = Icons::hourglassEmpty;
        info.title = texts.legendScanLimitTitle();
        info.text = texts.legendScanLimitText();
        // Picking by hand comes before retry here, the reverse of offline and server.
        info.actions = { Action::pickByHand, Action::retry };
        break;
    case LegendScanProblem::badImage:
        info.icon = Icons::brokenImage;
        info.title = texts.legendScanBadImageTitle();
        info.text
            = onComputer ? texts.legendScanBadImageTextDesktop() : texts.legendScanBadImageText();
        // No retry is offered, since the same picture would be encoded or sent once more.
        info.actions = { Action::retake, Action::pickByHand };
        break;
    }
    return info;
}

QString LegendFailureInfo::labelOf(LegendFailureAction action,
    LegendScanProblem problem,
    bool onComputer,
    const LegendScanTexts &texts)
{
    switch (action) {
    case LegendFailureAction::retake:
        return onComputer ? texts.legendScanChooseAnother() : texts.legendScanTakeAnother();
    case LegendFailureAction::cropAgain:
        // The label depends on the problem as well as the action, so the caller must pass the
        // problem that is being shown.
        return problem == LegendScanProblem::nothingFound ? texts.legendScanTurnOrCrop()
                                                          : texts.legendScanCropThis();
    case LegendFailureAction::retry:
        return texts.legendScanTryAgain();
    case LegendFailureAction::pickByHand:
        return onComputer ? texts.legendScanDesktopMenuPick() : texts.legendScanPickColorsByHand();
    }
    return {};
}

void carryOutLegendFailureAction(
    LegendScanCubit &scan, LegendFailureAction action, const std::function<void()> &pickByHand)
{
    // The first three rely on the scan's own checks: retry() does nothing outside the failure
    // step, and cropAgain() does nothing without a picked photo.
    switch (action) {
    case LegendFailureAction::retake:
        scan.retake();
        break;
    case LegendFailureAction::cropAgain:
        scan.cropAgain();
        break;
    case LegendFailureAction::retry:
        scan.retry();
        break;
    case LegendFailureAction::pickByHand:
        // The callback must be set, as calling an empty std::function throws. Leaving and closing
        // the scan is its job; nothing is called on `scan` here.
        pickByHand();
        break;
    }
}

} // namespace mosalo
