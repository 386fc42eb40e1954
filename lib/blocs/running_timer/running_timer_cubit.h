#pragma once

#include "blocs/running_timer/running_timer_state.h"
#include "blocs/state_holder.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace mosalo {

class AnalyticsManager;
class MosaSharedPreferences;
class ProjectsRepository;

// The names the timer of the account `ownerUid` is stored under, in the order project id,
// started at, resumed at, paused at, worked before, session id. Each carries the owner's id, so
// that accounts sharing the machine never restore, change or remove each other's timer.
// Stored names: changing them loses the timers users have running.
[[nodiscard]] QStringList runningTimerKeys(const QString &ownerUid);

// A new record id: ten ASCII letters, a random number of them lower case, in random order.
[[nodiscard]] QString newWorkLogRecordId();

// The account's one stopwatch: it times one sitting on one kit, can be paused and resumed,
// survives a restart through the stored keys of its owner, and keeps the sitting as one
// work-log record (under the sitting's session id) that is rewritten at every pause and at the
// stop. Every operation changes the state (and the keys) before its first wait, so the next
// operation already sees it; only the work-log writes are awaited.
//
// A write that fails after a pause, stop or discard puts the timer back as it was (when nothing
// else changed it meanwhile), so a sitting is never lost to a failed write; the failure goes on
// to the caller. A stop removes the keys only once the sitting is stored.
class RunningTimerCubit final : public StateHolder<RunningTimerState> {
    Q_OBJECT
public:
    using IdSource = std::function<QString()>;

    // Restores the owner's stored timer at once (a pause older than 12 hours is dropped). Keys
    // that are incomplete or do not read, or name a kit the repository does not have once it
    // has published its lists, give no timer, a log line and their removal.
    RunningTimerCubit(MosaSharedPreferences &preferences,
        ProjectsRepository &projects,
        AnalyticsManager &analytics,
        QString ownerUid,
        IdSource ids = newWorkLogRecordId,
        QObject *parent = nullptr);

    // Starts a new sitting on the kit, replacing a paused one; ignored while one runs.
    void startTimer(const QString &kitId);
    // Pauses at `at` (never before the stretch start), else now, and writes the sitting.
    QCoro::Task<> pauseTimer(std::optional<QDateTime> at = std::nullopt);
    // Continues the sitting, or starts a new one when the pause is more than 12 hours old.
    void resumeTimer(std::optional<QDateTime> at = std::nullopt);
    // Ends the sitting: a running one is written up to `end` (else now) with `start` as its
    // stretch start when given; a paused one gives the record of its pause and writes nothing.
    QCoro::Task<std::optional<WorkLogRecord>> stopTimer(
        std::optional<QDateTime> start = std::nullopt, std::optional<QDateTime> end = std::nullopt);
    // Ends the sitting and removes its stored record; none when idle.
    QCoro::Task<std::optional<RunningTimerDiscarded>> discardTimer();
    // While idle: the discarded timer comes back paused and its record is written again.
    QCoro::Task<> undoDiscard(RunningTimerDiscarded discarded);
    // While idle: the timer before the stop comes back, and the work log as it was.
    QCoro::Task<> undoStop(RunningTimerState previous,
        std::optional<WorkLogRecord> savedBefore,
        std::optional<WorkLogRecord> stopped = std::nullopt);
    // Sets the state (and its keys) while idle.
    void restoreTimer(const RunningTimerState &state);

    // The record already stored for the current sitting, or none.
    [[nodiscard]] std::optional<WorkLogRecord> savedSession() const;
    [[nodiscard]] const QString &ownerUid() const { return ownerUid_; }

private:
    void restore();
    // Once the repository has both lists: a restored timer whose kit is gone ends.
    void checkRestoredKit();
    void setState(const RunningTimerState &next);
    void writeKeys(const RunningTimerState &state);
    void removeKeys();
    // Puts `previous` back after a failed write, unless the state moved on from `written`.
    void rollBack(const RunningTimerState &written, const RunningTimerState &previous);
    [[nodiscard]] QDateTime now() const;

    MosaSharedPreferences &preferences_;
    ProjectsRepository &projects_;
    AnalyticsManager &analytics_;
    QString ownerUid_;
    IdSource ids_;
    // The restored timer whose kit is checked once the repository has published its lists.
    std::optional<RunningTimerState> unverified_;
};

} // namespace mosalo
