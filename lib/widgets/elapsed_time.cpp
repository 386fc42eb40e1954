/*
 * Turns durations into text and keeps such text up to date while a timer runs. The three label
 * functions share one split into hours, minutes and seconds, so they agree on rounding down and on
 * negative input. The display recomputes its duration from the clock at each tick rather than
 * adding seconds, so late ticks cause no drift. The kit view sits on top: it listens to the timer
 * state, ignores changes that leave its own kit's entry equal, and passes the display a start
 * instant and the stored total as base.
 */
#include "widgets/elapsed_time.h"

#include "blocs/running_timer/running_timer_cubit.h"
#include "utils/clock.h"
#include "utils/second_tick.h"

#include <QHBoxLayout>

#include <algorithm>

namespace mosalo {

namespace {

using std::chrono::milliseconds;

struct Parts {
    qint64 hours = 0;
    qint64 minutes = 0; // within the hour
    qint64 seconds = 0; // within the minute
};

Parts partsOf(milliseconds duration)
{
    // Integer division drops the started second, so 7999 ms counts as 7, and negative durations
    // become zero.
    const qint64 total = std::max<qint64>(0, duration.count() / 1000);
    // For 7447 seconds this gives 2 hours, 124 % 60 = 4 minutes and 7 seconds. Hours are not
    // wrapped at a day.
    return { total / 3600, total / 60 % 60, total % 60 };
}

QString twoDigits(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString elapsedTimeLabel(milliseconds duration)
{
    const Parts p = partsOf(duration);
    if (p.hours > 0)
        return QStringLiteral("%1h %2m %3s")
            .arg(p.hours)
            .arg(twoDigits(p.minutes), twoDigits(p.seconds));
    if (p.minutes > 0)
        return QStringLiteral("%1m %2s").arg(p.minutes).arg(twoDigits(p.seconds));
    return QStringLiteral("%1s").arg(p.seconds);
}

QString stopwatchLabel(milliseconds duration)
{
    const Parts p = partsOf(duration);
    return QStringLiteral("%1:%2:%3").arg(p.hours).arg(twoDigits(p.minutes), twoDigits(p.seconds));
}

QString loggedTimeLabel(milliseconds duration)
{
    const Parts p = partsOf(duration);
    if (p.hours > 0)
        return QStringLiteral("%1h %2m").arg(p.hours).arg(twoDigits(p.minutes));
    return QStringLiteral("%1m").arg(p.minutes);
}

ElapsedTimerDisplay::ElapsedTimerDisplay(SecondTick &tick, QWidget *parent)
    : QLabel(parent)
    , tick_(tick)
{
}

void ElapsedTimerDisplay::setCounting(
    std::optional<QDateTime> from, std::optional<QDateTime> standStill, milliseconds base)
{
    // The three fields are set before isTicking() is asked, since it reads the first two.
    from_ = std::move(from);
    standStill_ = std::move(standStill);
    base_ = base;
    // Only a counting text follows the tick; one standing still is set once.
    if (isTicking() && !ticking_)
        ticking_ = connect(&tick_, &SecondTick::ticked, this, &ElapsedTimerDisplay::refresh);
    else if (!isTicking() && ticking_)
        disconnect(std::exchange(ticking_, {}));
    // Refreshing here shows the new values at once instead of at the next tick.
    refresh();
}

void ElapsedTimerDisplay::setFormatter(DurationFormatter formatter)
{
    formatter_ = std::move(formatter);
    refresh();
}

milliseconds ElapsedTimerDisplay::shownDuration() const
{
    if (!from_)
        return milliseconds(0);
    const QDateTime until = standStill_.value_or(appClock().now());
    // Only the counted part is held at zero, so the base still shows in full when the start lies
    // ahead of the clock.
    return base_ + std::max(milliseconds(0), milliseconds(from_->msecsTo(until)));
}

void ElapsedTimerDisplay::refresh()
{
    if (!from_) {
        setText(QString());
        return;
    }
    const milliseconds shown = shownDuration();
    QString text = formatter_ ? formatter_(shown) : QString();
    // An absent formatter and one that returns an empty text both fall back to the default form.
    setText(text.isEmpty() ? elapsedTimeLabel(shown) : text);
}

std::optional<RunningTimerRunning> runningOnKit(
    const RunningTimerState &state, const QString &kitId)
{
    const auto *running = std::get_if<RunningTimerRunning>(&state);
    if (!running || running->projectId != kitId)
        return std::nullopt;
    return *running;
}

bool hasLoggedTime(const RunningTimerState &state, const Project &kit)
{
    // A kit without a document id is looked up under the empty string.
    return runningOnKit(state, kit->documentID.value_or(QString()))
        || kit.totalDurationSpentOnProject() > std::chrono::seconds(0);
}

LiveLoggedTime::LiveLoggedTime(RunningTimerCubit &timer, SecondTick &tick, QWidget *parent)
    : QWidget(parent)
    , timer_(timer)
    , display_(new ElapsedTimerDisplay(tick, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(display_);
    display_->setObjectName(QStringLiteral("liveLoggedTimeText"));
    display_->setFormatter(loggedTimeLabel);
    connect(&timer_, &RunningTimerCubit::stateChanged, this, &LiveLoggedTime::follow);
}

void LiveLoggedTime::setKit(const Project &kit)
{
    kit_ = kit;
    // Clearing the flag makes follow() write the display even when the running state is equal,
    // because the new kit's stored total may differ.
    shown_ = false;
    follow();
}

QString LiveLoggedTime::text() const
{
    return display_->text();
}

void LiveLoggedTime::follow()
{
    if (!kit_)
        return;
    auto running = runningOnKit(timer_.state(), (*kit_)->documentID.value_or(QString()));
    if (shown_ && running == running_)
        return; // another kit's timer changed
    shown_ = true;
    running_ = std::move(running);
    const milliseconds total = (*kit_).totalDurationSpentOnProject();
    // The same instant as start and standstill counts zero, leaving just the total without a tick.
    // Passing no start would blank the text instead.
    if (running_)
        display_->setCounting(running_->stretchStart(), std::nullopt, total);
    else
        display_->setCounting(
            QDateTime::fromMSecsSinceEpoch(0), QDateTime::fromMSecsSinceEpoch(0), total);
}

} // namespace mosalo
