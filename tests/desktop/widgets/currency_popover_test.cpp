/*
 * Opens the currency popover from a button in a fixture window and plays a user at the keyboard:
 * one test searches and picks with Return, the other leaves with Escape. init() builds a fresh
 * window for each test and cleanup() drops it. The popover's task carries the outcome, a currency
 * or nothing.
 */
#include "desktop/widgets/currency_popover.h"
#include "styles/app_theme.h"
#include "support/await_task.h"
#include "support/screen_fixture.h"
#include "support/test_registry.h"
#include "widgets/navigator.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace mosalo;

class CurrencyPopoverTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::ScreenFixture> screen_;
    // Set by init() from the fixture and invalid once cleanup() has reset it.
    QWidget *window_ = nullptr;
    Navigator *navigator_ = nullptr;
    QPushButton *button_ = nullptr;

    // The card already exists when this returns, so a test can find and drive it before awaiting
    // the task.
    QCoro::Task<std::optional<Currency>> open()
    {
        return showCurrencyPopover(button_,
            Currency::fromCode(QStringLiteral("EUR")),
            Currency::fromCode(QStringLiteral("USD")),
            {});
    }

private Q_SLOTS:
    void init()
    {
        test::ScreenOptions options;
        options.windowSize = QSize(1000, 700);
        options.themeMode = ThemeMode::dark;
        screen_ = std::make_unique<test::ScreenFixture>(options);
        window_ = screen_->window();
        navigator_ = &screen_->navigator();
        button_ = new QPushButton(QStringLiteral("USD"), window_);
        button_->setGeometry(100, 80, 90, 32);
        button_->show();
        // Keyboard focus is given only inside an active window.
        window_->activateWindow();
    }
    void cleanup() { screen_.reset(); }

    void opensACompactListUnderTheButtonWithTheSearchFocused()
    {
        auto task = open();
        QWidget *card = window_->findChild<QWidget *>(QStringLiteral("currencyPopover"));
        QVERIFY(card);
        // The left edges line up, and the top is 80 + 32 for the button plus a gap of 4, so 116.
        QCOMPARE(card->geometry().topLeft(), QPoint(100, 116));
        QCOMPARE(card->width(), 320);
        auto *search = card->findChild<QLineEdit *>(QStringLiteral("currencySearch"));
        QTRY_VERIFY(search->hasFocus());
        QTest::keyClicks(search, QStringLiteral("yen"));
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(test::awaitTask(std::move(task))->code, QStringLiteral("JPY"));
    }

    void dismissingGivesNothing()
    {
        auto task = open();
        QTest::keyClick(
            window_->findChild<QLineEdit *>(QStringLiteral("currencySearch")), Qt::Key_Escape);
        QCOMPARE(test::awaitTask(std::move(task)), std::nullopt);
        QCOMPARE(navigator_->overlayCount(), 0);
    }
};

MOSALO_TEST(CurrencyPopoverTest)
#include "currency_popover_test.moc"
