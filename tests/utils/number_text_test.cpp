/*
 * Checks that doubleToText writes the shortest decimal text that reads back as the same double.
 * Unlike text for display, it keeps binary noise and the sign of zero, since dropping either would
 * lose part of the value.
 */
#include "support/test_registry.h"
#include "utils/number_text.h"

#include <QTest>

#include <limits>

using namespace mosalo;

class NumberTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void printsTheShortestTextThatReadsBack_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        // Whole numbers keep ".0", so the text still shows a floating-point value.
        QTest::newRow("whole number keeps .0") << 1.0 << "1.0";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("negative zero") << -0.0 << "-0.0";
        QTest::newRow("half") << 2.5 << "2.5";
        QTest::newRow("negative") << -3.25 << "-3.25";
        // Shortening this to "0.3" would read back as a different double.
        QTest::newRow("binary noise is kept") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("a tenth") << 0.1 << "0.1";
        QTest::newRow("large whole number") << 123456789.0 << "123456789.0";
        QTest::newRow("1e20 still plain") << 1e20 << "100000000000000000000.0";
        // Plain digits end below 1e21, and the positive exponent carries a plus sign.
        QTest::newRow("1e21 with exponent") << 1e21 << "1e+21";
        QTest::newRow("large with fraction digits") << 1.5e22 << "1.5e+22";
        QTest::newRow("1e-6 still plain") << 1e-6 << "0.000001";
        QTest::newRow("small plain") << 0.00012 << "0.00012";
        // On the small side 1e-6 is still plain, and the exponent isn't padded to two digits.
        QTest::newRow("1e-7 with exponent") << 1e-7 << "1e-7";
        QTest::newRow("small with fraction digits") << -2.5e-8 << "-2.5e-8";
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "NaN";
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "Infinity";
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << "-Infinity";
    }
    void printsTheShortestTextThatReadsBack()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(doubleToText(value), expected);
    }
};

MOSALO_TEST(NumberTextTest)
#include "number_text_test.moc"
