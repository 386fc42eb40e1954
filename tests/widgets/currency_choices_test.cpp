/*
 * Checks how CurrencyChoices::build splits the currency table into a short common group and the
 * remaining rest. Each test passes a default currency, a search text, an optional selected
 * currency and a list of suggestions, then compares the codes of both groups. The groups share no
 * currency, and first() gives the top match across them, or nothing when both are empty.
 */
#include "support/test_registry.h"
#include "widgets/currency_choices.h"

#include <QTest>

using namespace mosalo;

namespace {
QStringList codes(const QList<Currency> &currencies)
{
    QStringList out;
    for (const Currency &c : currencies)
        out << c.code;
    return out;
}
Currency eur()
{
    return Currency::fromCode(QStringLiteral("EUR"));
}
} // namespace

class CurrencyChoicesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void putsTheLikelyCurrenciesFirst()
    {
        const auto choices = CurrencyChoices::build(eur(), QString(), eur(), {});
        QCOMPARE(codes(choices.common), (QStringList { "EUR", "USD", "GBP", "CAD", "AUD" }));
        // The five common currencies are left out of the rest: 151 here plus 5 makes a table of
        // 156.
        QCOMPARE(choices.all.size(), Currency::all().size() - 5);
        QCOMPARE(choices.all.size(), 151);
        // Removing the common codes from the full table keeps the order of what remains, so this
        // comparison also checks the order.
        QStringList rest = codes(Currency::all());
        for (const QString &code : codes(choices.common))
            rest.removeOne(code);
        QCOMPARE(codes(choices.all), rest); // table order
        QCOMPARE(choices.first(), eur());
    }

    void suggestedCurrenciesFollowTheDefaultWithoutRepeats()
    {
        const QList<Currency> suggested { Currency::fromCode(QStringLiteral("JPY")),
            eur(),
            Currency::fromCode(QStringLiteral("USD")) };
        // The default CHF leads, then come JPY, EUR and USD as suggested. Of the usual EUR, USD,
        // GBP, CAD and AUD only the last three are still new.
        const auto choices = CurrencyChoices::build(
            Currency::fromCode(QStringLiteral("CHF")), QString(), std::nullopt, suggested);
        QCOMPARE(codes(choices.common),
            (QStringList { "CHF", "JPY", "EUR", "USD", "GBP", "CAD", "AUD" }));
        QVERIFY(!codes(choices.all).contains(QStringLiteral("JPY")));
    }

    void selectedCurrencyOutsideTheTableEndsTheCommonGroup()
    {
        const Currency unknown = Currency::fromCode(QStringLiteral("XYZ"));
        QVERIFY(!unknown.isListed());
        const auto choices = CurrencyChoices::build(eur(), QString(), unknown, {});
        QCOMPARE(choices.common.last(), unknown);
        // A selected currency that is in the table is not added to the common group, as it can be
        // found in the rest.
        const auto listed = CurrencyChoices::build(eur(), QString(), Currency::fromCode("JPY"), {});
        QVERIFY(!listed.common.contains(Currency::fromCode("JPY")));
    }

    void searchesCodesNamesAndExactSymbols()
    {
        // The spaces and the capital letter show that the search text is trimmed and compared
        // without regard to case.
        const auto dollars = CurrencyChoices::build(eur(), QStringLiteral("  Dollar "), eur(), {});
        QCOMPARE(codes(dollars.common), (QStringList { "USD", "CAD", "AUD" }));
        QVERIFY(dollars.all.size() > 5);
        for (const Currency &c : dollars.all)
            QVERIFY(c.name.toLower().contains(QStringLiteral("dollar")));

        // CAD and AUD matched the word "dollar" but drop out here, because a symbol has to match
        // as a whole.
        const auto symbol = CurrencyChoices::build(eur(), QStringLiteral("$"), eur(), {});
        QCOMPARE(codes(symbol.common), QStringList { "USD" });
        for (const Currency &c : symbol.all)
            QCOMPARE(c.symbol(), QStringLiteral("$"));

        const auto byCode = CurrencyChoices::build(eur(), QStringLiteral("gb"), eur(), {});
        QCOMPARE(codes(byCode.common), QStringList { "GBP" });
    }

    void nothingMatchesGivesNoFirst()
    {
        const auto none = CurrencyChoices::build(eur(), QStringLiteral("zzzz"), eur(), {});
        QVERIFY(none.isEmpty());
        QCOMPARE(none.first(), std::nullopt);
        // With no match in the common group, first() falls through to the rest.
        const auto onlyAll = CurrencyChoices::build(eur(), QStringLiteral("yen"), eur(), {});
        QVERIFY(onlyAll.common.isEmpty());
        QCOMPARE(onlyAll.first(), onlyAll.all.first());
    }
};

MOSALO_TEST(CurrencyChoicesTest)
#include "currency_choices_test.moc"
