/*
 * Runs both secret stores through writing, reading and removing, where a missing key reads as
 * nullopt. The keychain store must behave the same whether or not the machine has a keychain, so
 * the test passes either way and checks the log against what isFallingBack reports.
 */
#include "platform/auth/secret_store.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/test_registry.h"

#include <QTest>
#include <QUuid>

using namespace mosalo;

class SecretStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void memoryStoreKeepsWhatItIsGiven()
    {
        MemorySecretStore store;
        QVERIFY(!test::awaitTask(store.read(QStringLiteral("k"))));
        test::awaitTask(store.write(QStringLiteral("k"), "secret"));
        QCOMPARE(
            test::awaitTask(store.read(QStringLiteral("k"))), std::optional<QByteArray>("secret"));
        test::awaitTask(store.remove(QStringLiteral("k")));
        QVERIFY(!test::awaitTask(store.read(QStringLiteral("k"))));
    }

    // Works with a keychain and without one; without one it warns once and keeps the secret
    // in memory, never in a file.
    void keychainStoreKeepsSecretsWithOrWithoutAKeychain()
    {
        test::LogCapture log;
        // A random service name keeps the test away from real keychain entries and from other runs
        // at the same time.
        const QString service = "MosaloTest-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
        KeychainSecretStore store(service);
        const QString key = QStringLiteral("auth-session");
        test::awaitTask(store.write(key, "refresh-123"));
        QCOMPARE(test::awaitTask(store.read(key)), std::optional<QByteArray>("refresh-123"));
        // Writing to an existing key must replace its value.
        test::awaitTask(store.write(key, "refresh-456"));
        QCOMPARE(test::awaitTask(store.read(key)), std::optional<QByteArray>("refresh-456"));
        test::awaitTask(store.remove(key));
        QVERIFY(!test::awaitTask(store.read(key)));
        const int warnings = log.count(test::LogCapture::Level::warning,
            QStringLiteral("The system keychain is not available"));
        // Six store operations have run by now, yet a missing keychain may be reported only once.
        QCOMPARE(warnings, store.isFallingBack() ? 1 : 0);
        // Both secrets begin with "refresh-", so one search covers the two.
        QVERIFY(!log.allLines().join('\n').contains(QStringLiteral("refresh-")));
    }
};

MOSALO_TEST(SecretStoreTest)
#include "secret_store_test.moc"
