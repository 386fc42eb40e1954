/*
 * Checks formatMoney with a table of currency codes and amounts, and separately how a symbol
 * ending in a letter is set apart from the number.
 */
#include "services/money_format.h"
#include "support/test_registry.h"

#include <QTest>

using namespace mosalo;

class MoneyFormatTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writesSymbolAndAmountRoundingHalvesAwayFromZero_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("expected");
        QTest::newRow("euro") << "EUR" << 12.5 << QString::fromUtf8("€12.50");
        // 0.125 is exact in binary and so a true tie; rounding halves to even would give $0.12.
        QTest::newRow("exact half of a cent") << "USD" << 0.125 << QStringLiteral("$0.13");
        QTest::newRow("no grouping") << "USD" << 1234567.0 << QStringLiteral("$1234567.00");
        // Rounded to whole units, 1500.5 is a tie too and goes up to 1501.
        QTest::newRow("no decimals") << "JPY" << 1500.5 << QString::fromUtf8("¥1501");
        // The minus sign stands between the symbol and the number.
        QTest::newRow("negative") << "GBP" << -2.5 << QString::fromUtf8("£-2.50");
    }
    void writesSymbolAndAmountRoundingHalvesAwayFromZero()
    {
        QFETCH(QString, code);
        QFETCH(double, amount);
        QFETCH(QString, expected);
        QCOMPARE(formatMoney(Currency::fromCode(code), amount), expected);
    }

    void symbolEndingInALetterGetsASpace()
    {
        const Currency currency = Currency::fromCode(QStringLiteral("SEK"));
        // Takes the symbol from the currency, so the test does not fix its spelling, only the
        // blank at its end.
        QVERIFY(formatMoney(currency, 12).startsWith(currency.symbolBeforeAmount()));
        QVERIFY(currency.symbolBeforeAmount().endsWith(QLatin1Char(' ')));
    }
};

MOSALO_TEST(MoneyFormatTest)
#include "money_format_test.moc"
