/*
 * Checks the functions that turn numbers and durations into text for display, mostly through
 * tables of a value and its expected text. The expected texts depend on the default locale, which
 * is process-wide state, so US English is set before the first test and the system locale after
 * the last. Shared themes are halves rounded away from zero, no minus sign on a result of zero,
 * and absent values.
 */
#include "support/test_registry.h"
#include "utils/number_format.h"

#include <QLocale>
#include <QTest>

#include <cmath>
#include <limits>

using namespace mosalo;
using namespace std::chrono_literals;

class NumberFormatTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanupTestCase() { QLocale::setDefault(QLocale::system()); }

    void writesBags_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("half after a whole part") << 2.5 << QString::fromUtf8("2½");
        QTest::newRow("half alone") << 0.5 << QString::fromUtf8("½");
        QTest::newRow("whole") << 3.0 << QStringLiteral("3");
        // 1.75 is exact in binary, so this is a true tie and goes up to 1.8. Only a fraction of
        // one half gets the "½" sign.
        QTest::newRow("exact quarter rounds up") << 1.75 << QStringLiteral("1.8");
        QTest::newRow("one decimal") << 1.2 << QStringLiteral("1.2");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0");
        QTest::newRow("negative half") << -2.5 << QString::fromUtf8("-2½");
        // 1e20 doesn't fit a 64-bit integer, so a whole number can't be written by converting it
        // to one.
        QTest::newRow("large whole") << 1e20 << QStringLiteral("100000000000000000000");
        QTest::newRow("not a number") << std::nan("") << QStringLiteral("NaN");
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity()
                                  << QStringLiteral("Infinity");
    }
    void writesBags()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(formattedBags(value), expected);
    }

    void writesDoublesWithOneDecimalRoundingHalvesAwayFromZero_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole") << 4.0 << QStringLiteral("4");
        QTest::newRow("half stays") << 2.5 << QStringLiteral("2.5");
        // printf would write 0.2 for 0.25 (ties to even) and 0.1 for 0.15 (binary value below).
        QTest::newRow("exact half of a tenth") << 0.25 << QStringLiteral("0.3");
        QTest::newRow("negative exact half") << -0.25 << QStringLiteral("-0.3");
        // The sum is slightly above 0.3, and rounding to one decimal hides that.
        QTest::newRow("tenth from binary noise") << 0.1 + 0.2 << QStringLiteral("0.3");
        // Whether a decimal is written depends on the value before rounding: 2.96 isn't whole, so
        // it keeps ".0", while 4.0 gives "4".
        QTest::newRow("rounds up to a whole") << 2.96 << QStringLiteral("3.0");
        // Rounds to zero and loses its minus sign, but keeps the decimal because the value itself
        // isn't whole.
        QTest::newRow("small negative") << -0.04 << QStringLiteral("0.0");
        // Negative zero counts as whole, so it has neither sign nor decimal.
        QTest::newRow("negative zero") << -0.0 << QStringLiteral("0");
        QTest::newRow("huge whole") << 1e22 << QStringLiteral("10000000000000000000000");
    }
    void writesDoublesWithOneDecimalRoundingHalvesAwayFromZero()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        // The function returns an optional, so the expected text is wrapped to compare like with
        // like.
        QCOMPARE(formattedDouble(value), std::optional<QString>(expected));
    }

    void absentDoubleStaysAbsent() { QCOMPARE(formattedDouble(std::nullopt), std::nullopt); }

    void dropsDecimalZeros_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole") << 3.0 << QStringLiteral("3");
        QTest::newRow("two decimals") << 3.456 << QStringLiteral("3.46");
        QTest::newRow("no grouping") << 1234.5 << QStringLiteral("1234.5");
        // 0.125 is exact in binary; rounding ties to even would give 0.12.
        QTest::newRow("exact half of a hundredth") << 0.125 << QStringLiteral("0.13");
        QTest::newRow("negative") << -2.5 << QStringLiteral("-2.5");
        // Rounds to -0.00, of which both the zeros and the sign are dropped.
        QTest::newRow("rounds to zero") << -0.001 << QStringLiteral("0");
    }
    void dropsDecimalZeros()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(removeDecimalZeroFormat(value), expected);
    }

    void dropsDecimalZerosInTheLocalesFormat()
    {
        // German writes a decimal comma, which shows that the function follows the default locale
        // and not a fixed format.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(removeDecimalZeroFormat(1234.5), QStringLiteral("1234,5"));
        // An absent value becomes empty text here, whereas formattedDouble keeps it absent.
        QCOMPARE(removeDecimalZeroFormat(std::nullopt), QString());
        // The other tests compare against US English texts, so that locale has to come back.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void writesHoursAndMinutes_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("expected");
        // The casts matter: the type of each cell must match its qint64 column. 5400 seconds are
        // one hour with 1800 left, which is 30 minutes.
        QTest::newRow("hour and a half") << qint64(90 * 60) << QStringLiteral("1 Hour 30 Minutes");
        // A part that is zero is left out, here the minutes.
        QTest::newRow("one hour") << qint64(60 * 60) << QStringLiteral("1 Hour");
        QTest::newRow("plurals") << qint64(125 * 60) << QStringLiteral("2 Hours 5 Minutes");
        QTest::newRow("one minute") << qint64(60) << QStringLiteral("1 Minute");
        QTest::newRow("two hours exactly") << qint64(2 * 3600) << QStringLiteral("2 Hours");
        // Seconds are cut off, not rounded, so no full minute remains and the text is empty.
        QTest::newRow("under a minute") << qint64(59) << QString();
        QTest::newRow("negative") << qint64(-3600) << QString();
    }
    void writesHoursAndMinutes()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, expected);
        // The table carries plain seconds, which become a chrono duration only here.
        QCOMPARE(formattedHoursDuration(std::chrono::seconds(seconds)), expected);
    }

    void splitsDurationsIntoTruncatedHoursAndMinutes()
    {
        // 7559 seconds: 7200 make two hours, 300 make five minutes, and the last 59 are dropped.
        QCOMPARE(splitHoursAndMinutes(2h + 5min + 59s), (HoursAndMinutes { 2, 5 }));
        QCOMPARE(splitHoursAndMinutes(59s), (HoursAndMinutes { 0, 0 }));
    }
};

MOSALO_TEST(NumberFormatTest)
#include "number_format_test.moc"
