#pragma once

#include "pages/legend_scan/legend_scan_state.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace mosalo {

class LegendScanTexts;
class LegendScanCubit;

// What a failure step shows for one problem: its icon (a code point of the icons font), whether
// the icon is drawn in the warning colours (the two problems that lie in the photo), the title,
// the text, the points to check, an extra note, and the actions in display order. The phone
// failure view and the desktop failure step draw the same info; on the computer the wording of a
// few texts differs.
struct LegendFailureInfo {
    char16_t icon = 0;
    bool warn = false;
    QString title;
    QString text;
    QStringList checks;
    std::optional<QString> note;
    QList<LegendFailureAction> actions;

    bool operator==(const LegendFailureInfo &) const = default;

    [[nodiscard]] static LegendFailureInfo of(
        LegendScanProblem problem, bool onComputer, const LegendScanTexts &texts);
    // The label of an action's button for that problem.
    [[nodiscard]] static QString labelOf(LegendFailureAction action,
        LegendScanProblem problem,
        bool onComputer,
        const LegendScanTexts &texts);
};

// Carries out a failure page's button on the scan; pickByHand is the view's to close with.
void carryOutLegendFailureAction(
    LegendScanCubit &scan, LegendFailureAction action, const std::function<void()> &pickByHand);

} // namespace mosalo
