#pragma once

#include <QObject>

class QTimer;

namespace mosalo {

// The one application-wide tick that drives every live time display (running timers, "x
// seconds ago"). It fires on the wall clock's second boundary, so that every display on screen
// changes in the same frame. Start-up registers one in the locator; views connect to ticked()
// and read the time from appClock().
class SecondTick final : public QObject {
    Q_OBJECT
public:
    explicit SecondTick(QObject *parent = nullptr);

Q_SIGNALS:
    void ticked();

private:
    void scheduleNext();

    QTimer *timer_ = nullptr;
};

} // namespace mosalo
