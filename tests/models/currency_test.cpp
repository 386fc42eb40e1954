/*
 * Checks the currency table and what is derived from it: recognising codes, finding a currency by
 * code or region, its symbol and decimals, and writing amounts. A code goes through fromCode,
 * which gives a usable Currency for every input tried here, falling back to US dollars for
 * malformed codes. A region goes through ofRegion, which may give nothing. The later tests walk
 * the whole table and pin its size, order and links to the regions, so a change to either table
 * has to be matched there.
 */
#include "models/currency.h"
#include "support/test_registry.h"

#include <QSet>
#include <QTest>

#include <limits>

using namespace mosalo;

class CurrencyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A code is exactly three capitals from A to Z. Being in the table is not required, so XYZ
    // counts as one.
    void recognisesCodes_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("expected");
        QTest::newRow("listed code") << "EUR" << true;
        QTest::newRow("three capitals outside the table") << "XYZ" << true;
        QTest::newRow("lower case") << "eur" << false;
        QTest::newRow("mixed case") << "Eur" << false;
        QTest::newRow("two letters") << "EU" << false;
        QTest::newRow("four letters") << "EURO" << false;
        QTest::newRow("digit among letters") << "E1R" << false;
        QTest::newRow("number") << "123" << false;
        // É is an upper-case letter in Unicode, so a general test for capitals would let it
        // through; only ASCII is allowed.
        QTest::newRow("accented capital") << "ÉUR" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("null") << QString() << false;
    }
    void recognisesCodes()
    {
        QFETCH(QString, value);
        QFETCH(bool, expected);
        QCOMPARE(Currency::isCode(value), expected);
    }

    void readsCodes_data()
    {
        // The column type is the optional itself, so each cell has to spell out
        // std::optional<QString>; a bare string would not match the column.
        QTest::addColumn<std::optional<QString>>("code");
        QTest::addColumn<QString>("expectedCode");
        QTest::addColumn<QString>("expectedName");
        QTest::newRow("table entry") << std::optional<QString>("EUR") << "EUR"
                                     << "Euro";
        QTest::newRow("non-ASCII name") << std::optional<QString>("STN") << "STN"
                                        << "São Tomé & Príncipe Dobra";
        // A well-formed code that is not listed is kept and serves as its own name. It is not
        // replaced by the fallback.
        QTest::newRow("well-formed code outside the table")
            << std::optional<QString>("XYZ") << "XYZ"
            << "XYZ";
        QTest::newRow("absent") << std::optional<QString>() << "USD"
                                << "US Dollar";
        // The code is not raised to capitals first, so eur is malformed and becomes USD, not EUR.
        QTest::newRow("lower case") << std::optional<QString>("eur") << "USD"
                                    << "US Dollar";
        QTest::newRow("four letters") << std::optional<QString>("EURO") << "USD"
                                      << "US Dollar";
    }
    void readsCodes()
    {
        QFETCH(std::optional<QString>, code);
        QFETCH(QString, expectedCode);
        QFETCH(QString, expectedName);
        const Currency currency = Currency::fromCode(code);
        QCOMPARE(currency.code, expectedCode);
        QCOMPARE(currency.name, expectedName);
    }

    void writesACodeOutsideTheTableAsItself()
    {
        // Two objects are built separately, to show that equality and hash come from the content
        // of an unlisted currency and not from a shared table entry.
        const Currency first = Currency::fromCode(QStringLiteral("XYZ"));
        const Currency second = Currency::fromCode(QStringLiteral("XYZ"));
        QCOMPARE(first.symbol(), QStringLiteral("XYZ"));
        QCOMPARE(first.decimalDigits(), 2);
        // The symbol is the code and ends in a letter, so a blank keeps it apart from the amount.
        // Without table data the decimals are taken as 2.
        QCOMPARE(first.symbolBeforeAmount(), QStringLiteral("XYZ "));
        QVERIFY(!first.isListed());
        QVERIFY(first == second);
        QCOMPARE(qHash(first), qHash(second));
        // Equal keys must also hash alike under a seed, since QHash and QSet pass one in.
        QCOMPARE(qHash(first, 7), qHash(second, 7));
    }

    void equalityAndHashFollowTheCodeOnly()
    {
        const Currency euro = Currency::fromCode(QStringLiteral("EUR"));
        // Same code under another name. It still equals the Euro, so the name must stay out of the
        // hash too.
        const Currency renamed { QStringLiteral("EUR"), QStringLiteral("Something else") };
        QVERIFY(euro == renamed);
        QVERIFY(!(euro == Currency::fromCode(QStringLiteral("USD"))));
        const QSet<Currency> set { euro, renamed, Currency::fromCode(QStringLiteral("USD")) };
        // Three entries go in, but both Euro objects count as one.
        QCOMPARE(set.size(), 2);
    }

    void findsTheCurrencyOfARegion_data()
    {
        QTest::addColumn<std::optional<QString>>("region");
        QTest::addColumn<std::optional<QString>>("expected");
        // Regions are accepted in lower case, unlike currency codes.
        QTest::newRow("lower case region")
            << std::optional<QString>("de") << std::optional<QString>("EUR");
        QTest::newRow("Bulgaria uses the Euro")
            << std::optional<QString>("BG") << std::optional<QString>("EUR");
        QTest::newRow("Panama uses the dollar")
            << std::optional<QString>("PA") << std::optional<QString>("USD");
        QTest::newRow("second region of a list")
            << std::optional<QString>("SX") << std::optional<QString>("XCG");
        QTest::newRow("last region of the table")
            << std::optional<QString>("SH") << std::optional<QString>("SHP");
        // There is no fallback here: a region without an entry gives an empty optional, not US
        // dollars.
        QTest::newRow("region without entry")
            << std::optional<QString>("AQ") << std::optional<QString>();
        QTest::newRow("not a region") << std::optional<QString>("DEU") << std::optional<QString>();
        QTest::newRow("absent") << std::optional<QString>() << std::optional<QString>();
    }
    void findsTheCurrencyOfARegion()
    {
        QFETCH(std::optional<QString>, region);
        QFETCH(std::optional<QString>, expected);
        const auto currency = Currency::ofRegion(region);
        QCOMPARE(currency.has_value(), expected.has_value());
        // Both may be empty at this point, in which case there is no code to compare.
        if (currency)
            QCOMPARE(currency->code, *expected);
    }

    void looks_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("symbolBeforeAmount");
        QTest::addColumn<int>("digits");
        // The look of a currency must tell it from others with the same sign, hence AR$ here and,
        // in later rows, CN¥ for CNY while JPY has the plain ¥.
        QTest::newRow("ARS takes the letters of its code") << "ARS"
                                                           << "AR$"
                                                           << "AR$" << 2;
        // When the code itself serves as symbol, it ends in a letter and gets a blank before the
        // amount, as in "NIO ".
        QTest::newRow("NIO leaves C$ to CAD") << "NIO"
                                              << "NIO"
                                              << "NIO " << 2;
        QTest::newRow("KPW leaves the won sign to KRW") << "KPW"
                                                        << "KPW"
                                                        << "KPW " << 0;
        QTest::newRow("TWD") << "TWD"
                             << "NT$"
                             << "NT$" << 2;
        QTest::newRow("EGP") << "EGP"
                             << "E£"
                             << "E£" << 2;
        QTest::newRow("SEK ends in a letter") << "SEK"
                                              << "kr"
                                              << "kr " << 2;
        // A full stop at the end asks for a blank just as a letter does, so that it cannot be read
        // as part of the number. A slash or a currency sign, as in S/ or €, needs none.
        QTest::newRow("PAB ends in a full stop") << "PAB"
                                                 << "B/."
                                                 << "B/. " << 2;
        QTest::newRow("EUR") << "EUR"
                             << "€"
                             << "€" << 2;
        QTest::newRow("PEN ends in a slash") << "PEN"
                                             << "S/"
                                             << "S/" << 2;
        QTest::newRow("UZS ends in a modifier letter") << "UZS"
                                                       << "soʼm"
                                                       << "soʼm " << 2;
        QTest::newRow("THB is a symbol, not a letter") << "THB"
                                                       << "฿"
                                                       << "฿" << 2;
        // The number of decimals belongs to the currency: 3 for KWD, 0 for JPY and KPW, 2 in the
        // other rows.
        QTest::newRow("KWD has three decimals") << "KWD"
                                                << "din"
                                                << "din " << 3;
        QTest::newRow("JPY has none") << "JPY"
                                      << "¥"
                                      << "¥" << 0;
        QTest::newRow("CNY") << "CNY"
                             << "CN¥"
                             << "CN¥" << 2;
    }
    void looks()
    {
        QFETCH(QString, code);
        QFETCH(QString, symbol);
        QFETCH(QString, symbolBeforeAmount);
        QFETCH(int, digits);
        const Currency currency = Currency::fromCode(code);
        QCOMPARE(currency.symbol(), symbol);
        QCOMPARE(currency.symbolBeforeAmount(), symbolBeforeAmount);
        QCOMPARE(currency.decimalDigits(), digits);
        // The look is kept per code; asking again must give the same.
        QCOMPARE(currency.symbol(), symbol);
        QCOMPARE(currency.decimalDigits(), digits);
    }

    void formatsNumbers_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("expected");
        QTest::newRow("three decimals") << "KWD" << 2.5 << "2.500";
        // Ties go away from zero. Rounding ties to the even digit would give 2 here and 0 for the
        // 0.5 in the next row.
        QTest::newRow("tie without decimals goes up") << "JPY" << 2.5 << "3";
        QTest::newRow("tie goes up from an even digit too") << "JPY" << 0.5 << "1";
        // The stored double decides, not the decimal text. 1.005 is held as slightly less than
        // 1.005 and so goes down to 1.00, while 2.345 is held as slightly more and goes up to
        // 2.35.
        QTest::newRow("1.005 lies below the tie") << "EUR" << 1.005 << "1.00";
        QTest::newRow("1.015 lies below the tie too") << "EUR" << 1.015 << "1.01";
        QTest::newRow("2.345 lies above the tie") << "EUR" << 2.345 << "2.35";
        // 0.125 is a power of two and is stored exactly, so this is a true tie: 0.13, where
        // rounding to even would give 0.12.
        QTest::newRow("exact tie at two decimals") << "EUR" << 0.125 << "0.13";
        QTest::newRow("exact tie at three decimals") << "KWD" << 0.0625 << "0.063";
        QTest::newRow("no grouping") << "EUR" << 1234.5 << "1234.50";
        QTest::newRow("yen rounds") << "JPY" << 1234.5 << "1235";
        // The sign does not change the rule. Rounding ties upwards would give -2.
        QTest::newRow("negative tie goes away from zero") << "JPY" << -2.5 << "-3";
        QTest::newRow("negative exact tie") << "EUR" << -0.125 << "-0.13";
        QTest::newRow("9.995 lies below the tie") << "EUR" << 9.995 << "9.99";
        QTest::newRow("carry through the point") << "JPY" << 9.5 << "10";
        QTest::newRow("exact tie of an odd digit") << "EUR" << 9.875 << "9.88";
        // The carry runs through every digit and makes the text longer, from three digits to four.
        QTest::newRow("carry through nines") << "JPY" << 999.5 << "1000";
        QTest::newRow("negative carry") << "JPY" << -99.5 << "-100";
        QTest::newRow("zero") << "EUR" << 0.0 << "0.00";
        // Large amounts are written out in full, without an exponent or separators.
        QTest::newRow("large whole number") << "EUR" << 1e15 << "1000000000000000.00";
        QTest::newRow("tiny value") << "EUR" << 1e-300 << "0.00";
    }
    void formatsNumbers()
    {
        QFETCH(QString, code);
        QFETCH(double, amount);
        QFETCH(QString, expected);
        QCOMPARE(Currency::fromCode(code).formatNumber(amount), expected);
    }

    void writesTheLargestDoubleInFull()
    {
        const QString text = Currency::fromCode(QStringLiteral("EUR"))
                                 .formatNumber(std::numeric_limits<double>::max());
        // The largest double, about 1.8e308, has 309 digits before the point, and the point with
        // two decimals adds 3, which makes 312 characters. Multiplying the amount by 100 in order
        // to round it would overflow to infinity, so the digits have to be obtained another way.
        QCOMPARE(text.size(), 309 + 3);
        QVERIFY(text.startsWith(QStringLiteral("17976931348623157")));
        QVERIFY(text.endsWith(QStringLiteral(".00")));
    }

    void tableHoldsEveryCurrencyOnceInCodeOrder()
    {
        const QList<Currency> &all = Currency::all();
        QCOMPARE(all.size(), 156);
        // The strict comparison of neighbours proves two things at once: the codes are sorted and
        // none occurs twice. Starting at 1 keeps i - 1 within the list.
        for (qsizetype i = 1; i < all.size(); ++i)
            QVERIFY2(all[i - 1].code < all[i].code, qPrintable(all[i].code));
        for (const Currency &currency : all) {
            QVERIFY(Currency::isCode(currency.code));
            QVERIFY(currency.isListed());
            QVERIFY(!currency.name.isEmpty());
            QVERIFY(!currency.symbol().isEmpty());
            // Looking up a code must lead back to its own entry; a fallback or an unlisted
            // currency would show another name.
            QCOMPARE(Currency::fromCode(currency.code).name, currency.name);
        }
        QCOMPARE(all.first().code, QStringLiteral("AED"));
        QCOMPARE(all.last().code, QStringLiteral("ZWG"));
    }

    void regionTableMapsEveryRegionToATableCurrency()
    {
        const QStringList regions = Currency::regions();
        // The count is fixed, so adding or removing a region means changing this number, and
        // possibly the number of used currencies below.
        QCOMPARE(regions.size(), 245);
        QSet<QString> used;
        for (const QString &region : regions) {
            QCOMPARE(region.size(), 2);
            const auto currency = Currency::ofRegion(region);
            // Tests the optional before using it and names the region on failure. Because this
            // ends the test, the insertion below can rely on a value.
            QVERIFY2(currency && currency->isListed(), qPrintable(region));
            used.insert(currency->code);
        }
        // Many regions share a currency, so the set holds fewer entries than there are regions. Of
        // the 156 currencies in the table 152 are used, which leaves the four named in the loop
        // below.
        QCOMPARE(used.size(), 152);
        // These are in the table without a region of their own. Bulgaria leads to EUR and Panama
        // to USD, for example, so BGN and PAB can be found by code only.
        for (const char *unused : { "ANG", "BGN", "PAB", "SVC" })
            QVERIFY(!used.contains(QString::fromLatin1(unused)));
    }

    void printsCodeAndName()
    {
        QCOMPARE(Currency::fromCode(QStringLiteral("EUR")).toString(),
            QStringLiteral("Currency(code: EUR, name: Euro)"));
    }
};

MOSALO_TEST(CurrencyTest)
#include "currency_test.moc"
