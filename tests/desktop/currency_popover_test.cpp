/*
 * Opens the currency popover from a button in a plain window and checks where it stands, that its
 * search takes the focus, and what its task gives back. Each test starts the task with open(),
 * acts on the popover while the task is suspended, and only then awaits the result: a picked
 * currency, or nothing after Escape. The window and its navigator have to exist first, as the
 * popover is shown over them.
 */
#include "desktop/widgets/currency_popover.h"
#include "styles/app_theme.h"
#include "support/await_task.h"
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
    std::unique_ptr<AppTheme> theme_;
    std::unique_ptr<QWidget> window_;
    std::unique_ptr<Navigator> navigator_;
    // Owned by the window, so it goes when cleanup() resets the window.
    QPushButton *button_ = nullptr;

    QCoro::Task<std::optional<Currency>> open()
    {
        const CurrencyPickerTexts texts{"Search", "Common", "All currencies", "No currency found",
                                        "Default"};
        return showCurrencyPopover(button_, *theme_, texts, Currency::fromCode(QStringLiteral("EUR")),
                                   Currency::fromCode(QStringLiteral("USD")), {});
    }

private Q_SLOTS:
    void init()
    {
        theme_ = std::make_unique<AppTheme>(ThemeMode::dark);
        window_ = std::make_unique<QWidget>();
        window_->resize(1000, 700);
        button_ = new QPushButton(QStringLiteral("USD"), window_.get());
        button_->setGeometry(100, 80, 90, 32);
        navigator_ = std::make_unique<Navigator>(window_.get(), QStringLiteral("Home"));
        window_->show();
        window_->activateWindow();
    }
    void cleanup()
    {
        // The navigator was built on the window, so it is taken down first.
        navigator_.reset();
        window_.reset();
        theme_.reset();
    }

    void opensACompactListUnderTheButtonWithTheSearchFocused()
    {
        auto task = open();
        QWidget *card = window_->findChild<QWidget *>(QStringLiteral("currencyPopover"));
        QVERIFY(card);
        // The button ends at 80 + 32 = 112, so the card starts 4 pixels below it, in line with its
        // left edge.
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
        QTest::keyClick(window_->findChild<QLineEdit *>(QStringLiteral("currencySearch")), Qt::Key_Escape);
        QCOMPARE(test::awaitTask(std::move(task)), std::nullopt);
        // The popover must also have left the navigator, not just finished its task.
        QCOMPARE(navigator_->overlayCount(), 0);
    }
};

MOSALO_TEST(CurrencyPopoverTest)
#include "currency_popover_test.moc"
