/*
 * Opens the language and theme picker sheets over a test window and checks their rows and the
 * choice each hands back. show puts a sheet on the navigator and returns a task; the test then
 * finds rows by object name, reads or clicks them, and awaits the task for the result. The fixture
 * and its clock are made anew for each test.
 */
#include "support/await_task.h"
#include "support/screen_fixture.h"
#include "support/test_registry.h"
#include "utils/clock.h"
#include "utils/locator.h"
#include "widgets/navigator.h"
#include "widgets/option_picker_sheets.h"
#include "widgets/picker_option_row.h"

#include <QLabel>
#include <QTest>

#include <memory>

using namespace mosalo;

class OptionPickerSheetsTest : public QObject {
    Q_OBJECT
private:
    // Owns what window_ and navigator_ point to, so both are valid only until cleanup.
    std::unique_ptr<test::ScreenFixture> screen_;
    std::shared_ptr<ManualClock> clock_;
    QWidget *window_ = nullptr;
    Navigator *navigator_ = nullptr;

    // Searches the whole window by object name and gives null if no such row exists, so a sheet
    // has to be open before this is used.
    PickerOptionRow *row(const QString &name) const
    {
        return window_->findChild<PickerOptionRow *>(name);
    }

private Q_SLOTS:
    void init()
    {
        test::ScreenOptions options;
        options.windowSize = QSize(800, 700);
        options.themeMode = ThemeMode::dark;
        options.firstRouteName = QStringLiteral("Settings");
        screen_ = std::make_unique<test::ScreenFixture>(options);
        clock_ = std::make_shared<ManualClock>(QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC));
        setAppClock(clock_);
        window_ = screen_->window();
        navigator_ = &screen_->navigator();
    }
    void cleanup() { screen_.reset(); }

    void automaticLanguageIsChosenWithoutACodeAndDiffersFromClosing()
    {
        // No language code means that the automatic choice is in force, so its row is the selected
        // one.
        auto task = LanguagePickerBottomSheet::show(window_, std::nullopt);
        QCOMPARE(window_->findChildren<PickerOptionRow *>().size(), 7);
        QVERIFY(row(QStringLiteral("languageOption_auto"))->isSelected());
        QCOMPARE(row(QStringLiteral("languageOption_auto"))->tag(), QStringLiteral("Auto"));
        QVERIFY(!row(QStringLiteral("languageOption_de"))->isSelected());
        QCOMPARE(row(QStringLiteral("languageOption_de"))->subtitle(), QStringLiteral("German"));
        QCOMPARE(row(QStringLiteral("languageOption_en"))->subtitle(), QString());
        QTest::mouseClick(row(QStringLiteral("languageOption_auto")), Qt::LeftButton);
        // The outer optional tells whether a choice was made, the code inside it which language.
        // Choosing automatic gives a result without a code, which must not be confused with the
        // empty optional of a closed sheet below.
        QCOMPARE(test::awaitTask(std::move(task)),
            std::optional<LanguageSelectionResult>(LanguageSelectionResult {}));

        auto closed = LanguagePickerBottomSheet::show(window_, std::nullopt);
        // Sheets ignore outside clicks during their first 600 ms, so without this step the click
        // would leave the sheet open and the await below would not finish.
        clock_->advanceMs(700);
        QTest::mouseClick(navigator_->topRoute(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(test::awaitTask(std::move(closed)), std::nullopt);
    }

    void choosingALanguageGivesItsCode()
    {
        auto task = LanguagePickerBottomSheet::show(window_, QStringLiteral("fr"));
        QVERIFY(row(QStringLiteral("languageOption_fr"))->isSelected());
        // Clicks a row other than the selected one, so the result can only come from the click and
        // not from the code passed in.
        QTest::mouseClick(row(QStringLiteral("languageOption_uk")), Qt::LeftButton);
        QCOMPARE(
            test::awaitTask(std::move(task))->code, std::optional<QString>(QStringLiteral("uk")));
    }

    void themeSheetOffersTheThreeModes()
    {
        // The fixture itself uses the dark theme, so a selected system row shows that the
        // selection follows the mode passed in and not the theme in use.
        auto task = ThemePickerBottomSheet::show(window_, ThemeMode::system);
        QCOMPARE(window_->findChild<QLabel *>(QStringLiteral("pickerSheetTitle"))->text(),
            QStringLiteral("Theme"));
        QVERIFY(row(QStringLiteral("themeOption_system"))->isSelected());
        QCOMPARE(row(QStringLiteral("themeOption_system"))->tag(), QStringLiteral("Auto"));
        QCOMPARE(row(QStringLiteral("themeOption_light"))->label(), QStringLiteral("Light"));
        QCOMPARE(
            row(QStringLiteral("themeOption_system"))->label(), QStringLiteral("System Default"));
        QTest::mouseClick(row(QStringLiteral("themeOption_dark")), Qt::LeftButton);
        QCOMPARE(test::awaitTask(std::move(task)), std::optional<ThemeMode>(ThemeMode::dark));
        // Choosing a row also closes the sheet, with no separate step to confirm.
        QCOMPARE(navigator_->overlayCount(), 0);
    }
};

MOSALO_TEST(OptionPickerSheetsTest)
#include "option_picker_sheets_test.moc"
