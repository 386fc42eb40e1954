/*
 * Carries a press of Stop, Pause or Discard through to the timer and tells the person how it ended
 * in a snack bar. A stop or discard first takes a TimerContext, a snapshot of the timer with
 * guarded pointers, and hands it by value from coroutine to coroutine, so an Undo can still use it
 * long after the press. stopDesktopTimer chooses between dropping a short sitting, saving, and
 * asking first, where the answer may lead to a save, a discard or nothing. A write that throws
 * goes to reportFailure and ends the flow before the success message. runningTimerOf hands out the
 * account's timer.
 */
#include "desktop/timer/desktop_timer_actions.h"

#include "account/account_scope.h"
#include "blocs/running_timer/running_timer_cubit.h"
#include "desktop/timer/desktop_hours_dialog.h"
#include "l10n/app_localizations.h"
#include "repos/background_write.h"
#include "repos/projects_repository.h"
#include "services/analytics_manager.h"
#include "services/mosa_shared_preferences.h"
#include "utils/clock.h"
#include "utils/logger.h"
#include "widgets/elapsed_time.h"
#include "widgets/message_dialog.h"
#include "widgets/snack_bar.h"

#include <QPointer>
#include <QWidget>

#include <exception>
#include <memory>
#include <optional>

namespace mosalo {

namespace {

using std::chrono::milliseconds;

// Less work than this is not worth a record.
constexpr milliseconds kShortestLogged = std::chrono::minutes(1);
constexpr milliseconds kMessageDuration { 6000 };
// A failure says what to do, so it stays longer.
constexpr milliseconds kFailureDuration { 10000 };

// The timer as it was when the user pressed Stop or Discard, so that an Undo puts back exactly
// that, and what the flow needs afterwards. The timer and the repository may go (sign-out)
// while a message still offers its Undo.
struct TimerContext {
    RunningTimerState state;
    QString kitId;
    // What savedSession() gave at the moment of the press. undoStop gets it together with `state`,
    // so both must come from the same snapshot.
    std::optional<WorkLogRecord> saved;
    QPointer<RunningTimerCubit> timer;
    QPointer<ProjectsRepository> projects;
    QPointer<QWidget> context;
    // May be empty. The View callback tests it before calling.
    std::function<void(QWidget *, const Project &)> openKit;
};

// Takes the snapshot, or gives nothing when the timer's state names no kit, which the flows treat
// as idle and end quietly. It must run before anything changes the timer: `state` below is a
// reference into the cubit, and the returned struct holds a copy of it.
std::optional<TimerContext> timerContextOf(QWidget *context, const DesktopTimerServices &services)
{
    const RunningTimerState &state = services.timer.state();
    const std::optional<QString> kitId = projectIdOf(state);
    if (!kitId)
        return std::nullopt;
    return TimerContext { state,
        *kitId,
        services.timer.savedSession(),
        &services.timer,
        &services.projects,
        context,
        services.openKit };
}

// The timer has put itself back, so the sitting is not lost: the failure is logged and the
// person told that the timer still runs and what to do.
void reportFailure(QPointer<QWidget> context,
    const QString &what,
    const std::exception &error,
    QString (AppLocalizations::*message)() const)
{
    // Logged before the widget is looked at, so the failure leaves a trace even when there is no
    // longer a place to show it.
    logger().e(what + QString::fromUtf8(error.what()));
    if (!context)
        return;
    SnackBarHost *host = SnackBarHost::of(context);
    if (!host)
        return;
    host->hideMessage();
    host->showMessage(
        SnackBarMessage { (AppLocalizations::of(context).*message)(), kFailureDuration });
}

// Replaces what the messenger shows with `text`, its Undo and, when given, a View.
void showTimerMessage(const TimerContext &flow,
    const QString &text,
    std::function<void()> undo,
    std::function<void()> onView = {})
{
    if (!flow.context)
        return;
    SnackBarHost *host = SnackBarHost::of(flow.context);
    if (!host)
        return;
    const AppLocalizations &l10n = AppLocalizations::of(flow.context);
    SnackBarMessage message { text, kMessageDuration, undoAction(l10n, std::move(undo)) };
    // A caller that passes no `onView`, as the short-sitting and discard messages do, gets a
    // message with Undo alone.
    if (onView)
        message.inlineAction = SnackBarAction { l10n.view(), std::move(onView) };
    host->hideMessage();
    host->showMessage(std::move(message));
}

// Builds the Undo for both kinds of stop. `stopped` is the record the stop produced, or nothing
// when the sitting was dropped unlogged. The closure owns copies of the whole flow, because it
// runs after the coroutine that made it has ended, and it does nothing once the timer is gone.
std::function<void()> undoStopOf(const TimerContext &flow, std::optional<WorkLogRecord> stopped)
{
    return [flow, stopped = std::move(stopped)] {
        if (flow.timer)
            finishInBackground(flow.timer->undoStop(flow.state, flow.saved, stopped),
                QStringLiteral("Undoing the timer's stop failed: "));
    };
}

// Stops the timer and offers Undo and View. Empty `start` and `end` stand for a stop without
// edited times; the long-sitting answer passes both. `flow` is a by-value parameter so that it
// lives in the coroutine's frame across the wait.
QCoro::Task<> save(TimerContext flow, std::optional<QDateTime> start, std::optional<QDateTime> end)
{
    // The long-sitting question may have been open for a while before this runs, and the timer may
    // have gone with the account meanwhile.
    if (!flow.timer)
        co_return;
    std::optional<WorkLogRecord> stopped;
    try {
        stopped = co_await flow.timer->stopTimer(start, end);
    } catch (const std::exception &error) {
        reportFailure(flow.context,
            QStringLiteral("The timer's sitting could not be saved, so the timer is kept: "),
            error,
            &AppLocalizations::timerStopFailed);
        co_return;
    }
    // Without a record there is nothing to name or undo, and without the widget nowhere to say it.
    // The stop itself has already been carried out at this point.
    if (!stopped || !flow.context)
        co_return;
    const AppLocalizations &l10n = AppLocalizations::of(flow.context);
    const QString duration = loggedTimeLabel(stopped->duration());
    // The kit only decides the wording: when it or the repository is gone, the message names the
    // duration alone.
    const std::optional<Project> kit
        = flow.projects ? flow.projects->projectByDocumentId(flow.kitId) : std::nullopt;
    const QString text = kit
        ? l10n.timerAddedToProject(duration, (*kit)->projectName.value_or(QString()))
        : l10n.timerStopped(duration);
    // Looks the kit up again at the click instead of keeping `kit`, since it may have changed or
    // been removed while the message was on show. In that case View does nothing.
    auto view = [flow] {
        if (!flow.projects || !flow.context || !flow.openKit)
            return;
        if (const std::optional<Project> shown = flow.projects->projectByDocumentId(flow.kitId))
            flow.openKit(flow.context, *shown);
    };
    showTimerMessage(flow, text, undoStopOf(flow, stopped), view);
}

// Uses the timer's discard to get rid of a sitting under a minute, but the person pressed Stop, so
// a failure shows the stop's message. The Undo likewise goes through undoStop, with no stopped
// record because none was logged.
QCoro::Task<> dropShortSitting(TimerContext flow)
{
    if (!flow.timer)
        co_return;
    try {
        co_await flow.timer->discardTimer();
    } catch (const std::exception &error) {
        reportFailure(flow.context,
            QStringLiteral(
                "The timer's short sitting could not be dropped, so the timer is kept: "),
            error,
            &AppLocalizations::timerStopFailed);
        co_return;
    }
    if (flow.context)
        showTimerMessage(flow,
            AppLocalizations::of(flow.context).timerUnderMinuteNotLogged(),
            undoStopOf(flow, std::nullopt));
}

// Unlike the short-sitting path, this keeps what discardTimer returns, because undoDiscard needs
// that value to bring the sitting back.
QCoro::Task<> discard(TimerContext flow)
{
    if (!flow.timer)
        co_return;
    std::optional<RunningTimerDiscarded> discarded;
    try {
        discarded = co_await flow.timer->discardTimer();
    } catch (const std::exception &error) {
        reportFailure(flow.context,
            QStringLiteral("The timer's sitting could not be discarded, so the timer is kept: "),
            error,
            &AppLocalizations::timerDiscardFailed);
        co_return;
    }
    if (!discarded || !flow.context)
        co_return;
    showTimerMessage(flow, AppLocalizations::of(flow.context).timerDiscarded(), [flow, discarded] {
        if (flow.timer)
            finishInBackground(flow.timer->undoDiscard(*discarded),
                QStringLiteral("Undoing the timer's discard failed: "));
    });
}

// The hours dialog over the stretch up to now: Save keeps the edited start and end, "Keep
// Running" (or any other way out) leaves the timer alone, Discard drops the sitting.
QCoro::Task<LongSittingAnswer> askInHoursDialog(QWidget *context, LongSittingQuestion question)
{
    // Starts as keepRunning, so closing the dialog in a way that calls neither callback leaves the
    // timer alone. The callbacks write to this local by reference, which works because the frame
    // stays suspended in the co_await below while the dialog is open.
    LongSittingAnswer answer;
    DesktopHoursDialogOptions options;
    options.routeName = QStringLiteral("Long Session");
    options.title = LocalizedText(&AppLocalizations::longSessionTitle);
    options.message = LocalizedText([unsaved = question.unsaved](const AppLocalizations &l10n) {
        return l10n.longSessionMessage(loggedTimeLabel(unsaved));
    });
    options.cancelLabel = LocalizedText(&AppLocalizations::keepRunning);
    options.initial = TimeEntryDraft(question.start, question.end);
    // The answer has room for a start and an end only, so breaks entered here could not be passed
    // on.
    options.allowBreaks = false;
    options.onDiscard = [&answer] { answer.kind = LongSittingAnswer::Kind::discard; };
    co_await showDesktopHoursDialog(
        context,
        [&answer](const TimeEntryDraft &draft) {
            answer
                = LongSittingAnswer { LongSittingAnswer::Kind::save, draft.start(), draft.end() };
        },
        std::move(options));
    co_return answer;
}

} // namespace

QCoro::Task<> stopDesktopTimer(QWidget *context, DesktopTimerServices services)
{
    const std::optional<TimerContext> flow = timerContextOf(context, services);
    if (!flow)
        co_return;
    // One reading of the clock serves the minute test, the six-hour test and the question, so they
    // cannot disagree about where the sitting ends.
    const QDateTime now = appClock().now();
    // 59 seconds of work is dropped, while exactly 60 seconds goes on to be saved.
    if (workedBy(flow->state, now) < kShortestLogged) {
        co_await dropShortSitting(*flow);
        co_return;
    }
    const auto *running = std::get_if<RunningTimerRunning>(&flow->state);
    // A paused timer is saved unasked, however long it worked. A running stretch of exactly six
    // hours is also saved at once; one millisecond more brings the question.
    if (!running || running->unsavedBy(now) <= kLongestUnaskedStretch) {
        co_await save(*flow, std::nullopt, std::nullopt);
        co_return;
    }
    const LongSittingQuestion question { running->unsavedBy(now), running->stretchStart(), now };
    // Held in a local so that the callable, and anything it captured, outlives the wait for its
    // answer.
    const AskLongSitting ask = services.askLongSitting ? services.askLongSitting : askInHoursDialog;
    const LongSittingAnswer answer = co_await ask(context, question);
    switch (answer.kind) {
    case LongSittingAnswer::Kind::keepRunning:
        break;
    case LongSittingAnswer::Kind::save:
        co_await save(*flow, answer.start, answer.end);
        break;
    case LongSittingAnswer::Kind::discard:
        co_await discard(*flow);
        break;
    }
}

QCoro::Task<> pauseDesktopTimer(QWidget *context, RunningTimerCubit &timer)
{
    // The widget may be destroyed while the pause is being stored; the guarded pointer then reads
    // as null and reportFailure only logs.
    QPointer<QWidget> shown(context);
    try {
        co_await timer.pauseTimer();
    } catch (const std::exception &error) {
        reportFailure(shown,
            QStringLiteral("The timer's pause could not be saved, so the timer is kept: "),
            error,
            &AppLocalizations::timerPauseFailed);
    }
}

void discardDesktopTimer(QWidget *context, DesktopTimerServices services)
{
    const std::optional<TimerContext> flow = timerContextOf(context, services);
    if (!flow)
        return;
    // Worked out once, when the question opens, so the message keeps this figure while the timer
    // runs on behind the dialog.
    const milliseconds worked = workedBy(flow->state, appClock().now());
    QuestionDialog question { QStringLiteral("discardTimer"),
        QStringLiteral("Discard Timer"),
        LocalizedText(&AppLocalizations::discardTimerTitle),
        LocalizedText(&AppLocalizations::keepTimer),
        LocalizedText(&AppLocalizations::discard) };
    question.message = LocalizedText([worked](const AppLocalizations &l10n) {
        return l10n.discardTimerMessage(loggedTimeLabel(worked));
    });
    question.destructive = true;
    // The callback holds its own copy of the flow, since this function returns while the question
    // is still open. The snapshot is therefore from the press and not from the moment of
    // confirming.
    showQuestionDialog(
        context, question, [flow = *flow] { finishInBackground(discard(flow), QString()); });
}

const AccountKey<RunningTimerCubit> runningTimerKey("runningTimer");

// The first lambda builds the cubit when the scope has none under this key; the second is how the
// scope closes it. Callers get a reference to an object the scope owns and must not keep it past
// the account.
RunningTimerCubit &runningTimerOf(AccountScope &scope)
{
    return scope.object<RunningTimerCubit>(
        runningTimerKey,
        [&scope] {
            return std::make_unique<RunningTimerCubit>(scope.services().preferences,
                scope.projects(),
                scope.services().analytics,
                scope.userId());
        },
        [](RunningTimerCubit &timer) { timer.close(); });
}

} // namespace mosalo
