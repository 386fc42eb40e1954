#include "support/await_task.h"
#include "support/navigator_window.h"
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
    std::unique_ptr<AppTheme> theme_;
    std::shared_ptr<ManualClock> clock_;
    std::unique_ptr<test::NavigatorWindow> screen_;
    QWidget *window_ = nullptr;
    Navigator *navigator_ = nullptr;

    PickerOptionRow *row(const QString &name) const
    {
        return window_->findChild<PickerOptionRow *>(name);
    }

private Q_SLOTS:
    void init()
    {
        theme_ = std::make_unique<AppTheme>(ThemeMode::dark);
        clock_ = std::make_shared<ManualClock>(QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC));
        locator().registerSingleton<Clock>(clock_);
        screen_ = std::make_unique<test::NavigatorWindow>(QSize(800, 700), QStringLiteral("Settings"));
        window_ = screen_->window.get();
        navigator_ = screen_->navigator.get();
    }
    void cleanup()
    {
        screen_.reset();
        locator().unregister<Clock>();
        theme_.reset();
    }

    void automaticLanguageIsChosenWithoutACodeAndDiffersFromClosing()
    {
        auto task = LanguagePickerBottomSheet::show(window_, *theme_, std::nullopt);
        QCOMPARE(window_->findChildren<PickerOptionRow *>().size(), 7);
        QVERIFY(row(QStringLiteral("languageOption_auto"))->option().selected);
        QCOMPARE(row(QStringLiteral("languageOption_auto"))->option().tag, QStringLiteral("Auto"));
        QVERIFY(!row(QStringLiteral("languageOption_de"))->option().selected);
        QCOMPARE(row(QStringLiteral("languageOption_de"))->option().subtitle, QStringLiteral("German"));
        QCOMPARE(row(QStringLiteral("languageOption_en"))->option().subtitle, QString());
        QTest::mouseClick(row(QStringLiteral("languageOption_auto")), Qt::LeftButton);
        QCOMPARE(test::awaitTask(std::move(task)),
                 std::optional<LanguageSelectionResult>(LanguageSelectionResult{}));

        auto closed = LanguagePickerBottomSheet::show(window_, *theme_, std::nullopt);
        clock_->advanceMs(700);
        QTest::mouseClick(navigator_->topRoute(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(test::awaitTask(std::move(closed)), std::nullopt);
    }

    void choosingALanguageGivesItsCode()
    {
        auto task = LanguagePickerBottomSheet::show(window_, *theme_, QStringLiteral("fr"));
        QVERIFY(row(QStringLiteral("languageOption_fr"))->option().selected);
        QTest::mouseClick(row(QStringLiteral("languageOption_uk")), Qt::LeftButton);
        QCOMPARE(test::awaitTask(std::move(task))->code, std::optional<QString>(QStringLiteral("uk")));
    }

    void themeSheetOffersTheThreeModes()
    {
        const ThemePickerTexts texts{"Theme", "System Default", "Light", "Dark"};
        auto task = ThemePickerBottomSheet::show(window_, *theme_, texts, ThemeMode::system);
        QCOMPARE(window_->findChild<QLabel *>(QStringLiteral("pickerSheetTitle"))->text(),
                 QStringLiteral("Theme"));
        QVERIFY(row(QStringLiteral("themeOption_system"))->option().selected);
        QCOMPARE(row(QStringLiteral("themeOption_system"))->option().tag, QStringLiteral("Auto"));
        QCOMPARE(row(QStringLiteral("themeOption_light"))->option().label, QStringLiteral("Light"));
        QTest::mouseClick(row(QStringLiteral("themeOption_dark")), Qt::LeftButton);
        QCOMPARE(test::awaitTask(std::move(task)), std::optional<ThemeMode>(ThemeMode::dark));
        QCOMPARE(navigator_->overlayCount(), 0);
    }
};

MOSALO_TEST(OptionPickerSheetsTest)
#include "option_picker_sheets_test.moc"
