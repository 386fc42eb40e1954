/*
 * Checks that defaultCurrency follows the stored selection and otherwise falls back to US dollars.
 * New temporary preferences are made for each test function and data row, so no selection carries
 * over to the next. A test writes the selection first and then asks for the currency.
 */
#include "services/default_currency.h"
#include "services/mosa_shared_preferences.h"
#include "support/temp_preferences.h"
#include "support/test_registry.h"

#include <QTest>

using namespace mosalo;

class DefaultCurrencyTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::TempPreferences> preferences_;

private Q_SLOTS:
    void init() { preferences_ = std::make_unique<test::TempPreferences>(); }
    void cleanup() { preferences_.reset(); }

    // An unset, empty or lower case selection falls back to USD. XYZ is not in the table yet is
    // kept, with the code doubling as the name.
    void followsTheSelectedCurrency_data()
    {
        QTest::addColumn<std::optional<QString>>("selected");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("unset") << std::optional<QString>() << "USD"
                               << "US Dollar";
        QTest::newRow("euro") << std::optional<QString>("EUR") << "EUR"
                              << "Euro";
        QTest::newRow("lower case") << std::optional<QString>("eur") << "USD"
                                    << "US Dollar";
        QTest::newRow("empty") << std::optional<QString>("") << "USD"
                               << "US Dollar";
        QTest::newRow("code outside the table") << std::optional<QString>("XYZ") << "XYZ"
                                                << "XYZ";
    }
    void followsTheSelectedCurrency()
    {
        QFETCH(std::optional<QString>, selected);
        QFETCH(QString, code);
        QFETCH(QString, name);
        // The unset row leaves the key unwritten, which differs from the row that stores an empty
        // text.
        if (selected)
            preferences_->preferences().set(kSelectedCurrency, *selected);
        const Currency currency = defaultCurrency(preferences_->preferences());
        QCOMPARE(currency.code, code);
        QCOMPARE(currency.name, name);
    }

    void readsTheCurrentValueEachTime()
    {
        auto &prefs = preferences_->preferences();
        prefs.set(kSelectedCurrency, QStringLiteral("JPY"));
        QCOMPARE(defaultCurrency(prefs).code, QStringLiteral("JPY"));
        // Changed after a first call on the same preferences, so a remembered result would still
        // say JPY.
        prefs.set(kSelectedCurrency, QStringLiteral("GBP"));
        QCOMPARE(defaultCurrency(prefs).code, QStringLiteral("GBP"));
    }
};

MOSALO_TEST(DefaultCurrencyTest)
#include "default_currency_test.moc"
