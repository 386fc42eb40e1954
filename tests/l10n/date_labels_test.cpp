/*
 * Checks the long form of a date, with the month written out, in the six catalogue languages, and
 * the result for an invalid date. Each data row gives a language, a date and the whole expected
 * text, so order, punctuation and padding are compared together.
 */
#include "l10n/app_localizations.h"
#include "l10n/date_labels.h"
#include "support/test_registry.h"

#include <QDate>
#include <QTest>

using namespace mosalo;

// Dates written in full in each catalogue language, as its own conventions write them.
class DateLabelsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writesLongDatesInTheCataloguesLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("expected");
        const QDate december(2026, 12, 10);
        const QDate may(2024, 5, 1);
        QTest::newRow("en") << "en" << december << QStringLiteral("December 10, 2026");
        // English pads the day to two digits, "May 01", while German and French write the same
        // date with a bare 1.
        QTest::newRow("en, a two-digit day") << "en" << may << QStringLiteral("May 01, 2024");
        QTest::newRow("de") << "de" << december << QStringLiteral("10. Dezember 2026");
        QTest::newRow("de, a single-digit day") << "de" << may << QStringLiteral("1. Mai 2024");
        QTest::newRow("es") << "es" << december << QStringLiteral("10 de diciembre de 2026");
        QTest::newRow("fr") << "fr" << may << QStringLiteral("1 mai 2024");
        QTest::newRow("nl") << "nl" << december << QStringLiteral("10 december 2026");
        // Ukrainian needs the genitive "грудня" after a day number, not the standalone month name
        // "грудень", and closes with the abbreviation "р.".
        QTest::newRow("uk, the month as a date writes it")
            << "uk" << december << QString::fromUtf8("10 грудня 2026 р.");
    }
    void writesLongDatesInTheCataloguesLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QDate, date);
        QFETCH(QString, expected);
        QCOMPARE(longDateLabel(*lookupAppLocalizations(language), date), expected);
    }

    void writesNothingForAnInvalidDate()
    {
        // A default QDate is invalid, and the label must then be empty.
        QCOMPARE(longDateLabel(*lookupAppLocalizations(QStringLiteral("de")), QDate()), QString());
    }
};

MOSALO_TEST(DateLabelsTest)
#include "date_labels_test.moc"
