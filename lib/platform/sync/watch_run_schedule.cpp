/*
 * Keeps runs from overlapping: changed() starts a single-shot timer, or only marks dirty_ during a
 * run, and the owner must report the end of a run through finished(), or later changes would start
 * nothing.
 */
#include "platform/sync/watch_run_schedule.h"

#include <QTimer>

#include <utility>

namespace mosalo {

WatchRunSchedule::WatchRunSchedule(
    QObject *owner, std::chrono::milliseconds throttle, std::function<bool()> run)
    : throttle_(new QTimer(owner))
    , run_(std::move(run))
{
    throttle_->setSingleShot(true);
    throttle_->setInterval(throttle);
    QObject::connect(throttle_, &QTimer::timeout, owner, [this] { runNow(); });
}

void WatchRunSchedule::start()
{
    runNow();
}

void WatchRunSchedule::changed()
{
    if (cancelled_)
        return;
    if (running_) {
        dirty_ = true;
        return;
    }
    if (!throttle_->isActive())
        throttle_->start();
}

void WatchRunSchedule::finished()
{
    running_ = false;
    // Goes through changed(), so the follow-up run is throttled too and does not start after
    // cancel().
    if (std::exchange(dirty_, false))
        changed();
}

void WatchRunSchedule::cancel()
{
    cancelled_ = true;
    throttle_->stop();
}

void WatchRunSchedule::runNow()
{
    if (cancelled_)
        return;
    // Set first: a run may come back before run_ returns when the readers are gone.
    running_ = true;
    dirty_ = false;
    if (!run_())
        running_ = false;
}

} // namespace mosalo
