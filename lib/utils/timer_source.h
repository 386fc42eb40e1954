#pragma once

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QTimer;

namespace mosalo {

class ManualClock;

// A running timer. It stops when cancelled or when the handle goes.
class TimerHandle {
public:
    virtual ~TimerHandle() = default;
    virtual void cancel() = 0;
};

// Where long-running timers come from, so that tests can move time themselves: code that waits
// for minutes or hours starts its timers through a TimerSource it is given, and the program
// gives it systemTimers().
class TimerSource {
public:
    virtual ~TimerSource() = default;
    // Runs `fire` once after `delay`, or every `delay` when `repeating`, on the thread that
    // started it, until the handle is cancelled or destroyed.
    [[nodiscard]] virtual std::unique_ptr<TimerHandle> start(
        std::chrono::milliseconds delay, bool repeating, std::function<void()> fire)
        = 0;
};

// QTimer-backed timers; one object for the whole program.
[[nodiscard]] TimerSource &systemTimers();

// Timers that fire only when a test moves time with advance(). It also moves the given
// ManualClock, so code that reads appClock() and code that waits on timers agree on the time.
class ManualTimerSource final : public TimerSource {
public:
    explicit ManualTimerSource(ManualClock *clock = nullptr);
    ~ManualTimerSource() override;

    std::unique_ptr<TimerHandle> start(
        std::chrono::milliseconds delay, bool repeating, std::function<void()> fire) override;

    // Moves time forward by `step`, firing every timer that falls due on the way, in the order
    // of their due times (equal times in the order they were started), with the clock set to
    // each due time while it fires. A timer started by a firing one is honoured too.
    void advance(std::chrono::milliseconds step);
    // The time since this source was made.
    [[nodiscard]] std::chrono::milliseconds elapsed() const { return now_; }
    // Timers that are still running.
    [[nodiscard]] int activeCount() const;

private:
    struct Entry;
    class Handle;
    void remove(int id);

    ManualClock *clock_;
    std::chrono::milliseconds now_ { 0 };
    int nextId_ = 1;
    std::vector<std::shared_ptr<Entry>> entries_;
    std::shared_ptr<bool> alive_;
};

} // namespace mosalo
