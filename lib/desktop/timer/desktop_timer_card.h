#pragma once

#include "desktop/timer/desktop_timer_actions.h"

#include <QWidget>

class QLabel;

namespace mosalo {

class AccountScope;
class ElapsedTimerDisplay;
class Icon;
class PulsingDot;
class SecondTick;

namespace timer_card {
class CardButton;
class KitName;
} // namespace timer_card

// The running timer's card in the desktop sidebar: the state mark (a pulsing dot while running,
// a pause mark while paused), the sitting's work as a stopwatch, Pause or Resume, Stop, and
// below them the kit's picture and name with Discard. A click on the card shows the kit. Stop
// and Discard run the desktop's stop and discard flows. While no timer exists the card is
// hidden and takes no space; a timer whose kit is gone shows "…" and still stops and discards.
class DesktopRunningTimerCard final : public QWidget {
    Q_OBJECT
public:
    DesktopRunningTimerCard(
        DesktopTimerServices services, SecondTick &tick, QWidget *parent = nullptr);

    [[nodiscard]] QString shownTime() const;
    [[nodiscard]] QString shownKitName() const;

protected:
    void changeEvent(QEvent *event) override; // language changes
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void buildLayout(SecondTick &tick);
    void retranslate();
    void render();
    void renderKit();
    void pauseOrResume();

    DesktopTimerServices services_;
    PulsingDot *dot_ = nullptr;
    Icon *pauseMark_ = nullptr;
    ElapsedTimerDisplay *time_ = nullptr;
    timer_card::CardButton *pauseResume_ = nullptr;
    timer_card::CardButton *stop_ = nullptr;
    Icon *picture_ = nullptr;
    timer_card::KitName *name_ = nullptr;
    timer_card::CardButton *discard_ = nullptr;
};

// The card for the shell's timer slot (DesktopShellPages::timerCard), over the account's
// running timer, kits and selection (its "View" and a click select the kit). It goes when the
// account's objects close. `tick` moves its elapsed time.
[[nodiscard]] QWidget *makeDesktopTimerCard(AccountScope &scope, SecondTick &tick, QWidget *parent);

} // namespace mosalo
