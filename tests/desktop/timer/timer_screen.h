#pragma once

#include "blocs/running_timer/timer_test_account.h"
#include "desktop/timer/desktop_timer_actions.h"
#include "support/screen_fixture.h"
#include "widgets/snack_bar.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace mosalo::test {

// A shown window with its navigator and snack-bar host over the timer's account ("u1", kits
// "kit" Ocean and "other" Forest, the clock at 10:00). The kits that the flows open are
// recorded.
struct TimerScreen {
    explicit TimerScreen(ScreenOptions options = {})
        : screen(std::make_unique<ScreenFixture>(options))
        , account(std::make_unique<TimerTestAccount>())
        , snackBars(new SnackBarHost(screen->window()))
    {
    }
    ~TimerScreen()
    {
        account.reset(); // before the screen fixture resets the locator
        screen.reset();
    }
    TimerScreen(const TimerScreen &) = delete;
    TimerScreen &operator=(const TimerScreen &) = delete;

    [[nodiscard]] DesktopTimerServices services(AskLongSitting ask = {})
    {
        return DesktopTimerServices { *account->timer,
            *account->repository,
            [this](
                QWidget *, const Project &kit) { opened << kit->documentID.value_or(QString()); },
            std::move(ask) };
    }

    [[nodiscard]] QString message() const { return snackBars->currentText(); }
    // Presses the message's Undo ("snackBarAction") or View ("snackBarInlineAction").
    void press(const char *button) const
    {
        auto *found = snackBars->findChild<QPushButton *>(QLatin1String(button));
        QVERIFY2(found && found->isVisible(), button);
        QTest::mouseClick(found, Qt::LeftButton);
    }

    std::unique_ptr<ScreenFixture> screen;
    std::unique_ptr<TimerTestAccount> account;
    SnackBarHost *snackBars = nullptr;
    QStringList opened;
};

} // namespace mosalo::test
