/*
 * Checks how the app picks a language, loads its texts and tells the views about a change.
 * chooseAppLanguage() turns the stored choice and the device's languages into one code, and
 * lookupAppLocalizations() builds the catalogue for a code. A LocalizationScope registered in the
 * locator holds the current catalogue, which AppLocalizations::of() answers with; applyLanguage()
 * runs the whole path and announces a new language. The scope is shared state, so cleanup()
 * removes it after each test. The remaining tests compare rendered messages, mostly English ones,
 * with their exact text.
 */
#include "build_settings.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_de.h"
#include "l10n/app_localizations_en.h"
#include "l10n/app_localizations_uk.h"
#include "l10n/localization_scope.h"
#include "support/log_capture.h"
#include "support/test_registry.h"
#include "utils/locator.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <QUrl>

#include <optional>

using namespace mosalo;

namespace {
// Counts the language changes sent to the application, which hands them on to every view.
class LanguageChanges final : public QObject {
public:
    // Counting starts at construction, so create this just before the first change of interest.
    // QObject's destructor takes the filter off the application again.
    LanguageChanges() { QCoreApplication::instance()->installEventFilter(this); }
    [[nodiscard]] int count() const { return count_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A filter on the application object also sees the events of other objects in its thread.
        // Without the comparison of watched, a change handed on to a view would be counted a
        // second time.
        if (watched == QCoreApplication::instance() && event->type() == QEvent::LanguageChange)
            ++count_;
        // Returning false lets the event continue to its receiver; the filter only listens.
        return false;
    }

private:
    int count_ = 0;
};
} // namespace

class AppLocalizationsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after each data row as well, including those that registered no scope.
    // askingBeforeInstallingIsAFault() depends on it, as it needs a locator without a scope.
    void cleanup() { locator().unregister<LocalizationScope>(); }

    void looksUpEachLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        // Each supported code must lead to itself. The rows added below cover spellings that are
        // first reduced to the language: "de_AT" gives "de", and "uk-Cyrl-UA" loses both script
        // and country.
        for (const QString &code : AppLocalizations::supportedLocales())
            QTest::newRow(qPrintable(code)) << code << code;
        QTest::newRow("country is ignored") << "de_AT"
                                            << "de";
        QTest::newRow("script and country") << "uk-Cyrl-UA"
                                            << "uk";
        QTest::newRow("upper case") << "FR"
                                    << "fr";
    }

    void looksUpEachLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        // isSupported() and the lookup must agree on the same spelling, since a lookup of an
        // unsupported locale throws.
        QVERIFY(AppLocalizations::isSupported(locale));
        const auto catalogue = lookupAppLocalizations(locale);
        QCOMPARE(catalogue->localeName(), expected);
    }

    void createsTheLanguageClasses()
    {
        // The returned owner is a temporary that lives to the end of the full expression, so the
        // raw pointer is valid inside the cast but must not be kept.
        QVERIFY(dynamic_cast<AppLocalizationsEn *>(lookupAppLocalizations("en").get()));
        QVERIFY(dynamic_cast<AppLocalizationsDe *>(lookupAppLocalizations("de").get()));
        QVERIFY(dynamic_cast<AppLocalizationsUk *>(lookupAppLocalizations("uk").get()));
        // A new object on every lookup: nothing is shared between loads.
        QVERIFY(lookupAppLocalizations("en") != lookupAppLocalizations("en"));
    }

    void declaresTheSupportedLocalesInOrder()
    {
        // A list comparison checks the order too, so adding or moving a language means changing
        // this line.
        QCOMPARE(AppLocalizations::supportedLocales(),
            (QStringList { "en", "de", "es", "fr", "nl", "uk" }));
    }

    void refusesAnUnsupportedLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("named");
        // The expected name includes the quotes of the message. Hyphens become underscores, and
        // the deprecated codes are replaced by their current ones: "iw_IL" is reported as "he_IL".
        QTest::newRow("Brazilian Portuguese") << "pt-BR"
                                              << "\"pt_BR\"";
        QTest::newRow("deprecated Hebrew code") << "iw_IL"
                                                << "\"he_IL\"";
        QTest::newRow("deprecated Indonesian code") << "in"
                                                    << "\"id\"";
        QTest::newRow("script") << "sr-Latn-RS"
                                << "\"sr_Latn_RS\"";
    }

    void refusesAnUnsupportedLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, named);
        QVERIFY(!AppLocalizations::isSupported(locale));
        // QFAIL leaves the function, so the test passes only through the catch block. An exception
        // of another type isn't caught here.
        try {
            (void)lookupAppLocalizations(locale);
            QFAIL("an unsupported locale was loaded");
        } catch (const std::invalid_argument &error) {
            const QString text = QString::fromUtf8(error.what());
            QVERIFY2(text.startsWith(QStringLiteral("AppLocalizations.delegate failed to load "
                                                    "unsupported locale ")
                         + named + QStringLiteral(". ")),
                qPrintable(text));
            QVERIFY(text.contains(u"generation of the localizations"));
            QVERIFY(text.contains(u"reproducible sample"));
        }
    }

    void choosesTheLanguage_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<QStringList>("device");
        QTest::addColumn<QString>("expected");
        // Stands for "nothing stored". The column holds an optional, so each row has to stream
        // exactly that type and not a bare string.
        const std::optional<QString> none;
        QTest::newRow("stored choice wins")
            << std::optional<QString>("nl") << QStringList { "de-AT", "en" } << "nl";
        QTest::newRow("Austrian German") << none << QStringList { "de-AT" } << "de";
        QTest::newRow("Swiss German") << none << QStringList { "de_CH" } << "de";
        // Portuguese isn't supported, so the search goes on to the next device language. Here that
        // gives the same "en" as the fallback; the row with German in between shows that the
        // device's order is followed, as "de" wins there over the later "en".
        QTest::newRow("Brazilian Portuguese, English")
            << none << QStringList { "pt-BR", "en" } << "en";
        QTest::newRow("Portuguese only") << none << QStringList { "pt" } << "en";
        QTest::newRow("Portuguese, German, English")
            << none << QStringList { "pt-BR", "de", "en" } << "de";
        // With nothing stored and no device language, English is the fallback.
        QTest::newRow("no device languages") << none << QStringList() << "en";
        QTest::newRow("Ukrainian device") << none << QStringList { "uk-UA", "en-US" } << "uk";
        // An unknown stored code counts as no choice: "xx" is passed over and "fr-CA" gives "fr".
        QTest::newRow("stored choice unknown")
            << std::optional<QString>("xx") << QStringList { "fr-CA" } << "fr";
    }

    void choosesTheLanguage()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(QStringList, device);
        QFETCH(QString, expected);
        QCOMPARE(chooseAppLanguage(stored, device), expected);
    }

    void askingBeforeInstallingIsAFault()
    {
        // With no scope registered, of() throws and names the asking object by class and object
        // name, which leads a maintainer to the view that asked too early.
        QObject view;
        view.setObjectName(QStringLiteral("statsPage"));
        try {
            (void)AppLocalizations::of(&view);
            QFAIL("of() answered without a catalogue");
        } catch (const std::logic_error &error) {
            QVERIFY2(
                QString::fromUtf8(error.what()).contains(u"QObject \"statsPage\""), error.what());
        }
    }

    void answersWithTheInstalledCatalogue()
    {
        auto &scope = locator().emplace<LocalizationScope>();
        scope.install(lookupAppLocalizations("de"));
        QCOMPARE(AppLocalizations::of().localeName(), QStringLiteral("de"));
        // A second install replaces the first catalogue, so of() has to be asked again after a
        // change.
        scope.install(lookupAppLocalizations("uk"));
        QCOMPARE(AppLocalizations::of().localeName(), QStringLiteral("uk"));
    }

    void scopeAnnouncesAnotherLanguage()
    {
        auto &scope = locator().emplace<LocalizationScope>();
        // Created before the first applyLanguage(), because going from no catalogue to the first
        // one is announced as well and has to be counted.
        LanguageChanges changed;
        scope.applyLanguage(std::nullopt, { "de-AT" });
        QCOMPARE(changed.count(), 1);
        QCOMPARE(AppLocalizations::of().localeName(), QStringLiteral("de"));

        // The device still prefers German, but the stored choice comes first.
        scope.applyLanguage(QStringLiteral("nl"), { "de-AT" });
        QCOMPARE(changed.count(), 2);
        QCOMPARE(AppLocalizations::of().localeName(), QStringLiteral("nl"));

        // Clearing the stored choice returns to the device's language at once.
        scope.applyLanguage(std::nullopt, { "de-AT" });
        QCOMPARE(changed.count(), 3);
        QCOMPARE(AppLocalizations::of().localeName(), QStringLiteral("de"));

        // The same language again leaves the views alone.
        scope.applyLanguage(std::nullopt, { "de-CH" });
        // "de-CH" differs from "de-AT" as a locale, yet both lead to "de". What counts is the
        // chosen language, so no fourth event is sent.
        QCOMPARE(changed.count(), 3);
    }

    // Qt's own controls (standard buttons, context menus, file dialogs) speak the chosen
    // language too, from Qt's translations; English needs none.
    void qtsOwnTextsFollowTheLanguage()
    {
        auto &scope = locator().emplace<LocalizationScope>();
        // Translates afresh on each call and thus sees whichever translations are installed at
        // that moment.
        const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
        scope.applyLanguage(QStringLiteral("de"), {});
        QCOMPARE(cancel(), QStringLiteral("Abbrechen"));
        scope.applyLanguage(QStringLiteral("fr"), {});
        QCOMPARE(cancel(), QStringLiteral("Annuler"));
        // Going back to English must also take the French translations away, or the answer would
        // still be "Annuler". With none installed, translate() returns the source text.
        scope.applyLanguage(QStringLiteral("en"), {});
        QCOMPARE(cancel(), QStringLiteral("Cancel"));
    }

    void logsAStoredLanguageItCannotShow()
    {
        // The capture has to exist before the call whose warning it counts.
        test::LogCapture log;
        QCOMPARE(chooseAppLanguage(QStringLiteral("pt"), { "en" }), QStringLiteral("en"));
        QCOMPARE(log.count(test::LogCapture::Level::warning, QStringLiteral("pt")), 1);
    }

    void formatsCountsWithTheLanguagesPattern()
    {
        const auto en = lookupAppLocalizations("en");
        // The forms differ in more than the number: 1 gives "1 kit", while 2 and above say "all".
        QCOMPARE(en->statsAllKits(1), QStringLiteral("1 kit"));
        QCOMPARE(en->statsAllKits(2), QStringLiteral("all 2 kits"));
        QCOMPARE(en->statsAllKits(1234), QStringLiteral("all 1,234 kits"));
        QCOMPARE(en->statsHoursCount(1234), QStringLiteral("1,234 hours"));
        QCOMPARE(en->statsDrillsAnHour(1234), QStringLiteral("1,234 drills an hour"));
        // Only the number is looked for here, so the translated wording can change without
        // breaking the test. German groups with a dot.
        QVERIFY(lookupAppLocalizations("de")->statsAllKits(1234).contains(u"1.234"));
        QVERIFY(lookupAppLocalizations("de")->statsHoursCount(1234).contains(u"1.234"));
        QVERIFY(lookupAppLocalizations("uk")->statsHoursCount(1234).contains(u"1\u00A0234"));
    }

    void insertsPlainCountsUngrouped()
    {
        for (const QString &code : AppLocalizations::supportedLocales()) {
            const auto catalogue = lookupAppLocalizations(code);
            // These messages take the number without a thousands separator in every language:
            // "1,234" or "1.234" would not contain "1234".
            QVERIFY2(catalogue->filterProjects(1234).contains(u"1234"), qPrintable(code));
            QVERIFY2(catalogue->catalogueRangeOne(1234, 5678).contains(u"1234"), qPrintable(code));
        }
    }

    void rendersEnglishMessages_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const auto en = lookupAppLocalizations("en");
        // English uses the singular for exactly 1, so both 0 and 21 take the plural form, although
        // 21 ends in a one.
        QTest::newRow("plural 0") << en->usedInProjects(0) << "Used in 0 projects";
        QTest::newRow("plural 1") << en->usedInProjects(1) << "Used in 1 project";
        QTest::newRow("plural 21") << en->usedInProjects(21) << "Used in 21 projects";
        // A whole number is shown without decimals, while 1.5 keeps its fraction and takes the
        // plural.
        QTest::newRow("num whole") << en->needsBagsCount(2) << "Needs 2 bags";
        QTest::newRow("num fraction") << en->needsBagsCount(1.5) << "Needs 1.5 bags";
        // The text is shown as given and the number only selects the form: 1.5 gives "bags" and
        // 1.0 gives "bag".
        QTest::newRow("double chooses only") << en->bagsAmount("1½", 1.5) << "1½ bags";
        QTest::newRow("double one") << en->bagsAmount("1", 1.0) << "1 bag";
        QTest::newRow("zero form")
            << en->kitAutofillDetails(0) << "The form already had these details.";
        // This message has a form of its own for 0 and uses the general one for the rest, 1
        // included.
        QTest::newRow("zero-other at 1") << en->tagsOnThisKit(1) << "1 on this kit";
        QTest::newRow("zero-other at 0") << en->tagsOnThisKit(0) << "None on this kit";
        QTest::newRow("select") << en->catalogueShape("crystalSquare") << "crystal square";
        QTest::newRow("select dotted")
            << en->catalogueShapeDrills("DrillShape.crystalRound") << "crystal round drills";
        // A value without a form of its own falls to the general one instead of failing.
        QTest::newRow("select other") << en->catalogueShapeDrills("hexagon") << "special drills";
        // The second argument is accepted but leaves no trace in the English text.
        QTest::newRow("parameter not shown") << en->statsLongSessions(2, "look")
                                             << "2 sessions longer than 12 hours aren't counted.";
        QTest::newRow("the platform's shortcut")
            << en->legendScanOrPaste("Ctrl+V") << "or paste it from the clipboard with Ctrl+V";
        QTest::newRow("value as numbers")
            << en->filterNumberOfDrillsRange(1000, 2000) << "1000-2000";
        QTest::newRow("value as text")
            << en->olderKitsKeepNote("Euro") << "Only new kits start in Euro.";
        QTest::newRow("parameter twice") << en->filterPriceRange("$", 10, 20) << "$10-$20";
        QTest::newRow("sizes") << en->filterSizeRange(30, 40, "cm") << "30-40 cm";
        QTest::newRow("text before plural")
            << en->olderKitsText(1, "Euro", "US Dollar")
            << "Until now it was shown in Euro. You are changing the default to US Dollar.";
        // Inserted values must not be searched for placeholders again. Otherwise "{pages}" passed
        // as a value could be taken for one and replaced.
        QTest::newRow("tokens stay")
            << en->catalogueFooter("{page}", "{pages}") << "Page {page} of {pages}";
        QTest::newRow("typographic quotes") << en->tagDeleteQuestion("Gift") << "Delete “Gift”?";
        QTest::newRow("percent") << en->desktopUpdateDownloading(100)
                                 << "Downloading the update… 100%";
        // delete is a C++ keyword, hence the underscore at the end of the method's name.
        QTest::newRow("reserved word") << en->delete_() << "Delete";
    }

    void rendersEnglishMessages()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The text was already rendered while the rows were built, so a lookup that throws shows
        // up in the data function and not here.
        QCOMPARE(text, expected);
    }

    // The support e-mail and the web domain are settings of the build: every language shows
    // the build's own, where the catalogue file names them.
    void textsShowTheBuildsAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("address");
        const QString email = QString::fromUtf8(build::kSupportEmail);
        // Only the host is kept, because the texts name the domain without scheme or path.
        const QString domain = QUrl(QString::fromUtf8(build::kWebsite)).host();
        // Every string contains the empty string, so with an empty address the checks on the rows
        // would pass without testing anything.
        QVERIFY(!email.isEmpty() && !domain.isEmpty());
        for (const QString &code : AppLocalizations::supportedLocales()) {
            const auto catalogue = lookupAppLocalizations(code);
            // Keeps the bytes alive for the addRow() calls, which receive only a pointer to them.
            const QByteArray tag = code.toUtf8();
            QTest::addRow("%s e-mail", tag.data()) << catalogue->emailErrorMessage() << email;
            QTest::addRow("%s website", tag.data())
                << catalogue->desktopUpdateOpenWebsite() << domain;
            QTest::addRow("%s manual update", tag.data())
                << catalogue->desktopUpdateManual() << domain;
        }
        // For English the whole sentence is expected, so the words around the address are checked
        // too; the rows above look for the address alone.
        const auto en = lookupAppLocalizations("en");
        QTest::newRow("en e-mail in full")
            << en->emailErrorMessage()
            << "Could not open email app. Please email us directly at " + email;
        QTest::newRow("en website in full") << en->desktopUpdateOpenWebsite() << "Open " + domain;
        QTest::newRow("en manual update in full")
            << en->desktopUpdateManual()
            << "Download the latest version of Mosalo from " + domain + ".";
    }

    void textsShowTheBuildsAddresses()
    {
        QFETCH(QString, text);
        QFETCH(QString, address);
        QVERIFY2(text.contains(address), qPrintable(text));
        // A text may name the address and still hold an unfilled marker elsewhere, so the markers
        // are ruled out separately.
        QVERIFY2(
            !text.contains(u"@supportEmail@") && !text.contains(u"@webDomain@"), qPrintable(text));
    }
};

MOSALO_TEST(AppLocalizationsTest)
#include "app_localizations_test.moc"
