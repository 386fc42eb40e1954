/*
 * Reads texts and colours from live widgets and compares them, as whole lists, with expected ones
 * before and after a single switch. The two text lists must keep the same order, since they are
 * compared item by item. Views in the first window are given pointers to catalogue functions and
 * not finished strings, which lets them fetch their text again in the new language. The screen
 * fixture carries both switches, so it is built first and taken down last.
 */
#include "desktop/widgets/desktop_toolbar.h"
#include "l10n/app_localizations.h"
#include "styles/app_theme.h"
#include "support/navigator_window.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/test_registry.h"
#include "widgets/message_dialog.h"
#include "widgets/navigator.h"
#include "widgets/option_picker_sheets.h"
#include "widgets/picker_option_row.h"
#include "widgets/rounded_frame.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <optional>

using namespace mosalo;

// Two windows open at once: the first with a workspace toolbar (desktop roles) under a message
// dialog, the second with the theme sheet (application roles). A change of language or theme
// must reach every view of both in the same turn of the event loop.
class ThemeAndLanguageSwitchTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::ScreenFixture> screen_;
    std::unique_ptr<test::NavigatorWindow> second_;
    // Holds the sheet's pending answer. It is optional because the task exists only from init to
    // cleanup, and no test picks a theme, so it is never read.
    std::optional<QCoro::Task<std::optional<ThemeMode>>> sheet_;
    // Owned by the first window through its layout; valid only while screen_ exists.
    DesktopToolbar *toolbar_ = nullptr;

    // Looks up the topmost route on each call, so it yields the dialog only while nothing else is
    // opened above it. The same goes for the sheet below.
    [[nodiscard]] QWidget *dialog() const { return screen_->navigator().topRoute()->content(); }
    [[nodiscard]] QWidget *sheet() const { return second_->navigator->topRoute()->content(); }

    template <class T = QLabel>
    [[nodiscard]] QString textOf(const QWidget *view, const char *name) const
    {
        const T *child = view->findChild<T *>(QLatin1String(name));
        // A missing child gives a marker such as "<missing toolbarTitle>", so the list comparison
        // fails and names the widget instead of crashing.
        return child ? child->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
    }

    // Every text of both windows that comes from the catalogue, in order.
    [[nodiscard]] QStringList shownTexts() const
    {
        return { textOf(toolbar_, "toolbarTitle"),
            textOf(dialog(), "messageDialogTitle"),
            textOf(dialog(), "messageDialogText"),
            textOf<QPushButton>(dialog(), "messageDialogOk"),
            textOf(sheet(), "pickerSheetTitle"),
            sheet()->findChild<PickerOptionRow *>(QStringLiteral("themeOption_system"))->label(),
            sheet()->findChild<PickerOptionRow *>(QStringLiteral("themeOption_light"))->label(),
            sheet()->findChild<PickerOptionRow *>(QStringLiteral("themeOption_dark"))->label() };
    }

    [[nodiscard]] static QStringList expectedTexts(const AppLocalizations &l10n)
    {
        // theme() appears twice because it is the title of the dialog as well as of the sheet. A
        // text added here needs its partner at the same place in shownTexts.
        return { l10n.search(),
            l10n.theme(),
            l10n.currencyNoneFound(),
            l10n.ok(),
            l10n.theme(),
            l10n.themeSystem(),
            l10n.themeLight(),
            l10n.themeDark() };
    }

    // The colours each view paints or is styled with.
    [[nodiscard]] QList<QRgb> shownColours() const
    {
        // The toolbar is judged by a painted pixel, the other views by the look or palette they
        // currently hold.
        const QImage toolbar = toolbar_->grab().toImage();
        const auto *title = dialog()->findChild<QLabel *>(QStringLiteral("messageDialogTitle"));
        return { toolbar.pixelColor(5, 5).rgba(),
            qobject_cast<RoundedFrame *>(dialog())->look().background.rgba(),
            title->palette().color(title->foregroundRole()).rgba(),
            sheet()->findChild<RoundedFrame *>()->look().background.rgba(),
            QApplication::palette().color(QPalette::Window).rgba() };
    }

private Q_SLOTS:
    void init()
    {
        screen_ = std::make_unique<test::ScreenFixture>();
        auto *column = new QVBoxLayout(screen_->window());
        column->setContentsMargins(0, 0, 0, 0);
        toolbar_ = new DesktopToolbar(&AppLocalizations::search, QString(), {});
        column->addWidget(toolbar_);
        // The stretch takes the spare height, so the toolbar stays at the top of the window.
        column->addStretch(1);
        // Opened over the toolbar in the same window, so both are alive when the switch comes.
        showMessageDialog(
            screen_->window(), &AppLocalizations::theme, &AppLocalizations::currencyNoneFound);
        second_
            = std::make_unique<test::NavigatorWindow>(QSize(700, 700), QStringLiteral("Settings"));
        sheet_.emplace(ThemePickerBottomSheet::show(second_->window.get(), ThemeMode::light));
        // Handles the events pending from building both windows, so that the tests start from a
        // settled state.
        QCoreApplication::processEvents();
    }
    void cleanup()
    {
        // The second window goes before the task that waits on its sheet, and the fixture with the
        // theme and language goes last.
        second_.reset();
        sheet_.reset();
        screen_.reset();
    }

    void switchingTheLanguageRetranslatesBothWindowsAtOnce()
    {
        // Confirms the starting state, so that a later match can only come from the switch. The
        // expected texts come from a separate lookup, independent of the language in use.
        QCOMPARE(shownTexts(), expectedTexts(*lookupAppLocalizations(QStringLiteral("en"))));
        test::saveScreenshot(screen_->window(), QStringLiteral("language_switch_first_en"));
        test::saveScreenshot(second_->window.get(), QStringLiteral("language_switch_second_en"));

        screen_->setLanguage(QStringLiteral("de"));
        // The change travels as posted events; one delivery round reaches every view.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        const QStringList german = expectedTexts(*lookupAppLocalizations(QStringLiteral("de")));
        QCOMPARE(shownTexts(), german);
        // If both catalogues held the same texts, the comparison above would pass without any view
        // having changed.
        QVERIFY(german != expectedTexts(*lookupAppLocalizations(QStringLiteral("en"))));
        test::saveScreenshot(screen_->window(), QStringLiteral("language_switch_first_de"));
        test::saveScreenshot(second_->window.get(), QStringLiteral("language_switch_second_de"));
    }

    void switchingTheThemeRecoloursBothWindowsAtOnce()
    {
        // Toolbar (desktop container-low), dialog surface, dialog title, sheet, window.
        QCOMPARE(shownColours(),
            (QList<QRgb> { 0xFFEFEFF3, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFFF7F7F9 }));
        test::saveScreenshot(screen_->window(), QStringLiteral("theme_switch_first_light"));
        test::saveScreenshot(second_->window.get(), QStringLiteral("theme_switch_second_light"));

        screen_->theme().setMode(ThemeMode::dark);
        // No events are delivered between the switch and this check, unlike in the language test,
        // so the theme must reach the views directly. Dialog and sheet share one surface colour,
        // while the toolbar has its own from the desktop roles.
        QCOMPARE(shownColours(),
            (QList<QRgb> { 0xFF121216, 0xFF1E1E1E, 0xFFFFFFFF, 0xFF1E1E1E, 0xFF0A0A0B }));
        test::saveScreenshot(screen_->window(), QStringLiteral("theme_switch_first_dark"));
        test::saveScreenshot(second_->window.get(), QStringLiteral("theme_switch_second_dark"));
    }
};

MOSALO_TEST(ThemeAndLanguageSwitchTest)
#include "theme_and_language_switch_test.moc"
