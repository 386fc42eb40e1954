#pragma once

#include <chrono>
#include <functional>

class QObject;
class QTimer;

namespace mosalo {

// When a watch of SqliteSyncDatabase runs: once at start, then after changes that concern it.
// At most one run is in flight; changes that come meanwhile lead to exactly one more run after
// it, and the throttle delays a run after a change, so a burst of commits merges into one or
// two runs instead of one each. It owns no result: the watch reports each run's end.
class WatchRunSchedule final {
public:
    // `run` starts a run and gives false when it could not (the database is closed); the
    // timer is a child of `owner`.
    WatchRunSchedule(QObject *owner, std::chrono::milliseconds throttle, std::function<bool()> run);
    WatchRunSchedule(const WatchRunSchedule &) = delete;
    WatchRunSchedule &operator=(const WatchRunSchedule &) = delete;

    void start();
    // Something the watch reads has changed.
    void changed();
    // The run in flight has come back.
    void finished();
    void cancel();
    [[nodiscard]] bool isCancelled() const { return cancelled_; }

private:
    void runNow();

    QTimer *throttle_ = nullptr;
    std::function<bool()> run_;
    bool running_ = false;
    bool dirty_ = false; // a change came while a run was in flight
    bool cancelled_ = false;
};

} // namespace mosalo
