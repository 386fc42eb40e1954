#include "utils/second_tick.h"

#include <QDateTime>
#include <QTimer>

namespace mosalo {

SecondTick::SecondTick(QObject *parent)
    : QObject(parent)
    , timer_(new QTimer(this))
{
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, [this] {
        Q_EMIT ticked();
        scheduleNext();
    });
    scheduleNext();
}

void SecondTick::scheduleNext()
{
    // The real clock, not appClock(): the tick follows the screen's time, tests emit ticked().
    const qint64 intoSecond = QDateTime::currentMSecsSinceEpoch() % 1000;
    timer_->start(static_cast<int>(1000 - intoSecond));
}

} // namespace mosalo
