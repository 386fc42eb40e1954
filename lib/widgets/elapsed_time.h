#pragma once

#include "blocs/running_timer/running_timer_state.h"
#include "models/project.h"

#include <QDateTime>
#include <QLabel>
#include <QMetaObject>

#include <chrono>
#include <functional>
#include <optional>

namespace mosalo {

class RunningTimerCubit;
class SecondTick;

// The text forms of a duration that the timer views show, each in whole units, truncated.
// The elapsed-time default: 7s, 4m 07s, 2h 04m 07s.
[[nodiscard]] QString elapsedTimeLabel(std::chrono::milliseconds duration);
// The stopwatch: 0:00:07, 0:04:07, 2:04:07 (hours not padded).
[[nodiscard]] QString stopwatchLabel(std::chrono::milliseconds duration);
// Logged time: 0m, 45m, 2h 04m.
[[nodiscard]] QString loggedTimeLabel(std::chrono::milliseconds duration);

using DurationFormatter = std::function<QString(std::chrono::milliseconds)>;

// A text of the time elapsed since an instant, plus a base duration, counting up with the
// application's one-second tick, or standing still at a given instant. Without an instant it
// is empty. Time in the future of the clock counts as zero.
class ElapsedTimerDisplay final : public QLabel {
    Q_OBJECT
public:
    explicit ElapsedTimerDisplay(SecondTick &tick, QWidget *parent = nullptr);

    // Counts from `from` (none: empty), standing still at `standStill` when given.
    void setCounting(std::optional<QDateTime> from,
        std::optional<QDateTime> standStill = std::nullopt,
        std::chrono::milliseconds base = std::chrono::milliseconds(0));
    // The form of the text; the elapsed-time default when none is given.
    void setFormatter(DurationFormatter formatter);

    // Base plus the time counted now; zero without an instant.
    [[nodiscard]] std::chrono::milliseconds shownDuration() const;
    [[nodiscard]] bool isTicking() const { return from_ && !standStill_; }

private:
    void refresh();

    SecondTick &tick_;
    QMetaObject::Connection ticking_;
    std::optional<QDateTime> from_;
    std::optional<QDateTime> standStill_;
    std::chrono::milliseconds base_ { 0 };
    DurationFormatter formatter_;
};

// The running state when the timer runs on the kit `kitId`, else none: what a view of one kit
// follows, so that other timer changes leave it alone.
[[nodiscard]] std::optional<RunningTimerRunning> runningOnKit(
    const RunningTimerState &state, const QString &kitId);
// Whether a kit view has time to show: the timer runs on the kit, or it has logged time.
[[nodiscard]] bool hasLoggedTime(const RunningTimerState &state, const Project &kit);

// A kit's logged time in the logged-time form, counting up live while the timer runs on the kit:
// the stored total plus the stretch not yet written (the records of earlier pauses are in the
// total already). While paused or running elsewhere, the stored total alone.
class LiveLoggedTime final : public QWidget {
    Q_OBJECT
public:
    LiveLoggedTime(RunningTimerCubit &timer, SecondTick &tick, QWidget *parent = nullptr);

    void setKit(const Project &kit);
    [[nodiscard]] QString text() const;

private:
    void follow();

    RunningTimerCubit &timer_;
    ElapsedTimerDisplay *display_ = nullptr;
    std::optional<Project> kit_;
    std::optional<RunningTimerRunning> running_;
    bool shown_ = false;
};

} // namespace mosalo
