#pragma once

#include <QDateTime>

#include <memory>

namespace mosalo {

// The source of the current time. Code reads time only through appClock(), so that tests can
// put in a ManualClock with setAppClock() and move time themselves.
class Clock {
public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual QDateTime now() const = 0;
    [[nodiscard]] qint64 nowMs() const { return now().toMSecsSinceEpoch(); }
};

class SystemClock final : public Clock {
public:
    [[nodiscard]] QDateTime now() const override { return QDateTime::currentDateTime(); }
};

class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start)
        : now_(std::move(start))
    {
    }
    [[nodiscard]] QDateTime now() const override { return now_; }
    void set(const QDateTime &now) { now_ = now; }
    void advanceMs(qint64 ms) { now_ = now_.addMSecs(ms); }

private:
    QDateTime now_;
};

// The clock put in with setAppClock(), or the system clock when none is.
Clock &appClock();
// Makes `clock` the one appClock() answers with until the next call; null: the system clock.
void setAppClock(std::shared_ptr<Clock> clock);

} // namespace mosalo
