/*
 * Each test starts its own dev server in a temporary folder, points one of the application's
 * clients at it over HTTP, and compares what the client ends up with to the flag list or defaults
 * that the application declares. Both tests wait on the event loop for the client to finish.
 */
#include "blocs/remote_configuration_cubit.h"
#include "dev_server.h"
#include "services/feature_flags.h"
#include "services/remote_config_client.h"
#include "support/await_task.h"
#include "support/temp_preferences.h"
#include "support/test_registry.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace mosalo;

// The application's flag and configuration clients against the stand-in's documents.
class FlagsAndConfigRoutesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void servesEveryFeatureFlagOn()
    {
        QTemporaryDir dir;
        devserver::DevServer server(dir.filePath("data"));
        QVERIFY(server.listen() != 0);
        QNetworkAccessManager network;
        test::TempPreferences preferences;
        // Declared after the server, the network manager and the preferences, so it is destroyed
        // before what it was given.
        auto flags = FeatureFlags::start(preferences.preferences(),
            false,
            "alice",
            { &network,
                server.baseUrl() + "/flags",
                "sdk-mosalo-local",
                dir.filePath("cache"),
                "1.0.0",
                "1",
                "linux" });
        QSignalSpy changed(flags.get(), &FeatureFlags::changed);
        // Runs the event loop until the flags arrive; a timeout fails the test.
        QVERIFY(changed.wait());
        // Adding or removing a flag changes this count, so the number has to move with the list.
        QCOMPARE(FeatureFlags::allFlags().size(), 12);
        for (const QString &flag : FeatureFlags::allFlags())
            QVERIFY2(flags->isOn(flag), qPrintable(flag));
    }

    void servesTheConfigurationDefaults()
    {
        QTemporaryDir dir;
        devserver::DevServer server(dir.filePath("data"));
        QVERIFY(server.listen() != 0);
        QNetworkAccessManager network;
        test::TempPreferences preferences;
        RemoteConfigClient client(
            &network, server.baseUrl() + "/remote-config", &preferences.preferences());
        QVERIFY(test::awaitTask(client.fetchAndActivate()));
        QCOMPARE(client.activeValues(), RemoteAppConfigurationData::defaults());
    }
};

MOSALO_TEST(FlagsAndConfigRoutesTest)
#include "flags_and_config_routes_test.moc"
