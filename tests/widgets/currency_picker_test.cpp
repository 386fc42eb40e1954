/*
 * Drives the currency picker through real key presses and clicks, first as a bare list and then as
 * a bottom sheet over a test window. The list tests read the rows it shows and spy on its picked
 * signal; the sheet tests await the task that show() returns and count the navigator's overlays. A
 * new screen and a manual clock are set up before each test, so the sheet's delay can be checked
 * without waiting.
 */
#include "styles/app_theme.h"
#include "support/await_task.h"
#include "support/screen_fixture.h"
#include "support/test_registry.h"
#include "utils/clock.h"
#include "utils/locator.h"
#include "widgets/currency_picker_list.h"
#include "widgets/picker_sheet.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace mosalo;

namespace {
Currency code(const char *c)
{
    return Currency::fromCode(QString::fromLatin1(c));
}
} // namespace

class CurrencyPickerTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::ScreenFixture> screen_;
    std::shared_ptr<ManualClock> clock_;
    // This and the navigator point into screen_ and are valid only until cleanup() resets it.
    QWidget *window_ = nullptr;
    Navigator *navigator_ = nullptr;

    // The default currency is EUR throughout; only the selected one and the suggestions vary. The
    // list is shown at once because isVisible() on its children is false while their parent is
    // hidden.
    std::unique_ptr<CurrencyPickerList> makeList(
        std::optional<Currency> selected = code("EUR"), QList<Currency> suggested = {})
    {
        auto list = std::make_unique<CurrencyPickerList>(
            CurrencyPickerList::Settings { selected, code("EUR"), suggested, false });
        list->resize(400, 600);
        list->show();
        return list;
    }

private Q_SLOTS:
    void init()
    {
        test::ScreenOptions options;
        options.windowSize = QSize(900, 800);
        screen_ = std::make_unique<test::ScreenFixture>(options);
        clock_ = std::make_shared<ManualClock>(QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC));
        setAppClock(clock_);
        window_ = screen_->window();
        navigator_ = &screen_->navigator();
    }
    // Qt Test runs this after each test, failed ones included, so no screen is carried into the
    // next.
    void cleanup() { screen_.reset(); }

    void listsTheCommonGroupThenTheWholeTable()
    {
        const auto list = makeList();
        const QStringList rows = list->shownRows();
        // Rows that start with # are group headings; the others are currency codes.
        QCOMPARE(rows.mid(0, 7),
            (QStringList { "#Common", "EUR", "USD", "GBP", "CAD", "AUD", "#All currencies" }));
        // Each currency appears once, in one group or the other, so only the two headings come on
        // top of the table's size.
        QCOMPARE(rows.size(), 2 + Currency::all().size());
        QVERIFY(!list->findChild<QLabel *>(QStringLiteral("currencyNoneFound"))->isVisible());
        auto *search = list->findChild<QLineEdit *>(QStringLiteral("currencySearch"));
        QCOMPARE(search->maxLength(), 40);
        QCOMPARE(search->placeholderText(), QStringLiteral("Search"));
    }

    void dollarSignMatchesOnlyExactSymbols()
    {
        const auto list = makeList();
        QTest::keyClicks(
            list->findChild<QLineEdit *>(QStringLiteral("currencySearch")), QStringLiteral("$"));
        QCOMPARE(list->shownRows().mid(0, 2), (QStringList { "#Common", "USD" }));
        for (const Currency &c : list->choices().all)
            QCOMPARE(c.symbol(), QStringLiteral("$"));
    }

    void searchWithoutMatchShowsNoneFoundAndEnterDoesNothing()
    {
        const auto list = makeList();
        QSignalSpy picked(list.get(), &CurrencyPickerList::picked);
        auto *search = list->findChild<QLineEdit *>(QStringLiteral("currencySearch"));
        QTest::keyClicks(search, QStringLiteral("qqqq"));
        QVERIFY(list->findChild<QLabel *>(QStringLiteral("currencyNoneFound"))->isVisible());
        QCOMPARE(list->findChild<QLabel *>(QStringLiteral("currencyNoneFound"))->text(),
            QStringLiteral("No currency found"));
        // With no rows left there is nothing to pick, so Enter must not emit the signal.
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(picked.count(), 0);
    }

    void enterOnAnEmptySearchPicksTheDefault()
    {
        const auto list = makeList(code("USD"));
        QSignalSpy picked(list.get(), &CurrencyPickerList::picked);
        QTest::keyClick(
            list->findChild<QLineEdit *>(QStringLiteral("currencySearch")), Qt::Key_Return);
        QCOMPARE(picked.count(), 1);
        // USD is selected, yet EUR is picked: Enter takes the first row, and that is the default,
        // not the selection.
        QCOMPARE(picked.first().first().value<Currency>(), code("EUR"));
    }

    void clickingARowPicksItsCurrency()
    {
        const auto list = makeList();
        QSignalSpy picked(list.get(), &CurrencyPickerList::picked);
        const QRect row = list->rowRect(QStringLiteral("JPY"));
        // An invalid rectangle would mean that JPY has no row, and the click below would land
        // nowhere useful.
        QVERIFY(row.isValid());
        // The click goes to the viewport, not the list, since that is the widget whose coordinates
        // the row's rectangle uses.
        QTest::mouseClick(list->listViewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(picked.count(), 1);
        QCOMPARE(picked.first().first().value<Currency>().code, QStringLiteral("JPY"));
    }

    void kitCurrencyOutsideTheTableIsListedLast()
    {
        const auto list = makeList(code("XAA"));
        const QStringList rows = list->shownRows();
        // Row 0 is the heading and rows 1 to 5 are the usual five, so the added currency takes row
        // 6, just before the second heading.
        QCOMPARE(rows.indexOf(QStringLiteral("XAA")), 6);
        QCOMPARE(rows.at(7), QStringLiteral("#All currencies"));
    }

    void sheetHandsBackTheChoice()
    {
        // show() returns while the sheet is still open, so the test can type into it and collect
        // the result from the task afterwards.
        auto task = CurrencyPickerBottomSheet::show(
            window_, code("EUR"), code("EUR"), QStringLiteral("Default currency"), {});
        QCOMPARE(navigator_->overlayCount(), 1);
        auto *title = window_->findChild<QLabel *>(QStringLiteral("currencySheetTitle"));
        QCOMPARE(title->text(), QStringLiteral("Default currency"));
        auto *search = window_->findChild<QLineEdit *>(QStringLiteral("currencySearch"));
        QTest::keyClicks(search, QStringLiteral("pound"));
        // Enter picks the first match for "pound", which is GBP from the common group.
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(test::awaitTask(std::move(task)), std::optional<Currency>(code("GBP")));
        QCOMPARE(navigator_->overlayCount(), 0);
    }

    void sheetClosesOnOutsideClicksOnlyAfter600Milliseconds()
    {
        auto task = CurrencyPickerBottomSheet::show(
            window_, code("EUR"), std::nullopt, QStringLiteral("Currency of this kit"), {});
        Route *sheet = navigator_->topRoute();
        // The window is 800 high, so the sheet may take at most 608 of it.
        QVERIFY(sheet->content()->height() <= qRound(800 * 0.76));
        // QRect::bottom() is the last row inside the rectangle, so 799 means flush with the
        // window's lower edge.
        QCOMPARE(sheet->content()->geometry().bottom(), 799);
        clock_->advanceMs(300);
        // The content starts no higher than y = 192, so the point (5, 5) lies outside it. At 300
        // ms the click is still ignored.
        QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(navigator_->overlayCount(), 1);
        // Now 300 + 400 = 700 ms have passed since the sheet opened, beyond the 600, and the same
        // click closes it.
        clock_->advanceMs(400);
        QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(navigator_->overlayCount(), 0);
        // Closing without a choice still completes the task, with an empty result.
        QCOMPARE(test::awaitTask(std::move(task)), std::nullopt);
    }
};

MOSALO_TEST(CurrencyPickerTest)
#include "currency_picker_test.moc"
