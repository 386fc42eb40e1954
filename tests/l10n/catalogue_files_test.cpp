/*
 * Checks the catalogue files against each other, against the key list and the given rows, and then
 * checks the generated accessors against the files. Most tests loop over languages and keys,
 * collect a line for each fault and hand the lines to reportAll at the end, so one run shows them
 * together. A fault is meant to be reported by one test, and others pass over missing or
 * unparsable texts for that reason. The rendering tests compare renderMessageByKey with
 * renderTemplate for the same arguments, and a last table holds texts written out by hand.
 */
#include "l10n/app_localizations.h"
#include "l10n/catalogue_files.h"
#include "l10n/message_by_key.h"
#include "support/test_registry.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>

using namespace mosalo;
using test::CatalogueFiles;

namespace {

// Names, units and codes that stay the same in every language; they do not make a text a
// sentence.
const QSet<QString> kSameInEveryLanguage = { QStringLiteral("Mosalo"),
    QStringLiteral("Email"),
    QStringLiteral("E-mail"),
    QStringLiteral("OK"),
    QStringLiteral("PDF"),
    QStringLiteral("ZIP"),
    QStringLiteral("CSV"),
    QStringLiteral("JSON"),
    QStringLiteral("URL"),
    QStringLiteral("DMC"),
    QStringLiteral("Mac"),
    QStringLiteral("Windows"),
    QStringLiteral("cm"),
    QStringLiteral("inch"),
    QStringLiteral("MB"),
    QStringLiteral("GB") };

// Gathers the literal text of every plural form and select case, however deeply nested. The space
// before each part keeps words on both sides of an argument from running together as one.
void collectText(const std::vector<MessagePart> &parts, QString &text)
{
    for (const auto &part : parts) {
        text += u' ';
        if (part.kind == MessagePart::Kind::text)
            text += QString::fromStdString(part.text);
        for (const auto &form : part.forms)
            collectText(form.parts, text);
    }
}

// Three or more words besides names, units and codes: a text a translator must translate.
bool isSentence(const std::string &english)
{
    // A word is a run of at least two letters, so digits and single letters do not count. "Export
    // PDF" has one word left after the exceptions and is no sentence; "Save your pattern" has
    // three and is one. Words are added up over all forms: "bead added" and "beads added" make
    // four.
    static const QRegularExpression word(QStringLiteral("\\p{L}{2,}"));
    QString text;
    try {
        collectText(parseMessageTemplate(english), text);
    } catch (const MessageTemplateError &) {
        return false; // reported by everyTemplateParsesAndFitsItsParameters
    }
    int words = 0;
    for (auto match = word.globalMatch(text); match.hasNext();) {
        if (!kSameInEveryLanguage.contains(match.next().captured()))
            ++words;
    }
    return words >= 3;
}

QString keyIn(const QString &language, const QString &key)
{
    return QStringLiteral("app_%1.json: %2").arg(language, key);
}

// QFAIL returns from this function only, not from the test that called it, so the call has to come
// last in a test.
void reportAll(const QStringList &problems)
{
    if (!problems.isEmpty()) {
        QFAIL(qPrintable(QString::number(problems.size()) + QStringLiteral(" problem(s):\n")
            + problems.join(u'\n')));
    }
}

} // namespace

// Qt Test runs each private slot as a test of its own, apart from those ending in _data, which
// supply rows. The class is declared in a source file, so its moc output is included at the end.
class CatalogueFilesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyKeyExistsInEveryLanguage()
    {
        const auto &files = CatalogueFiles::instance();
        // With an empty or nearly empty English file the loops below would find nothing to report
        // and pass.
        QVERIFY(files.keys().size() > 1000);
        QStringList problems;
        for (const QString &language : CatalogueFiles::languages()) {
            for (const QString &key : files.keys()) {
                if (!files.text(language, key))
                    problems.append(keyIn(language, key) + QStringLiteral(" is missing"));
            }
            // The opposite direction: a key that a language has and English lacks. Metadata
            // entries, which begin with '@', are left out.
            for (const auto &[key, value] : files.file(language).items()) {
                const QString name = QString::fromStdString(key);
                if (!key.starts_with('@') && !files.keys().contains(name))
                    problems.append(keyIn(language, name) + QStringLiteral(" is not in English"));
            }
        }
        reportAll(problems);
    }

    // The key list is kept apart from the files, so a message missing from all six files at
    // once, or one with a parameter too many or too few, is caught here.
    void everyListedKeyIsDefinedWithItsParameters()
    {
        const auto &files = CatalogueFiles::instance();
        QVERIFY(!files.listedKeys().isEmpty());
        QStringList problems;
        QSet<QString> listed;
        for (const auto &[key, parameterCount] : files.listedKeys()) {
            listed.insert(key);
            for (const QString &language : CatalogueFiles::languages()) {
                if (!files.text(language, key))
                    problems.append(keyIn(language, key) + QStringLiteral(" is missing"));
            }
            const auto count = files.parameters(key).size();
            // The count is compared only if the English text exists. A missing message is already
            // reported above, and its empty parameter list would add a second, misleading line.
            // The cast cannot meet a negative number, as readKeyList rejects those.
            if (files.text(QStringLiteral("en"), key) && count != std::size_t(parameterCount))
                problems.append(keyIn(QStringLiteral("en"), key)
                    + QStringLiteral(" takes %1 parameter(s) instead of %2")
                          .arg(count)
                          .arg(parameterCount));
        }
        for (const QString &key : files.keys()) {
            if (!listed.contains(key))
                problems.append(
                    keyIn(QStringLiteral("en"), key) + QStringLiteral(" is not in the key list"));
        }
        reportAll(problems);
    }

    // A no-break space keeps a size and its unit on one line, in every language, and is used
    // nowhere else.
    void noBreakSpacesOnlyJoinSizesAndTheirUnits()
    {
        const auto &files = CatalogueFiles::instance();
        const QStringList sizes
            = { QStringLiteral("sizeGigabytes"), QStringLiteral("sizeMegabytes") };
        QStringList problems;
        for (const QString &language : CatalogueFiles::languages()) {
            for (const QString &key : files.keys()) {
                // A missing text becomes an empty one, which fails the test for a size key and
                // passes it for the others.
                const QString text = QString::fromStdString(files.text(language, key).value_or(""));
                // The template has to begin with the number, directly followed by the one no-break
                // space: "{1}", U+00A0, "MB" passes, while an ordinary space or the unit in front
                // does not.
                const bool joinsSize = text.startsWith(QStringLiteral("{1}\u00A0"))
                    && text.count(QChar(0x00A0)) == 1;
                if (sizes.contains(key) && !joinsSize)
                    problems.append(keyIn(language, key)
                        + QStringLiteral(
                            " does not join the size and its unit with a no-break space"));
                if (!sizes.contains(key) && text.contains(QChar(0x00A0)))
                    problems.append(keyIn(language, key) + QStringLiteral(" has a no-break space"));
            }
        }
        reportAll(problems);
    }

    void everyTemplateParsesAndFitsItsParameters()
    {
        const auto &files = CatalogueFiles::instance();
        QStringList problems;
        for (const QString &language : CatalogueFiles::languages()) {
            for (const QString &key : files.keys()) {
                const auto text = files.text(language, key);
                if (!text)
                    continue;
                // Each translation is checked against the parameters declared in English, since
                // parameters() reads no other file.
                for (const auto &problem : messageTemplateProblems(*text, files.parameters(key)))
                    problems.append(keyIn(language, key) + QStringLiteral(": ")
                        + QString::fromStdString(problem));
            }
        }
        reportAll(problems);
    }

    void everyLanguageInsertsTheEnglishParameters()
    {
        const auto &files = CatalogueFiles::instance();
        QStringList problems;
        for (const QString &key : files.keys()) {
            const auto english = usedParameters(parseMessageTemplate(*files.text("en", key)));
            for (const QString &language : CatalogueFiles::languages()) {
                const auto text = files.text(language, key);
                // A row given for the language may leave a parameter out on purpose.
                if (!text || files.isGiven(language, key))
                    continue;
                try {
                    const auto used = usedParameters(parseMessageTemplate(*text));
                    // Only presence counts, so a translation may reorder or repeat parameters:
                    // "{2} / {1}" fits an English "{1} of {2}". A number that only the translation
                    // uses is not reported here.
                    for (int number : english) {
                        if (std::find(used.begin(), used.end(), number) == used.end())
                            problems.append(keyIn(language, key)
                                + QStringLiteral(" leaves out {%1}").arg(number));
                    }
                } catch (const MessageTemplateError &) {
                    // Reported by everyTemplateParsesAndFitsItsParameters.
                }
            }
        }
        reportAll(problems);
    }

    void translationsDoNotRepeatEnglishSentences()
    {
        const auto &files = CatalogueFiles::instance();
        QStringList problems;
        for (const QString &key : files.keys()) {
            const auto english = files.text("en", key);
            if (!isSentence(*english))
                continue;
            for (const QString &language : CatalogueFiles::languages().mid(1)) {
                // A missing translation is an empty optional and so never equals the English text;
                // everyKeyExistsInEveryLanguage reports it. A given row may match English on
                // purpose.
                if (files.text(language, key) == english && !files.isGiven(language, key))
                    problems.append(keyIn(language, key) + QStringLiteral(" is still English"));
            }
        }
        reportAll(problems);
    }

    void givenRowsAreTheLanguagesTexts()
    {
        const auto &files = CatalogueFiles::instance();
        QVERIFY(!files.givenRows().isEmpty());
        QStringList problems;
        for (const auto &row : files.givenRows()) {
            const auto text = files.text(row.locale, row.key);
            // The comparison is exact and made after text() has put in the addresses, so a row
            // must hold the text in that final state.
            if (!text || QString::fromStdString(*text) != row.text)
                problems.append(keyIn(row.locale, row.key) + QStringLiteral(" differs from “")
                    + row.text + QStringLiteral("”"));
        }
        reportAll(problems);
    }

    // The generated accessors against the given rows themselves, with counts that reach every
    // plural form and choices that reach every select case.
    void givenRowsRenderAsGiven()
    {
        const auto &files = CatalogueFiles::instance();
        QStringList problems;
        for (const auto &row : files.givenRows()) {
            const auto catalogue = lookupAppLocalizations(row.locale);
            const auto language = *languageFromCode(row.locale);
            const auto parameters = files.parameters(row.key);
            for (const auto &args : test::sampleArguments(parameters)) {
                const auto rendered = test::renderMessageByKey(*catalogue, row.key, args);
                const QString expected
                    = test::renderTemplate(row.text.toStdString(), language, parameters, args);
                // An empty optional differs from every QString, so a key that renderMessageByKey
                // does not know counts as a problem too.
                if (rendered != expected) {
                    problems.append(keyIn(row.locale, row.key) + QStringLiteral(": “")
                        + rendered.value_or(QStringLiteral("no such key"))
                        + QStringLiteral("” instead of “") + expected + QStringLiteral("”"));
                    // One failing argument list is enough for a row; the next row is still
                    // checked.
                    break;
                }
            }
        }
        reportAll(problems);
    }

    // Every generated accessor in every language against its template in the files.
    void generatedMessagesFollowTheirTemplates()
    {
        const auto &files = CatalogueFiles::instance();
        // The lists must agree in order as well as content. QCOMPARE leaves the test on a
        // difference, so the loops run only when both sides have the same messages.
        QCOMPARE(test::messageKeys(), files.keys());
        QStringList problems;
        for (const QString &code : CatalogueFiles::languages()) {
            const auto catalogue = lookupAppLocalizations(code);
            const auto language = *languageFromCode(code);
            for (const QString &key : files.keys()) {
                const auto text = files.text(code, key);
                const auto parameters = files.parameters(key);
                for (const auto &args : test::sampleArguments(parameters)) {
                    const auto rendered = test::renderMessageByKey(*catalogue, key, args);
                    const QString expected
                        = test::renderTemplate(*text, language, parameters, args);
                    if (rendered != expected) {
                        problems.append(keyIn(code, key) + QStringLiteral(": “")
                            + rendered.value_or(QStringLiteral("no such key"))
                            + QStringLiteral("” instead of “") + expected + QStringLiteral("”"));
                        break;
                    }
                }
            }
        }
        reportAll(problems);
    }

    // The accessors run while the table is built, and each row stores the finished text beside the
    // expected one. The expected texts are literals and not results of renderTemplate, so the
    // plural rules are checked against fixed words.
    void givenRowsShowTheirExamples_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const auto fr = lookupAppLocalizations("fr");
        const auto uk = lookupAppLocalizations("uk");
        // French counts 0 as singular, hence "projet" without an s.
        QTest::newRow("fr 0 takes one") << fr->usedInProjects(0) << "Utilisée dans 0 projet";
        QTest::newRow("fr 2") << fr->projectsCountShort(2) << "2 projets";
        QTest::newRow("fr 1.5 keeps the full stop")
            << fr->needsBagsCount(1.5) << "Nécessite 1.5 sachets";
        // Ukrainian goes by the last digits: 1 and 21 take one, 2 and 22 take few, 5 takes many.
        // 21 and 22 show that the whole number is not what decides.
        QTest::newRow("uk 1") << uk->projectsCountShort(1) << "1 проєкт";
        QTest::newRow("uk 2") << uk->projectsCountShort(2) << "2 проєкти";
        QTest::newRow("uk 5") << uk->projectsCountShort(5) << "5 проєктів";
        QTest::newRow("uk 21") << uk->projectsCountShort(21) << "21 проєкт";
        QTest::newRow("uk 22") << uk->projectsCountShort(22) << "22 проєкти";
        // A fraction takes the form other, which has an ending of its own here.
        QTest::newRow("uk 1.5") << uk->needsBagsCount(1.5) << "Потрібно 1.5 пакета";
        // The text to show and the number that chooses the form are separate arguments: "21" is
        // printed and 21.0 selects one.
        QTest::newRow("uk double chooses") << uk->bagsAmount("21", 21.0) << "21 пакет";
        // By the plural rule alone 0 would take many, as 5 does below. The message's own zero form
        // comes first and shows no number.
        QTest::newRow("uk zero form") << uk->kitAutofillDetails(0) << "У формі вже були ці дані.";
        QTest::newRow("uk many") << uk->kitAutofillDetails(5)
                                 << "5 полів. Перевірте їх та збережіть.";
    }

    void givenRowsShowTheirExamples()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }
};

MOSALO_TEST(CatalogueFilesTest)
#include "catalogue_files_test.moc"
