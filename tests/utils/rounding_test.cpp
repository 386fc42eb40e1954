/*
 * Checks truncatedDouble against a table of rows, where digits counts decimal places and ties
 * round away from zero for either sign.
 */
#include "support/test_registry.h"
#include "utils/rounding.h"

#include <QTest>

using namespace mosalo;

class RoundingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundsHalvesAwayFromZero_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("digits");
        QTest::addColumn<double>("expected");
        // 1.25 is exact in binary, so this is a true tie: 12.5 tenths become 13, giving 1.3.
        QTest::newRow("1.25 to one digit") << 1.25 << 1 << 1.3;
        QTest::newRow("-1.25 to one digit") << -1.25 << 1 << -1.3;
        QTest::newRow("0.1 + 0.2 to two digits") << 0.1 + 0.2 << 2 << 0.3;
        QTest::newRow("whole number stays") << 2.0 << 1 << 2.0;
        QTest::newRow("no digits") << 2.5 << 0 << 3.0;
        QTest::newRow("negative digits round to tens") << 25.0 << -1 << 30.0;
    }
    void roundsHalvesAwayFromZero()
    {
        QFETCH(double, value);
        QFETCH(int, digits);
        QFETCH(double, expected);
        QCOMPARE(truncatedDouble(value, digits), expected); // exact, not fuzzy
        // QCOMPARE lets doubles differ by a tiny relative amount; the plain == also turns down
        // 0.30000000000000004 where 0.3 is expected.
        QVERIFY(truncatedDouble(value, digits) == expected);
    }
};

MOSALO_TEST(RoundingTest)
#include "rounding_test.moc"
