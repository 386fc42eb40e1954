/*
 * Checks the texts that describe amounts of bags, colour issues and short dates in several
 * catalogue languages. Qt Test pairs each test with the method of the same name ending in _data
 * and runs it once per row, so a case is added as a row and the test body stays a single
 * comparison. The label functions take the catalogue as an argument, but the short date also
 * depends on the application clock. That clock is shared state, set before and removed after every
 * run.
 */
#include "l10n/app_localizations.h"
#include "l10n/colour_labels.h"
#include "models/colour_issue.h"
#include "support/test_registry.h"
#include "utils/clock.h"
#include "utils/locator.h"

#include <QTest>

#include <limits>
#include <memory>

using namespace mosalo;

namespace {

// Midsummer at noon, far from either end of the year, so a shift of some hours between time zones
// cannot change which year counts as the current one.
const QDateTime kNow(QDate(2026, 6, 15), QTime(12, 0));

// A shortfall of none is written as NaN in the tables below.
const double kNone = std::numeric_limits<double>::quiet_NaN();

} // namespace

class ColourLabelsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each data row, and cleanup() after it even when the row failed, so
    // a clock set by one test does not reach the next.
    void init() { setAppClock(std::make_shared<ManualClock>(kNow)); }
    void cleanup() { setAppClock(nullptr); }

    void writesBagAmountsWithTheirPlural_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<double>("bags");
        QTest::addColumn<QString>("expected");
        QTest::newRow("exactly half") << "en" << 0.5 << QStringLiteral("½ bag");
        QTest::newRow("one") << "en" << 1.0 << QStringLiteral("1 bag");
        QTest::newRow("one and a half") << "en" << 1.5 << QStringLiteral("1½ bags");
        QTest::newRow("two") << "en" << 2.0 << QStringLiteral("2 bags");
        QTest::newRow("zero") << "en" << 0.0 << QStringLiteral("0 bags");
        // 0.25 is exact in binary, so this is a true tie: it must go up to 0.3, where rounding to
        // the even digit would give 0.2.
        QTest::newRow("a quarter is written with one decimal")
            << "en" << 0.25 << QStringLiteral("0.3 bags");
        // The text keeps its decimal, "1.0" and not "1", and the noun follows the amount itself:
        // 1.04 is not 1, so it takes the plural.
        QTest::newRow("nearly one is plural") << "en" << 1.04 << QStringLiteral("1.0 bags");
        // The sign counts: 0.5 takes the singular "½ bag", while -0.5 keeps the fraction sign but
        // takes the plural.
        QTest::newRow("negative half is no half bag") << "en" << -0.5 << QStringLiteral("-½ bags");
        QTest::newRow("german half") << "de" << 0.5 << QStringLiteral("½ Beutel");
        QTest::newRow("ukrainian few") << "uk" << 3.0 << QStringLiteral("3 пакети");
        QTest::newRow("ukrainian many") << "uk" << 5.0 << QStringLiteral("5 пакетів");
    }

    void writesBagAmountsWithTheirPlural()
    {
        QFETCH(QString, language);
        QFETCH(double, bags);
        QFETCH(QString, expected);
        QCOMPARE(bagsAmountLabel(*lookupAppLocalizations(language), bags), expected);
    }

    void amountsThatAreNoNumberStillGiveAText()
    {
        const auto messages = lookupAppLocalizations(QStringLiteral("en"));
        // Only the ending is compared, which leaves open how NaN and infinity are written but
        // still demands the plural noun after them.
        for (const double bags : { kNone, std::numeric_limits<double>::infinity() })
            QVERIFY(bagsAmountLabel(*messages, bags).endsWith(QStringLiteral(" bags")));
    }

    void namesTheIssue_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<ColourIssueType>("type");
        QTest::addColumn<double>("bagsShort");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing") << "en" << ColourIssueType::missing << kNone
                                 << QStringLiteral("Missing from kit");
        QTest::newRow("missing ignores a shortfall")
            << "en" << ColourIssueType::missing << 2.0 << QStringLiteral("Missing from kit");
        QTest::newRow("half a bag short") << "en" << ColourIssueType::notEnough << 0.5
                                          << QStringLiteral("Not enough · ½ bag short");
        QTest::newRow("two bags short") << "en" << ColourIssueType::notEnough << 2.0
                                        << QStringLiteral("Not enough · 2 bags short");
        QTest::newRow("shortfall not known")
            << "en" << ColourIssueType::notEnough << kNone << QStringLiteral("Not enough");
        // Zero, negative and infinite shortfalls do get stored in the issue, unlike NaN, so here
        // the label itself has to drop the amount and leave the bare "Not enough".
        QTest::newRow("zero short is not known")
            << "en" << ColourIssueType::notEnough << 0.0 << QStringLiteral("Not enough");
        QTest::newRow("negative short is not known")
            << "en" << ColourIssueType::notEnough << -1.0 << QStringLiteral("Not enough");
        QTest::newRow("infinite short is not known")
            << "en" << ColourIssueType::notEnough << std::numeric_limits<double>::infinity()
            << QStringLiteral("Not enough");
        QTest::newRow("german") << "de" << ColourIssueType::notEnough << 2.0
                                << QStringLiteral("Nicht genug · 2 Beutel zu wenig");
    }

    void namesTheIssue()
    {
        QFETCH(QString, language);
        QFETCH(ColourIssueType, type);
        QFETCH(double, bagsShort);
        QFETCH(QString, expected);
        ColourIssue issue;
        issue.colorId = QStringLiteral("310");
        issue.issue = type;
        // NaN stands for leaving bagsShort as a new ColourIssue has it. It needs isnan because NaN
        // compares unequal even to itself, so a test against kNone with == would never match.
        if (!std::isnan(bagsShort))
            issue.bagsShort = bagsShort;
        QCOMPARE(colourIssueLabel(*lookupAppLocalizations(language), issue), expected);
    }

    void writesShortDatesWithTheYearOnlyWhenItIsNotThisYear_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("expected");
        // December 17 lies after kNow and still counts as this year: the calendar year decides,
        // not the distance in days. January 2, 2027 is nearer to that date but shows its year.
        const QDate thisYear(2026, 12, 17);
        const QDate lastYear(2025, 3, 5);
        QTest::newRow("en this year") << "en" << thisYear << QStringLiteral("Dec 17");
        QTest::newRow("en last year") << "en" << lastYear << QStringLiteral("Mar 5, 2025");
        QTest::newRow("en next year") << "en" << QDate(2027, 1, 2) << QStringLiteral("Jan 2, 2027");
        QTest::newRow("de this year") << "de" << thisYear << QStringLiteral("17. Dez.");
        QTest::newRow("de last year") << "de" << lastYear << QStringLiteral("5. März 2025");
        QTest::newRow("es this year") << "es" << thisYear << QStringLiteral("17 dic");
        QTest::newRow("fr last year") << "fr" << lastYear << QStringLiteral("5 mars 2025");
        QTest::newRow("nl this year") << "nl" << thisYear << QStringLiteral("17 dec.");
        QTest::newRow("uk this year") << "uk" << thisYear << QStringLiteral("17 груд.");
        QTest::newRow("uk last year") << "uk" << lastYear << QStringLiteral("5 бер. 2025 р.");
    }

    void writesShortDatesWithTheYearOnlyWhenItIsNotThisYear()
    {
        QFETCH(QString, language);
        QFETCH(QDate, date);
        QFETCH(QString, expected);
        // The time of day only completes the QDateTime; none of the expected texts contains it.
        QCOMPARE(shortDateLabel(*lookupAppLocalizations(language), QDateTime(date, QTime(9, 30))),
            expected);
    }

    void takesTheCurrentYearFromTheClock()
    {
        const auto messages = lookupAppLocalizations(QStringLiteral("en"));
        const QDateTime date(QDate(2026, 12, 17), QTime(9, 30));
        QCOMPARE(shortDateLabel(*messages, date), QStringLiteral("Dec 17"));
        // The same date is labelled again under a clock one year on. With June 2027 as now,
        // December 17, 2026 is in a past year and gains its year, which a year remembered from the
        // first call would miss. cleanup() removes this second clock too.
        setAppClock(nullptr);
        setAppClock(std::make_shared<ManualClock>(kNow.addYears(1)));
        QCOMPARE(shortDateLabel(*messages, date), QStringLiteral("Dec 17, 2026"));
    }

    void writesNothingForAnInvalidDate()
    {
        QCOMPARE(
            shortDateLabel(*lookupAppLocalizations(QStringLiteral("en")), QDateTime()), QString());
    }
};

MOSALO_TEST(ColourLabelsTest)
#include "colour_labels_test.moc"
