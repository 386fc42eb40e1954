/*
 * Checks which currency a kit resolves to and in what order the currencies of many kits are
 * listed. Kits are built in memory with only their currency set. The fallback comes from
 * preferences created anew around each test, so a selection made in one test cannot reach the
 * next.
 */
#include "models/project.h"
#include "services/default_currency.h"
#include "services/kit_currencies.h"
#include "services/mosa_shared_preferences.h"
#include "support/temp_preferences.h"
#include "support/test_registry.h"

#include <QTest>

using namespace mosalo;

namespace {
Project kitIn(std::optional<QString> currency)
{
    Project kit = Project::createEmptyProject(ProjectStatusTypes::started);
    kit.edit().currency = std::move(currency);
    return kit;
}

// Reduces the result to its codes, so a single comparison covers both membership and order.
QStringList codesOf(const QList<Currency> &currencies)
{
    QStringList codes;
    for (const Currency &currency : currencies)
        codes << currency.code;
    return codes;
}
} // namespace

class KitCurrenciesTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::TempPreferences> preferences_;

private Q_SLOTS:
    void init() { preferences_ = std::make_unique<test::TempPreferences>(); }
    void cleanup() { preferences_.reset(); }

    void kitCurrencyWinsOverTheDefault()
    {
        auto &preferences = preferences_->preferences();
        // With GBP selected, the EUR kit must keep its own currency, and only the kit without one
        // may fall back.
        preferences.set(kSelectedCurrency, "GBP");
        QCOMPARE(currencyOf(kitIn("EUR"), preferences).name, QStringLiteral("Euro"));
        QCOMPARE(currencyOf(kitIn(std::nullopt), preferences).code, QStringLiteral("GBP"));
    }

    void kitWithoutCurrencyUsesTheUsDollarWhileNothingIsSelected()
    {
        QCOMPARE(currencyOf(kitIn(std::nullopt), preferences_->preferences()).code,
            QStringLiteral("USD"));
    }

    void listsCurrenciesByUse_data()
    {
        QTest::addColumn<QList<std::optional<QString>>>("kits");
        QTest::addColumn<QStringList>("expected");
        using Codes = QList<std::optional<QString>>;
        QTest::newRow("most used first, kits without currency ignored")
            << Codes { "EUR", "USD", "EUR", std::nullopt } << QStringList { "EUR", "USD" };
        // One use each, and GBP comes first in the input, so only a tie-break by code puts CAD
        // ahead.
        QTest::newRow("equal counts in code order")
            << Codes { "GBP", "CAD" } << QStringList { "CAD", "GBP" };
        // An unknown code is kept and counted like the others: XYZ with two uses precedes EUR with
        // one.
        QTest::newRow("code outside the table")
            << Codes { "XYZ", "XYZ", "EUR" } << QStringList { "XYZ", "EUR" };
        QTest::newRow("no kits") << Codes {} << QStringList {};
        QTest::newRow("no kit names a currency")
            << Codes { std::nullopt, std::nullopt } << QStringList {};
    }
    void listsCurrenciesByUse()
    {
        QFETCH(QList<std::optional<QString>>, kits);
        QFETCH(QStringList, expected);
        QList<Project> projects;
        for (const auto &code : kits)
            projects << kitIn(code);
        QCOMPARE(codesOf(currenciesUsedOn(projects)), expected);
    }
};

MOSALO_TEST(KitCurrenciesTest)
#include "kit_currencies_test.moc"
