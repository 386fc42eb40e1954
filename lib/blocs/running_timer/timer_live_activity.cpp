/*
 * Mirrors the timer to a host over a method channel and applies the taps made there. Outward, a
 * change of the timer, the projects or the texts leads to sync, which sends "show" or "end" when
 * the host needs it. Inward, a host call, the program becoming active or the start of the event
 * loop begins a pass that takes the waiting taps and replays them on the timer, whose changes then
 * come back through sync. Passes run one at a time, and sync sends nothing until the first one has
 * ended.
 */
#include "blocs/running_timer/timer_live_activity.h"

#include "blocs/running_timer/running_timer_cubit.h"
#include "repos/background_write.h"
#include "repos/projects_repository.h"
#include "utils/logger.h"

#include <QCoro/QCoroSignal>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

namespace mosalo {

namespace {

// Checks the stored type first because toLongLong would also convert reals and numeric texts,
// which must not pass as timestamps.
std::optional<qint64> integerOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return value.toLongLong();
    default:
        return std::nullopt; // also for reals and texts
    }
}

} // namespace

TimerLiveActivity::TimerLiveActivity(RunningTimerCubit &timer,
    ProjectsRepository &projects,
    ChannelRegistry *registry,
    TellStopped tellStopped,
    bool supported,
    QObject *parent)
    : QObject(parent)
    , timer_(timer)
    , projects_(projects)
    , channel_(QString::fromLatin1(kChannel), registry)
    , tellStopped_(std::move(tellStopped))
    , supported_(supported)
{
    // Without support no handler, connection or pass is set up, and the other entry points return
    // early as well.
    if (!supported_)
        return;
    // The handler holds only a weak pointer, so a call arriving after destruction finds null. It
    // starts the pass and answers with an empty value without waiting for the taps to be applied.
    channel_.setMethodCallHandler(
        [self = QPointer(this)](QString method, QVariant) -> QCoro::Task<QVariant> {
            if (self && method == QLatin1String("actionsPending"))
                self->runPass();
            co_return QVariant();
        });
    // Project changes matter too: sync skips a kit it cannot find, and a new kit name alters the
    // content.
    connect(&timer_, &RunningTimerCubit::stateChanged, this, &TimerLiveActivity::sync);
    connect(
        &projects_, &ProjectsRepository::combinedProjectsChanged, this, &TimerLiveActivity::sync);
    if (qGuiApp)
        connect(qGuiApp,
            &QGuiApplication::applicationStateChanged,
            this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    applicationResumed();
            });
    // After the first frame, so that taps made while the program was away come first.
    QTimer::singleShot(0, this, &TimerLiveActivity::runPass);
}

TimerLiveActivity::~TimerLiveActivity()
{
    close();
}

void TimerLiveActivity::close()
{
    if (closed_)
        return;
    // Set before anything else, so a pass still waiting stops before its next tap and sync sends
    // no more.
    closed_ = true;
    if (!supported_)
        return;
    channel_.setMethodCallHandler({});
    disconnect(&timer_, nullptr, this, nullptr);
    disconnect(&projects_, nullptr, this, nullptr);
    if (qGuiApp)
        disconnect(qGuiApp, nullptr, this, nullptr);
    // The "end" goes out only if something is showing; send keeps its own channel copy, so this
    // works from the destructor.
    if (shown_)
        send(QStringLiteral("end"));
    shown_.reset();
}

void TimerLiveActivity::setTexts(const TimerLiveActivityTexts &texts)
{
    if (!supported_)
        return;
    // The labels are part of the content, so changed texts make sync send again; before the first
    // pass ends they are just kept.
    texts_ = texts;
    sync();
}

void TimerLiveActivity::applicationResumed()
{
    if (supported_ && !closed_)
        runPass();
}

void TimerLiveActivity::runPass()
{
    finishInBackground(applyPendingActions(), QStringLiteral("Timer Live Activity taps failed: "));
}

QCoro::Task<> TimerLiveActivity::applyPendingActions()
{
    if (!supported_ || closed_)
        co_return;
    QPointer<TimerLiveActivity> self(this);
    // A loop, not a single check: several waiters can wake on one passFinished, and the first to
    // go on sets passRunning_ again. The object may be gone after any wait, hence the checks of
    // `self`.
    while (passRunning_) {
        co_await qCoro(this, &TimerLiveActivity::passFinished);
        if (!self)
            co_return;
    }
    passRunning_ = true;
    std::exception_ptr failure;
    try {
        co_await applyTakenActions();
    } catch (...) {
        // Held back so that the flag is cleared and passFinished emitted even after a failure;
        // otherwise later passes would wait forever.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    passRunning_ = false;
    // A failed first pass opens the gate too. Syncing only now keeps the host from being shown a
    // state that waiting taps were about to change.
    if (!ready_) {
        ready_ = true;
        sync();
    }
    Q_EMIT passFinished();
    // Only the local exception is used after the signal, since a receiver might destroy this
    // object.
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> TimerLiveActivity::applyTakenActions()
{
    QPointer<TimerLiveActivity> self(this);
    QVariant answer;
    try {
        answer = co_await channel_.invoke(QStringLiteral("takePendingActions"));
    } catch (const std::exception &error) {
        // Failing to read the taps counts as having none, so the pass ends normally.
        logger().w(QStringLiteral("Timer Live Activity taps not read: ")
            + QString::fromUtf8(error.what()));
        co_return;
    }
    const QVariantList entries = answer.toList();
    for (const QVariant &entry : entries) {
        // Checked each round because pausing and stopping wait, and the object can be closed or
        // destroyed meanwhile.
        if (!self || closed_)
            co_return;
        const QVariantMap tap = entry.toMap();
        const std::optional<qint64> atMillis = integerOf(tap.value(QStringLiteral("atMillis")));
        // Read afresh for each tap, as earlier ones change the state: after a stop the timer is
        // idle and the remaining taps are skipped.
        const std::optional<QDateTime> startedAt = startedAtOf(timer_.state());
        if (!atMillis || !startedAt)
            continue;
        // A tap made for another sitting is dropped.
        if (integerOf(tap.value(QStringLiteral("startedAtMillis")))
            != startedAt->toMSecsSinceEpoch())
            continue;
        // The tap's own time is used, not the time of the pass: a pause tapped at 10:05 and
        // applied at 10:20 does not count those 15 minutes as work.
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(*atMillis, Qt::LocalTime);
        const QString action = tap.value(QStringLiteral("action")).toString();
        // Pause and stop are awaited so that their writes finish before the next tap; resume has
        // nothing to wait for. Other action names are ignored.
        if (action == QLatin1String("pause"))
            co_await timer_.pauseTimer(at);
        else if (action == QLatin1String("resume"))
            timer_.resumeTimer(at);
        else if (action == QLatin1String("stop"))
            co_await stopAndTell(at);
    }
}

// `at` is taken by value because the coroutine outlives the caller's expression once it suspends.
QCoro::Task<> TimerLiveActivity::stopAndTell(QDateTime at)
{
    QPointer<TimerLiveActivity> self(this);
    std::optional<QString> kitName;
    // Looked up before the stop, which leaves the timer idle and without a project id. A missing
    // kit means nobody is told; a kit without a name is told with an empty one.
    if (const auto kitId = projectIdOf(timer_.state()))
        if (const auto kit = projects_.projectByDocumentId(*kitId))
            kitName = (*kit)->projectName.value_or(QString());
    const std::optional<WorkLogRecord> record = co_await timer_.stopTimer(std::nullopt, at);
    if (self && record && kitName && tellStopped_)
        tellStopped_(*record, *kitName);
}

void TimerLiveActivity::sync()
{
    if (!supported_ || closed_ || !ready_)
        return;
    const RunningTimerState &state = timer_.state();
    const std::optional<QString> kitId = projectIdOf(state);
    const std::optional<QDateTime> startedAt = startedAtOf(state);
    const std::optional<QDateTime> from = countingFrom(state);
    if (!kitId || !startedAt || !from) {
        // The first idle sync sends "end" even with nothing shown, which clears anything the host
        // still displays from before. Later idle syncs stay silent.
        if (shown_ || !sentOnce_)
            send(QStringLiteral("end"));
        shown_.reset();
        sentOnce_ = true;
        return;
    }
    const std::optional<Project> kit = projects_.projectByDocumentId(*kitId);
    // Leaves shown_ and sentOnce_ alone; a later project change runs sync again.
    if (!kit)
        return;
    const auto *paused = std::get_if<RunningTimerPaused>(&state);
    // Holds instants rather than elapsed time, so the content stays equal while the timer merely
    // counts. With 20 minutes worked and a resume at 10:30, countingFromMillis stands for 10:10.
    const QVariantMap content {
        { QStringLiteral("kitName"), (*kit)->projectName.value_or(QString()) },
        { QStringLiteral("label"), texts_.running },
        { QStringLiteral("pausedLabel"), texts_.paused },
        { QStringLiteral("pauseLabel"), texts_.pause },
        { QStringLiteral("resumeLabel"), texts_.resume },
        { QStringLiteral("stopLabel"), texts_.stop },
        { QStringLiteral("startedAtMillis"), startedAt->toMSecsSinceEpoch() },
        { QStringLiteral("countingFromMillis"), from->toMSecsSinceEpoch() },
        { QStringLiteral("pausedAtMillis"),
            paused ? QVariant(paused->pausedAt.toMSecsSinceEpoch()) : QVariant() },
    };
    sentOnce_ = true;
    // An empty shown_ never equals the content, so the first "show" after an "end" goes out even
    // if unchanged.
    if (shown_ == content)
        return;
    shown_ = content;
    send(QStringLiteral("show"), content);
}

// The lambda captures nothing and takes its parameters by value, so the coroutine frame owns all
// it needs after this function, or this object, is gone.
void TimerLiveActivity::send(const QString &method, const QVariant &arguments)
{
    // What the host answers is of no use; a failure (no host) changes nothing.
    auto call = [](MethodChannel channel, QString method, QVariant arguments) -> QCoro::Task<> {
        try {
            co_await channel.invoke(method, std::move(arguments));
        } catch (const std::exception &error) {
            logger().w(QStringLiteral("Timer Live Activity %1 failed: %2")
                           .arg(method, QString::fromUtf8(error.what())));
        }
    };
    // Dropping the task does not cancel the call; it runs on by itself.
    [[maybe_unused]] auto sending = call(channel_, method, arguments);
}

} // namespace mosalo
