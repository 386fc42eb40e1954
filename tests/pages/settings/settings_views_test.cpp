// The option tables and small views both settings screens share.
#include "l10n/texts/settings_texts.h"
#include "pages/settings/views/language_option.h"
#include "pages/settings/views/settings_colors.h"
#include "pages/settings/views/settings_section_header.h"
#include "pages/settings/views/settings_tile.h"
#include "pages/settings/views/theme_mode_option.h"
#include "support/screen_fixture.h"
#include "support/test_registry.h"

#include <QLabel>
#include <QTest>

#include <memory>

using namespace mosalo;

// The tests switch language and theme through the screen fixture, so each one gets a new fixture
// and drops it afterwards. A dark theme or German texts left behind would change what the next
// test sees.
class SettingsViewsTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::ScreenFixture> screen_;

private Q_SLOTS:
    void init() { screen_ = std::make_unique<test::ScreenFixture>(); }
    void cleanup() { screen_.reset(); }

    void themeOptionsComeInTheirOrderAndFollowTheLanguage()
    {
        const QList<ThemeModeOption> options = ThemeModeOption::options();
        QCOMPARE(options.size(), 3);
        QStringList labels;
        for (const ThemeModeOption &option : options) {
            // Looking an option up by its own mode has to give the same entry back, so the list
            // and the lookup cannot drift apart.
            QCOMPARE(ThemeModeOption::fromMode(option.mode).mode, option.mode);
            QCOMPARE(ThemeModeOption::fromMode(option.mode).icon, option.icon);
            labels << option.label(SettingsTexts::of());
        }
        QCOMPARE(options.at(0).mode, ThemeMode::system);
        QCOMPARE(options.at(1).mode, ThemeMode::light);
        QCOMPARE(options.at(2).mode, ThemeMode::dark);
        QCOMPARE(labels, (QStringList { "System Default", "Light", "Dark" }));
        // The label is taken from the catalogue passed in, so German can be checked without
        // switching the language of the application.
        const auto german = lookupAppLocalizations<SettingsTexts>(QStringLiteral("de"));
        QCOMPARE(options.at(2).label(*german), german->themeDark());
        // If the German text were the same as the English one, the comparison above would prove
        // nothing.
        QVERIFY(german->themeDark() != QStringLiteral("Dark"));
    }

    // A missing code and a code that is not in the list both fall back to the "System Default"
    // option instead of failing.
    void languageFromCode_data()
    {
        QTest::addColumn<std::optional<QString>>("code");
        QTest::addColumn<QString>("nativeName");
        QTest::newRow("none") << std::optional<QString>() << "System Default";
        QTest::newRow("Portuguese is not offered")
            << std::optional<QString>("pt") << "System Default";
        QTest::newRow("German") << std::optional<QString>("de") << "Deutsch";
        QTest::newRow("Ukrainian") << std::optional<QString>("uk") << "Українська";
        // Codes are compared exactly: "de" finds Deutsch, "DE" does not.
        QTest::newRow("a code in capitals is another code")
            << std::optional<QString>("DE") << "System Default";
    }
    void languageFromCode()
    {
        QFETCH(std::optional<QString>, code);
        QFETCH(QString, nativeName);
        QCOMPARE(LanguageOption::fromCode(code).nativeName, nativeName);
    }

    void languageOptionsAreTheSevenFixedChoices()
    {
        QStringList names;
        QStringList codes;
        for (const LanguageOption &option : LanguageOption::options()) {
            names << option.nativeName;
            // The system choice has no code and is written as "-". It comes first, which is why
            // the catalogue check below starts at the second entry.
            codes << option.code.value_or(QStringLiteral("-"));
        }
        QCOMPARE(names,
            (QStringList { "System Default",
                "English",
                "Deutsch",
                "Français",
                "Nederlands",
                "Español",
                "Українська" }));
        QCOMPARE(codes, (QStringList { "-", "en", "de", "fr", "nl", "es", "uk" }));
        // Every code offered is one the catalogue has.
        for (const QString &code : codes.mid(1))
            QVERIFY2(SettingsTexts::isSupported(code), qPrintable(code));
    }

    void sectionHeaderUpperCasesTheTitleInTheLanguage()
    {
        SettingsSectionHeader header(LocalizedText(&SettingsTexts::appearance));
        header.show();
        QCOMPARE(header.shownText(), QStringLiteral("APPEARANCE"));
        screen_->setLanguage(QStringLiteral("de"));
        // Read after the switch, so appearance() is already German. Upper-casing goes through the
        // German locale, as the rules for capitals depend on the language.
        const QString german
            = QLocale(QStringLiteral("de")).toUpper(SettingsTexts::of().appearance());
        // Polled, because the header may take up the new language a moment after the switch.
        QTRY_COMPARE(header.shownText(), german);
        QVERIFY(german != QStringLiteral("APPEARANCE"));
        auto *label = header.findChild<QLabel *>(QStringLiteral("settingsSectionHeaderText"));
        QCOMPARE(label->font().pixelSize(), 13);
        QCOMPARE(label->font().weight(), QFont::DemiBold);
    }

    // The light colours are read first as a baseline, then the same widget is switched to dark.
    // Page and icon are checked by direction, not by exact colour: the page gets darker and the
    // icon lighter.
    void tileAndColoursFollowTheThemesBrightness()
    {
        SettingsTile tile(new QLabel(QStringLiteral("Row")));
        tile.show();
        const QColor light = tile.surface();
        const QColor lightPage = settingsPageBackground(&tile);
        const QColor lightIcon = settingsIconColor(&tile);
        QCOMPARE(light, QColor(Qt::white));
        screen_->theme().setMode(ThemeMode::dark);
        // The surface fades to the dark grey within its 200 ms.
        QTRY_VERIFY_WITH_TIMEOUT(tile.surface() == settingsTileColor(&tile), 1000);
        // Lightness runs from 0 to 255, so below 64 means the darkest quarter. This catches a fade
        // that ends on the right function's colour but is not dark.
        QVERIFY(tile.surface().lightness() < 64);
        QVERIFY(settingsPageBackground(&tile).lightness() < lightPage.lightness());
        QVERIFY(settingsIconColor(&tile).lightness() > lightIcon.lightness());
    }
};

MOSALO_TEST(SettingsViewsTest)
#include "settings_views_test.moc"
