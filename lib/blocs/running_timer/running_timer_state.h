#pragma once

#include "models/work_log_record.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <cstddef>
#include <optional>
#include <variant>

namespace mosalo {

// No timer.
struct RunningTimerIdle {
    bool operator==(const RunningTimerIdle &) const = default;
};

// A timer counting on the kit `projectId`. `workedBefore` is the sitting's work before the
// current stretch, which began at `resumedAt` (absent while the sitting was never paused, then
// the stretch began at `startedAt`). `sessionId` names the sitting's work-log record once one
// has been written.
struct RunningTimerRunning {
    QString projectId;
    QDateTime startedAt;
    std::optional<QDateTime> resumedAt;
    std::chrono::milliseconds workedBefore { 0 };
    std::optional<QString> sessionId;

    // Where the current stretch began.
    [[nodiscard]] QDateTime stretchStart() const { return resumedAt.value_or(startedAt); }
    // The stretch up to `at` that no work-log record holds yet; never negative.
    [[nodiscard]] std::chrono::milliseconds unsavedBy(const QDateTime &at) const;
    bool operator==(const RunningTimerRunning &) const = default;
};

// A timer standing still since `pausedAt`, having worked `worked` in its sitting.
struct RunningTimerPaused {
    QString projectId;
    QDateTime startedAt;
    QDateTime pausedAt;
    std::chrono::milliseconds worked { 0 };
    std::optional<QString> sessionId;
    bool operator==(const RunningTimerPaused &) const = default;
};

using RunningTimerState = std::variant<RunningTimerIdle, RunningTimerRunning, RunningTimerPaused>;

// What discarding gave back, for its undo: the sitting's record as it was stored (or would
// have been), and the timer paused at the discard instant.
struct RunningTimerDiscarded {
    std::optional<WorkLogRecord> session;
    RunningTimerPaused timer;
    bool operator==(const RunningTimerDiscarded &) const = default;
};

[[nodiscard]] bool isIdle(const RunningTimerState &state);
// The kit, start and record id of a running or paused timer; none when idle.
[[nodiscard]] std::optional<QString> projectIdOf(const RunningTimerState &state);
[[nodiscard]] std::optional<QDateTime> startedAtOf(const RunningTimerState &state);
[[nodiscard]] std::optional<QString> sessionIdOf(const RunningTimerState &state);
// The instant a stopwatch of the sitting's work counts from: the stretch start minus the work
// before it, or the pause minus the work while paused; none when idle.
[[nodiscard]] std::optional<QDateTime> countingFrom(const RunningTimerState &state);
// The sitting's work at `at`: all of it up to the pause while paused, zero when idle.
[[nodiscard]] std::chrono::milliseconds workedBy(
    const RunningTimerState &state, const QDateTime &at);
// "RunningTimerState.idle()", "RunningTimerState.running(projectId: …)", …
[[nodiscard]] QString toString(const RunningTimerState &state);
[[nodiscard]] size_t qHash(const RunningTimerState &state, size_t seed = 0);

// The record that holds a running sitting's work up to `end`. The stretch starts at `start`
// when given, else at the current stretch's start. A sitting never paused gives {stretch
// start, end}; a resumed one {startedAt, end (never before the stretch start), active
// duration = work before plus the stretch}. None under one second of work. `newId` names the
// record when the sitting has no session id yet.
[[nodiscard]] std::optional<WorkLogRecord> sittingRecord(const RunningTimerRunning &running,
    const QDateTime &end,
    const std::optional<QDateTime> &start,
    const QString &newId);

} // namespace mosalo
