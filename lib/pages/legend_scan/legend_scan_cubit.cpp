/*
 * Carries one legend scan from the tips to the added colours by replacing a single variant state.
 * A read encodes the picture, sends it, turns the answer into a LegendReview and lands in Checking
 * or Failed; edits then swap the review for a changed copy, and add() writes the reviewed colours
 * before their symbols. The state can move on while a coroutine waits, so a read compares its
 * ticket with sequence_ after each wait, and an add marks Checking as adding, which blocks edits
 * and step changes. Analytics calls run alongside and do not steer the flow.
 */
#include "pages/legend_scan/legend_scan_cubit.h"

#include "pages/projects/project_colors_controller.h"
#include "repos/custom_colors_repository.h"
#include "services/analytics_events.h"
#include "services/color_codes_service.h"
#include "services/kit_symbols.h"
#include "services/legend_scan/legend_scan_api.h"
#include "utils/clock.h"
#include "utils/crash_reporter.h"
#include "utils/logger.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <exception>
#include <utility>

namespace mosalo {

namespace {
// A set, so a colour that several records name counts once in what LegendReview::of is given. The
// kit is dereferenced untested and must not be null.
QSet<QString> colorIdsOf(const Project &kit)
{
    QSet<QString> ids;
    for (const BagsRequiredRecord &record : kit->bagsRequired)
        ids.insert(record.colorId);
    return ids;
}

// Gives an empty string for a kit that has no document id. saveSymbols() takes that as nowhere to
// save, while the scan request is still sent with it.
QString documentIdOf(const Project &kit)
{
    return kit->documentID.value_or(QString());
}
} // namespace

LegendScanCubit::LegendScanCubit(LegendScanServices services,
    LegendScanEntry entry,
    std::unique_ptr<LegendScanApi> api,
    LegendPictureEncoder encode,
    QObject *parent)
    : StateHolder(LegendScanTips {}, parent)
    , services_(std::move(services))
    , entry_(entry)
    , api_(std::move(api))
    , encode_(std::move(encode))
{
}

// The header forward declares LegendScanApi, and unique_ptr needs the full type to delete it, so
// the destructor has to be defined here.
LegendScanCubit::~LegendScanCubit() = default;

bool LegendScanCubit::isAdding() const
{
    const auto *checking = std::get_if<LegendScanChecking>(&state());
    return checking && checking->adding;
}

void LegendScanCubit::show(LegendScanState next)
{
    // Reading leaves the count alone because readPicture() has just taken its ticket from it;
    // counting again would make that read stale at once. With the ticket at 5, a retake() moves
    // the count to 6, and the answer that arrives for 5 is dropped.
    if (!std::holds_alternative<LegendScanReading>(next))
        ++sequence_;
    emitState(std::move(next));
}

void LegendScanCubit::showChecking(LegendScanChecking next)
{
    // Changes within the check step leave every read as stale or current as it was.
    emitState(std::move(next));
}

void LegendScanCubit::photoPicked(const QString &file, LegendScanSource source)
{
    if (isClosed() || isAdding())
        return;
    photo_ = file;
    source_ = source;
    show(LegendScanCropping { file });
}

void LegendScanCubit::read(const QImage &picture)
{
    if (isClosed() || isAdding())
        return;
    // readPicture() encodes only when jpeg_ is empty, so bytes left here would be sent in place of
    // the new crop.
    jpeg_.reset();
    readPicture(picture);
}

void LegendScanCubit::retry()
{
    const auto *failed = std::get_if<LegendScanFailed>(&state());
    if (isClosed() || !failed)
        return;
    // The picture is taken by value, which matters here: `failed` points into the state that
    // readPicture() replaces with Reading.
    readPicture(failed->image);
}

void LegendScanCubit::retake()
{
    if (isClosed() || isAdding())
        return;
    // photo_ is kept, so cropAgain() still works from the tips.
    show(LegendScanTips {});
}

void LegendScanCubit::cropAgain()
{
    if (isClosed() || isAdding() || !photo_)
        return;
    show(LegendScanCropping { *photo_ });
}

QCoro::Task<> LegendScanCubit::readPicture(QImage picture)
{
    // Counting up makes an older read that is still waiting stale, even though both show the same
    // Reading step.
    const int ticket = ++sequence_;
    const qint64 startedMs = appClock().nowMs();
    show(LegendScanReading { picture });
    services_.analytics.legendScanStarted(toWireText(source_), toWireText(entry_));

    LifeGuard guard(this);
    // The guard is asked first, because sequence_ is a member and may be read only while the
    // holder is alive.
    const auto current = [&] { return guard.alive() && sequence_ == ticket; };
    LegendScanAnswer answer;
    try {
        if (!jpeg_) {
            QByteArray bytes;
            try {
                bytes = co_await encode_(picture);
            } catch (const LegendScanException &) {
                // Passed on as it is, so a failure the encoder has already named keeps its own
                // problem instead of becoming badImage.
                throw;
            } catch (const std::exception &error) {
                logger().w(QStringLiteral("Legend picture could not be encoded: ")
                    + QString::fromUtf8(error.what()));
                throw LegendScanException(LegendScanFailure::badImage);
            }
            // Checked before jpeg_ is written, so a late encoding of an earlier crop cannot
            // replace the bytes of a newer one.
            if (!current())
                co_return;
            jpeg_ = std::move(bytes);
        }
        const QString kitId = documentIdOf(services_.colors->project());
        answer = co_await api_->scan(*jpeg_, kitId, source_);
    } catch (const LegendScanException &error) {
        if (current())
            fail(problemOf(error.failure()), picture);
        co_return;
    }
    if (!current())
        co_return;

    // Nothing suspends from here on, so the check above need not be repeated before fail() or
    // show().
    LegendReview review;
    try {
        scanId_ = answer.scanId;
        QList<LegendRow> rows = answer.rows;
        // Without a store the symbols are dropped before the review is built, so the check step
        // and add() get none from the answer. `rows` is a copy; the answer itself stays whole for
        // the counts below.
        if (!symbolsEnabled()) {
            for (LegendRow &row : rows)
                row.symbol.reset();
        }
        auto lists = std::make_shared<const LegendColorLists>(
            services_.catalogues.colorCatalogues(), services_.customColors.customColors());
        review = LegendReview::of(
            rows, colorIdsOf(services_.colors->project()), std::move(lists));
    } catch (const std::exception &error) {
        // Nothing the service said: the catalogues or the account's colours could not be read.
        // The person sees the service failure rather than a reading that never ends.
        const QString message = QString::fromUtf8(error.what());
        logger().e(QStringLiteral("The legend answer could not be reviewed: ") + message);
        CrashReporter::instance().recordError(
            message, QString(), QStringLiteral("Reviewing a legend answer"));
        fail(LegendScanProblem::server, picture);
        co_return;
    }

    const auto toCheck = review.toCheck();
    const auto unknown = std::count_if(toCheck.cbegin(), toCheck.cend(), [](const auto &row) {
        return row.row.mark == LegendRowMark::unknown;
    });
    // Unknown rows are part of toCheck() but are reported apart: with 5 rows to check, 2 of them
    // unknown, the event gets 3 and 2. The elapsed time is held at 0 or more, as a clock set back
    // during the read would make it negative.
    services_.analytics.legendScanResult(toWireText(answer.status),
        answer.rows.size(),
        review.ready().size(),
        toCheck.size() - unknown,
        unknown,
        review.inKitCount(),
        std::max<qint64>(0, appClock().nowMs() - startedMs));

    // The status alone does not decide: ok without rows ends as nothingFound, as does a status
    // that is neither ok nor tooSmall.
    if (answer.status == LegendScanStatus::ok && !answer.rows.isEmpty())
        show(LegendScanChecking { picture, std::move(review), false });
    else if (answer.status == LegendScanStatus::tooSmall)
        fail(LegendScanProblem::tooSmall, picture);
    else
        fail(LegendScanProblem::nothingFound, picture);
}

void LegendScanCubit::fail(LegendScanProblem problem, const QImage &picture)
{
    services_.analytics.legendScanFailed(toWireText(problem));
    // The picture goes into the failed state because retry() takes it from there.
    show(LegendScanFailed { picture, problem });
}

void LegendScanCubit::changeReview(const std::function<LegendReview(const LegendReview &)> &change)
{
    const auto *checking = std::get_if<LegendScanChecking>(&state());
    if (isClosed() || !checking || checking->adding)
        return;
    // The change yields a new review, and an equal one emits nothing, so an edit that alters
    // nothing causes no new state.
    LegendReview next = change(checking->review);
    if (next == checking->review)
        return;
    showChecking(LegendScanChecking { checking->image, std::move(next), false });
}

void LegendScanCubit::toggle(int index)
{
    changeReview([index](const LegendReview &review) { return review.toggled(index); });
}

void LegendScanCubit::settle(int index, const QString &code)
{
    changeReview([&](const LegendReview &review) { return review.settled(index, code); });
    reportFix(index);
}

void LegendScanCubit::settleWithNewColor(int index, const LegendNewColor &color)
{
    changeReview(
        [&](const LegendReview &review) { return review.settledWithNewColor(index, color); });
    reportFix(index);
}

void LegendScanCubit::chooseSymbol(int index, const LegendSymbolChoice &choice)
{
    changeReview([&](const LegendReview &review) { return review.symbolChosen(index, choice); });
}

void LegendScanCubit::reopen(int index)
{
    changeReview([index](const LegendReview &review) { return review.reopened(index); });
}

// Runs after the change and reads the row back from the state, so an index without a row, or a row
// left without a fix, logs nothing.
void LegendScanCubit::reportFix(int index)
{
    const auto *checking = std::get_if<LegendScanChecking>(&state());
    if (isClosed() || !checking)
        return;
    const LegendReviewRow *row = checking->review.rowAt(index);
    if (!row || !row->fix)
        return;
    std::optional<QString> mark;
    if (row->row.mark)
        mark = toWireText(*row->row.mark);
    services_.analytics.legendScanRowFixed(mark, toWireText(outcomeHowOf(*row->fix)));
}

QCoro::Task<std::optional<LegendColorsAdded>> LegendScanCubit::add()
{
    const auto *checking = std::get_if<LegendScanChecking>(&state());
    if (isClosed() || !checking || checking->adding)
        co_return std::nullopt;
    // Both are copied out because `checking` points into the state that the next call replaces.
    // The copies also restore the step if the add fails.
    const QImage image = checking->image;
    const LegendReview review = checking->review;
    showChecking(LegendScanChecking { image, review, true });

    // Held here, so that the kit's colours outlive the add whatever happens to the views.
    const std::shared_ptr<ProjectColorsController> colors = services_.colors;
    LifeGuard guard(this);
    // The flag must be cleared first, or leave() and close() would see an add in progress and put
    // themselves off again. leave() goes before close(), since it does nothing once the holder is
    // closed.
    const auto stopAdding = [&] {
        showChecking(LegendScanChecking { image, review, false });
        if (leaveAfterAdd_)
            leave();
        if (closeAfterAdd_)
            close();
    };

    QStringList colorIds;
    KitSymbols recorded;
    std::optional<ColoursAdded> added;
    try {
        for (const LegendReviewRow &row : review.toAdd()) {
            QString id;
            if (row.newColor) {
                // The colour is created now because its id is needed both for addColors() and as
                // the key of its symbol.
                id = services_.customColors
                         .addNewCustomColor(row.newColor->color,
                             row.newColor->code.trimmed(),
                             row.newColor->name)
                         .colorId;
            } else {
                // A row to add without a new colour must have a match, which is read here without
                // a test.
                id = row.match->colorId;
            }
            colorIds.append(id);
            if (auto symbol = row.symbol())
                recorded.set(id, std::move(*symbol));
        }
        // Colours already in the kit are not in colorIds, but their symbols are still recorded. An
        // id that already has a symbol keeps it, so of two such rows with the same colour the
        // first one counts.
        for (const auto &[row, symbol] : review.symbols()) {
            if (row.inKit && row.match && !row.match->colorId.isEmpty()
                && !recorded.find(row.match->colorId))
                recorded.set(row.match->colorId, symbol);
        }
        added = co_await colors->addColors(colorIds);
    } catch (const std::exception &error) {
        // The custom colours made before the failure stay, as they do when nothing was new.
        logger().e(QStringLiteral("Adding the legend's colours failed: ")
            + QString::fromUtf8(error.what()));
        if (guard.alive())
            stopAdding();
        co_return std::nullopt;
    }
    if (!guard.alive())
        co_return std::nullopt;
    // This return comes before saveSymbols(), so the recorded symbols are not written when
    // addColors() gives no result.
    if (!added) {
        stopAdding();
        co_return std::nullopt;
    }

    // saveSymbols() holds the kit id by reference across its own wait. Awaiting it in the same
    // expression keeps the temporary string alive until it ends.
    const int saved = co_await saveSymbols(documentIdOf(colors->project()), std::move(recorded));
    if (!guard.alive())
        co_return std::nullopt;
    // Set so that a later leave() cannot report "closed" for a scan that ended as added.
    left_ = true;
    reportOutcome(LegendOutcomeResult::added, review);
    const auto rows = review.rows();
    const auto fixed
        = std::count_if(rows.cbegin(), rows.cend(), [](const auto &row) { return row.fix; });
    const auto ready = review.ready();
    const auto unticked
        = std::count_if(ready.cbegin(), ready.cend(), [](const auto &row) { return !row.ticked; });
    // `fixed` counts rows of the whole review that carry a fix, added or not; `unticked` looks at
    // the ready rows alone.
    services_.analytics.legendScanApplied(added->count, fixed, review.openCount(), unticked);

    AnalyticsEvents *analytics = &services_.analytics;
    // The undo captures the analytics pointer and not the holder, so it can run after the scan is
    // gone. Its captures live in the function object, which must therefore be kept until the
    // returned task has ended.
    LegendColorsAdded result { added->count,
        saved,
        [undo = added->undo, analytics]() -> QCoro::Task<> {
            co_await undo();
            analytics->legendScanUndone();
        } };
    if (closeAfterAdd_)
        close();
    co_return result;
}

QCoro::Task<int> LegendScanCubit::saveSymbols(const QString &kitId, KitSymbols symbols)
{
    KitSymbolsStore *store = services_.symbols;
    if (!store || kitId.isEmpty() || symbols.isEmpty())
        co_return 0;
    try {
        co_await store->put(kitId, symbols);
    } catch (const std::exception &error) {
        // A failed save costs the symbols alone: the colours are in the kit by now, so add() goes
        // on and reports 0 saved.
        logger().w(QStringLiteral("The symbols of kit %1 were not saved: %2")
                       .arg(kitId, QString::fromUtf8(error.what())));
        co_return 0;
    }
    // Empty entries are stored but not counted: of 5 entries with 2 empty, the result is 3.
    co_return int(std::count_if(symbols.entries().cbegin(),
        symbols.entries().cend(),
        [](const auto &entry) { return !entry.second.isEmpty(); }));
}

void LegendScanCubit::leave()
{
    if (left_ || isClosed())
        return;
    // left_ stays false here, so that the call from stopAdding() can still report the scan as
    // closed.
    if (isAdding()) {
        leaveAfterAdd_ = true;
        return;
    }
    left_ = true;
    services_.analytics.legendScanClosed(stepOf(state()));
    if (const auto *checking = std::get_if<LegendScanChecking>(&state()))
        reportOutcome(LegendOutcomeResult::closed, checking->review);
}

void LegendScanCubit::reportOutcome(LegendOutcomeResult result, const LegendReview &review)
{
    if (!scanId_)
        return;
    // Best effort and not waited for; the client logs what goes wrong.
    api_->reportOutcome(*scanId_, result, review.outcome());
}

void LegendScanCubit::close()
{
    if (isAdding()) {
        closeAfterAdd_ = true;
        return;
    }
    StateHolder::close();
}

} // namespace mosalo
