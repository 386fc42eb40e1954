/*
 * Keeps one owner's work timer as idle, running or paused, and mirrors each transition into
 * preferences so that the next construction can restore it. Actions go through setState(), which
 * stores and emits the new state at once; work log writes are awaited after that. When such a
 * write fails in a pause, stop or discard, rollBack() brings the former state back unless the
 * state has moved on meanwhile. A restored timer is provisional until both project lists are
 * published and its kit is found in them.
 */
#include "blocs/running_timer/running_timer_cubit.h"

#include "models/date_converters.h"
#include "repos/projects_repository.h"
#include "services/analytics_manager.h"
#include "services/mosa_shared_preferences.h"
#include "services/preference.h"
#include "utils/clock.h"
#include "utils/logger.h"
#include "utils/overloaded.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cstdlib>

namespace mosalo {

namespace {

using std::chrono::milliseconds;

// A pause older than this ends its sitting: a resume starts a new one, a restore drops it.
constexpr milliseconds kLongestPause = std::chrono::hours(12);

// The values index both kTimerNames and the list from runningTimerKeys(), so an entry added here
// needs its name at the same position there.
enum Key { projectIdKey, startedAtKey, resumedAtKey, pausedAtKey, workedBeforeKey, sessionIdKey };
// In the order of Key. Older versions kept one timer for the whole device under these names
// alone; deleting an account removes those as well as its own.
const QStringList kTimerNames = { QStringLiteral("running_timer_project_id"),
    QStringLiteral("running_timer_started_at"),
    QStringLiteral("running_timer_resumed_at"),
    QStringLiteral("running_timer_paused_at"),
    QStringLiteral("running_timer_worked_before"),
    QStringLiteral("running_timer_session_id") };
// The initializer is run for its side effect when the program loads. It has to follow kTimerNames,
// because dynamic initialization within a source file goes in order of definition. The prefix ends
// in an underscore to match the keys built by runningTimerKeys().
[[maybe_unused]] const bool kTimerNamesAccountScoped = [] {
    for (const QString &name : kTimerNames) {
        markAccountScopedName(name);
        markAccountScopedPrefix(name + u'_');
    }
    return true;
}();

// The cast truncates: 119 seconds count as 1 minute, 59 seconds as 0.
qint64 minutesOf(const WorkLogRecord &record)
{
    return std::chrono::duration_cast<std::chrono::minutes>(record.duration()).count();
}

// Both bounds are inclusive. Stored numbers are tested with this before localAt() turns them into
// dates.
bool isStoredInstant(qint64 milliseconds)
{
    return milliseconds >= -kMaxMillisecondsSinceEpoch
        && milliseconds <= kMaxMillisecondsSinceEpoch;
}

QDateTime localAt(qint64 milliseconds)
{
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::LocalTime);
}

// The stored timer, or the reason it cannot be restored.
struct StoredTimer {
    // Either this is set and `problem` is empty, or this is empty and `problem` holds the text for
    // the log.
    std::optional<RunningTimerState> state;
    QString problem;
};

StoredTimer readStoredTimer(const MosaSharedPreferences &preferences, const QStringList &keys)
{
    // Reading a key as the wrong type throws PreferenceTypeError; it is turned into a problem
    // below, so one mistyped value costs the stored timer but does not escape the constructor.
    try {
        const auto projectId = preferences.value<QString>(keys[projectIdKey]);
        const auto startedAt = preferences.value<qint64>(keys[startedAtKey]);
        const auto resumedAt = preferences.value<qint64>(keys[resumedAtKey]);
        const auto pausedAt = preferences.value<qint64>(keys[pausedAtKey]);
        const auto worked = preferences.value<qint64>(keys[workedBeforeKey]).value_or(0);
        const auto sessionId = preferences.value<QString>(keys[sessionIdKey]);
        // Only the kit and the start are required. A missing worked time counts as 0, and a
        // missing resume, pause or session id is a normal state.
        if (!projectId || projectId->isEmpty() || !startedAt)
            return { std::nullopt, QStringLiteral("the kit or the start is missing") };
        if (!isStoredInstant(*startedAt) || (resumedAt && !isStoredInstant(*resumedAt))
            || (pausedAt && !isStoredInstant(*pausedAt)) || worked < 0
            || worked > kMaxMillisecondsSinceEpoch || (sessionId && sessionId->isEmpty()))
            return { std::nullopt, QStringLiteral("a value is out of range") };
        // The pause key alone decides between the two states: when it is present the timer is
        // paused, whatever the resume key holds. This is why writeKeys() has to remove it for a
        // running timer.
        if (pausedAt)
            return { RunningTimerPaused { *projectId,
                         localAt(*startedAt),
                         localAt(*pausedAt),
                         milliseconds(worked),
                         sessionId },
                {} };
        return { RunningTimerRunning { *projectId,
                     localAt(*startedAt),
                     resumedAt ? std::optional(localAt(*resumedAt)) : std::nullopt,
                     milliseconds(worked),
                     sessionId },
            {} };
    } catch (const PreferenceTypeError &error) {
        return { std::nullopt, QStringLiteral("%1 holds another kind of value").arg(error.key()) };
    }
}

} // namespace

// Returns the keys in the order of Key, so keys[startedAtKey] is "running_timer_started_at_u1" for
// the owner "u1". Timers of different owners therefore do not overwrite each other.
QStringList runningTimerKeys(const QString &ownerUid)
{
    QStringList keys;
    for (const QString &name : kTimerNames)
        keys << name + u'_' + ownerUid;
    return keys;
}

// Builds ten ASCII letters in random mixed case. The number of lower case letters is drawn first:
// with 4, positions 0 to 3 come from a-z and 4 to 9 from A-Z, and the shuffle then mixes them.
QString newWorkLogRecordId()
{
    constexpr int kLength = 10;
    QRandomGenerator &random = *QRandomGenerator::global();
    // bounded() excludes its upper limit, so the + 1 lets all ten letters be lower case.
    const int lowerCase = static_cast<int>(random.bounded(kLength + 1));
    QString id;
    id.reserve(kLength);
    for (int i = 0; i < kLength; ++i) {
        const auto letter = static_cast<char16_t>(random.bounded(26));
        id.append(QChar(static_cast<char16_t>((i < lowerCase ? u'a' : u'A') + letter)));
    }
    std::shuffle(id.begin(), id.end(), random);
    return id;
}

RunningTimerCubit::RunningTimerCubit(MosaSharedPreferences &preferences,
    ProjectsRepository &projects,
    AnalyticsManager &analytics,
    QString ownerUid,
    IdSource ids,
    QObject *parent)
    : StateHolder(RunningTimerIdle {}, parent)
    , preferences_(preferences)
    , projects_(projects)
    , analytics_(analytics)
    , ownerUid_(std::move(ownerUid))
    , ids_(ids ? std::move(ids) : IdSource(newWorkLogRecordId))
{
    // Needs ownerUid_ and the preferences, so it runs after the members are initialized. A
    // restored state is emitted during construction, so creators find it in state() rather than
    // through a signal.
    restore();
}

QDateTime RunningTimerCubit::now() const
{
    return appClock().now();
}

// Ends in one of three ways: nothing stored leaves the timer idle, an unusable or expired timer
// has its keys removed, and a usable one is emitted and queued for the kit check.
void RunningTimerCubit::restore()
{
    const QStringList keys = runningTimerKeys(ownerUid_);
    // No key at all means there was no timer, which needs no warning. A partial set goes on to
    // readStoredTimer() and is reported there.
    if (std::none_of(keys.cbegin(), keys.cend(), [this](const QString &key) {
            return preferences_.contains(key);
        }))
        return;
    const StoredTimer stored = readStoredTimer(preferences_, keys);
    if (!stored.state) {
        logger().w(QStringLiteral("The stored running timer cannot be restored, so it is "
                                  "removed: ")
            + stored.problem);
        // Clearing the whole set keeps the same warning from coming back at the next construction.
        removeKeys();
        return;
    }
    // Only a paused timer expires; a running one is restored whatever its age. The comparison is
    // strict, so a pause of exactly 12 hours is still restored.
    if (const auto *paused = std::get_if<RunningTimerPaused>(&*stored.state)) {
        if (paused->pausedAt.msecsTo(now()) > kLongestPause.count()) {
            // The record written at that pause stays in the work log.
            removeKeys();
            return;
        }
    }
    // The preferences already hold this state, so it is emitted directly instead of being written
    // again by setState().
    emitState(*stored.state);
    // Has to be set before the checks below, since checkRestoredKit() returns at once without it.
    unverified_ = *stored.state;
    // Either list may be the later one to be published, so both signals lead to the check. The
    // direct call after them covers lists that were published before this cubit existed.
    connectTo(&projects_, &ProjectsRepository::projectsChanged, [this] { checkRestoredKit(); });
    connectTo(&projects_, &ProjectsRepository::wishlistChanged, [this] { checkRestoredKit(); });
    checkRestoredKit();
}

void RunningTimerCubit::checkRestoredKit()
{
    if (!unverified_ || !projects_.hasPublishedBothLists())
        return;
    // Taking the value out makes this a one-time check: later list changes find unverified_ empty
    // and return.
    const RunningTimerState restored = *std::exchange(unverified_, std::nullopt);
    if (state() != restored)
        return; // changed by the user meanwhile
    const QString kitId = projectIdOf(restored).value_or(QString());
    if (projects_.projectByDocumentId(kitId))
        return;
    logger().w(QStringLiteral("The running timer's kit no longer exists, so the timer is "
                              "removed: ")
        + kitId);
    setState(RunningTimerIdle {});
}

// Writes before emitting, so a listener that reads the preferences finds them in step with the new
// state. Once the cubit is closed, neither happens.
void RunningTimerCubit::setState(const RunningTimerState &next)
{
    if (isClosed())
        return;
    writeKeys(next);
    emitState(next);
}

// Sets or removes each of the six keys for every state, so nothing of the former state is left to
// mislead a restore.
void RunningTimerCubit::writeKeys(const RunningTimerState &state)
{
    const QStringList keys = runningTimerKeys(ownerUid_);
    const auto setOrRemove = [this, &keys](Key key, const auto &value) {
        if (value)
            preferences_.setValue(keys[key], *value);
        else
            preferences_.remove(keys[key]);
    };
    const auto msOf = [](const std::optional<QDateTime> &at) -> std::optional<qint64> {
        return at ? std::optional(at->toMSecsSinceEpoch()) : std::nullopt;
    };
    std::visit(overloaded { [this](const RunningTimerIdle &) { removeKeys(); },
                   [&](const RunningTimerRunning &running) {
                       setOrRemove(projectIdKey, std::optional(running.projectId));
                       setOrRemove(startedAtKey, msOf(running.startedAt));
                       setOrRemove(resumedAtKey, msOf(running.resumedAt));
                       // After a resume the old pause instant is still stored; left there, it
                       // would bring the timer back as paused.
                       setOrRemove(pausedAtKey, std::optional<qint64>());
                       setOrRemove(
                           workedBeforeKey, std::optional<qint64>(running.workedBefore.count()));
                       setOrRemove(sessionIdKey, running.sessionId);
                   },
                   [&](const RunningTimerPaused &paused) {
                       setOrRemove(projectIdKey, std::optional(paused.projectId));
                       setOrRemove(startedAtKey, msOf(paused.startedAt));
                       setOrRemove(resumedAtKey, std::optional<qint64>());
                       setOrRemove(pausedAtKey, msOf(paused.pausedAt));
                       setOrRemove(workedBeforeKey, std::optional<qint64>(paused.worked.count()));
                       setOrRemove(sessionIdKey, paused.sessionId);
                   } },
        state);
}

void RunningTimerCubit::removeKeys()
{
    for (const QString &key : runningTimerKeys(ownerUid_))
        preferences_.remove(key);
}

// Undoes a transition whose work log write failed, but only while the state is still the one that
// transition set. If the user resumed during a failing pause write, the state is running again and
// stays so. Callers check their LifeGuard first, as this touches members.
void RunningTimerCubit::rollBack(
    const RunningTimerState &written, const RunningTimerState &previous)
{
    if (state() == written)
        setState(previous);
}

// Does nothing while a timer runs. From a pause it begins a new sitting with no worked time and no
// session id, and leaves the record saved at that pause alone.
void RunningTimerCubit::startTimer(const QString &kitId)
{
    if (isClosed() || std::holds_alternative<RunningTimerRunning>(state()))
        return;
    setState(RunningTimerRunning { kitId, now(), std::nullopt, milliseconds(0), std::nullopt });
    analytics_.timeTrackTimerStarted();
}

QCoro::Task<> RunningTimerCubit::pauseTimer(std::optional<QDateTime> at)
{
    const auto *running = std::get_if<RunningTimerRunning>(&state());
    if (isClosed() || !running)
        co_return;
    // A copy, because setState() replaces the state that `running` points into, and the rollback
    // needs the old values.
    const RunningTimerRunning previous = *running;
    // An instant before the current stretch is moved up to its start, so the stretch cannot be
    // negative: with a stretch begun at 10:00, a pause given as 09:55 counts as 10:00.
    const QDateTime instant = std::max(at.value_or(now()), previous.stretchStart());
    // A new id is drawn only for a sitting that has no session id yet.
    const auto record
        = sittingRecord(previous, instant, std::nullopt, previous.sessionId ? QString() : ids_());
    // Keeping the record's id as the session id lets later pauses and the final stop refer to the
    // same work log record, and lets savedSession() find it.
    const RunningTimerPaused paused { previous.projectId,
        previous.startedAt,
        instant,
        workedBy(previous, instant),
        record ? std::optional(record->recordId.toString()) : previous.sessionId };
    // The pause shows at once, without waiting for the repository.
    setState(paused);
    analytics_.timeTrackTimerPaused();
    if (!record)
        co_return;
    LifeGuard guard(this);
    try {
        co_await projects_.addProjectWorkInterval(previous.projectId, *record);
    } catch (...) {
        if (guard.alive())
            rollBack(paused, previous);
        throw;
    }
}

void RunningTimerCubit::resumeTimer(std::optional<QDateTime> at)
{
    const auto *paused = std::get_if<RunningTimerPaused>(&state());
    if (isClosed() || !paused)
        return;
    // A resume cannot lie before its pause; an earlier instant is taken as the moment of the
    // pause.
    const QDateTime instant = std::max(at.value_or(now()), paused->pausedAt);
    // A pause from 20:00 to 08:00 is exactly 12 hours and continues the sitting with its start,
    // worked time and session id. At 08:01 a new sitting begins with all of these reset.
    if (paused->pausedAt.msecsTo(instant) > kLongestPause.count())
        setState(RunningTimerRunning {
            paused->projectId, instant, std::nullopt, milliseconds(0), std::nullopt });
    else
        setState(RunningTimerRunning {
            paused->projectId, paused->startedAt, instant, paused->worked, paused->sessionId });
    analytics_.timeTrackTimerResumed();
}

QCoro::Task<std::optional<WorkLogRecord>> RunningTimerCubit::stopTimer(
    std::optional<QDateTime> start, std::optional<QDateTime> end)
{
    if (isClosed() || isIdle(state()))
        co_return std::nullopt;
    // The pause has already sent its record to the work log, so stopping only reports that record
    // and writes nothing; `start` and `end` are not used here.
    if (std::holds_alternative<RunningTimerPaused>(state())) {
        // Has to come before the change to idle, because savedSession() looks the record up
        // through the current state.
        const std::optional<WorkLogRecord> saved = savedSession();
        setState(RunningTimerIdle {});
        if (saved)
            analytics_.timeTrackTimerStopped(minutesOf(*saved));
        co_return saved;
    }
    const RunningTimerRunning previous = std::get<RunningTimerRunning>(state());
    // Going idle before the await means a second stop during the write finds no timer and returns
    // nothing.
    setState(RunningTimerIdle {});
    const auto record = sittingRecord(
        previous, end.value_or(now()), start, previous.sessionId ? QString() : ids_());
    if (!record)
        co_return std::nullopt;
    LifeGuard guard(this);
    try {
        co_await projects_.addProjectWorkInterval(previous.projectId, *record);
    } catch (...) {
        if (guard.alive())
            rollBack(RunningTimerIdle {}, previous);
        throw;
    }
    // The cubit may be gone after the await, and analytics_ with it. The record lives in the
    // coroutine, so it can be returned either way.
    if (guard.alive())
        analytics_.timeTrackTimerStopped(minutesOf(*record));
    co_return record;
}

// Removes the timer together with its saved record, and returns what undoDiscard() needs to bring
// both back.
QCoro::Task<std::optional<RunningTimerDiscarded>> RunningTimerCubit::discardTimer()
{
    if (isClosed() || isIdle(state()))
        co_return std::nullopt;
    const RunningTimerState previous = state();
    std::optional<RunningTimerDiscarded> discarded;
    // A running timer is captured as if it were paused at this moment, so undoing the discard
    // gives a paused timer and the time spent on the undo prompt is not counted.
    if (const auto *running = std::get_if<RunningTimerRunning>(&previous)) {
        const QDateTime instant = std::max(now(), running->stretchStart());
        const auto record = sittingRecord(
            *running, instant, std::nullopt, running->sessionId ? QString() : ids_());
        discarded = RunningTimerDiscarded { record,
            RunningTimerPaused { running->projectId,
                running->startedAt,
                instant,
                workedBy(previous, instant),
                record ? std::optional(record->recordId.toString()) : running->sessionId } };
    } else {
        discarded
            = RunningTimerDiscarded { savedSession(), std::get<RunningTimerPaused>(previous) };
    }
    // This is the record now in the work log, which may be older than the one in `discarded`.
    // After a pause at 30 minutes and 10 more minutes running, the log holds the record of the
    // pause, while `discarded` holds one made up to now. It is read before going idle, as the
    // lookup needs the state.
    const std::optional<WorkLogRecord> saved = savedSession();
    setState(RunningTimerIdle {});
    analytics_.timeTrackTimerDiscarded();
    if (saved) {
        LifeGuard guard(this);
        try {
            co_await projects_.removeProjectWorkInterval(
                discarded->timer.projectId, saved->recordId);
        } catch (...) {
            if (guard.alive())
                rollBack(RunningTimerIdle {}, previous);
            throw;
        }
    }
    co_return discarded;
}

// Acts only while idle, so a timer started since the discard is kept. The argument is taken by
// value because it must outlive the await.
QCoro::Task<> RunningTimerCubit::undoDiscard(RunningTimerDiscarded discarded)
{
    if (isClosed() || !isIdle(state()))
        co_return;
    setState(discarded.timer);
    if (discarded.session)
        co_await projects_.addProjectWorkInterval(discarded.timer.projectId, *discarded.session);
}

// Puts back both the timer and the work log as they were before a stop. If 30 minutes were saved
// at a pause and the stop saved 45, the 30 minute record is written again; if nothing was saved
// before, the stopped record is removed. After stopping a paused timer both records are equal, and
// the log is left as it is.
QCoro::Task<> RunningTimerCubit::undoStop(RunningTimerState previous,
    std::optional<WorkLogRecord> savedBefore,
    std::optional<WorkLogRecord> stopped)
{
    if (isClosed() || !isIdle(state()) || isIdle(previous))
        co_return;
    restoreTimer(previous);
    const QString kitId = projectIdOf(previous).value_or(QString());
    if (savedBefore && savedBefore != stopped)
        co_await projects_.addProjectWorkInterval(kitId, *savedBefore);
    else if (!savedBefore && stopped)
        co_await projects_.removeProjectWorkInterval(kitId, stopped->recordId);
}

// Does nothing unless the timer is idle, so it cannot replace one that is running or paused.
void RunningTimerCubit::restoreTimer(const RunningTimerState &next)
{
    if (isIdle(state()))
        setState(next);
}

// Finds the current sitting's record in the repository's copy of the kit. The result is empty when
// the timer is idle, the sitting has no session id yet, the kit is not listed, or no record
// carries that id.
std::optional<WorkLogRecord> RunningTimerCubit::savedSession() const
{
    const auto kitId = projectIdOf(state());
    const auto sessionId = sessionIdOf(state());
    if (!kitId || !sessionId)
        return std::nullopt;
    const std::optional<Project> kit = projects_.projectByDocumentId(*kitId);
    if (!kit)
        return std::nullopt;
    for (const WorkLogRecord &record : (*kit)->workLogRecords)
        if (record.recordId == *sessionId)
            return record;
    return std::nullopt;
}

} // namespace mosalo
