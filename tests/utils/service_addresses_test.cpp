/*
 * Checks how serviceAddressFromEnvironment chooses between the address in an environment variable
 * and a built-in one. A table row supplies the variable's value, the function is called under a
 * log capture, and both the returned address and the number of warnings are compared.
 */
#include "support/log_capture.h"
#include "support/test_registry.h"
#include "utils/service_addresses.h"

#include <QTest>

using namespace mosalo;
using test::LogCapture;

namespace {
constexpr const char *kVariable = "MOSALO_TEST_SERVICE_ADDRESS";
constexpr const char *kBuiltIn = "http://127.0.0.1:8787/sync";
} // namespace

class ServiceAddressesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest runs this after each data row, passed or failed, so a value put by one row cannot
    // reach the next.
    void cleanup() { qunsetenv(kVariable); }

    // A null value leaves the variable unset.
    void takesTheEnvironmentsAddressOnlyWhenItIsAnHttpAddress_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("warns");
        QTest::newRow("unset") << QByteArray() << QString(kBuiltIn) << false;
        QTest::newRow("empty") << QByteArray("") << QString(kBuiltIn) << false;
        QTest::newRow("another port") << QByteArray("http://127.0.0.1:9911/sync")
                                      << QStringLiteral("http://127.0.0.1:9911/sync") << false;
        // An accepted address comes back exactly as written, with its trailing slash kept.
        QTest::newRow("https with a path and a trailing slash")
            << QByteArray("https://auth.example.test/v1/")
            << QStringLiteral("https://auth.example.test/v1/") << false;
        // From here on the variable holds something unusable, so the built-in address must come
        // back with one warning, unlike the silent fallback for an unset variable.
        QTest::newRow("no scheme") << QByteArray("127.0.0.1:9911") << QString(kBuiltIn) << true;
        QTest::newRow("another scheme")
            << QByteArray("ftp://127.0.0.1/sync") << QString(kBuiltIn) << true;
        QTest::newRow("no host") << QByteArray("http:///sync") << QString(kBuiltIn) << true;
        QTest::newRow("not an address")
            << QByteArray("http://exa mple:port") << QString(kBuiltIn) << true;
    }

    void takesTheEnvironmentsAddressOnlyWhenItIsAnHttpAddress()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        QFETCH(bool, warns);
        if (!value.isNull())
            qputenv(kVariable, value);
        // The capture has to exist before the call, or the warning would be logged unseen.
        LogCapture log;
        QCOMPARE(serviceAddressFromEnvironment(kVariable, kBuiltIn), expected);
        QCOMPARE(log.count(LogCapture::Level::warning, QString(kVariable)), warns ? 1 : 0);
    }
};

MOSALO_TEST(ServiceAddressesTest)
#include "service_addresses_test.moc"
