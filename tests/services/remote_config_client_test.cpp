/*
 * Runs RemoteConfigClient against a small HTTP server on the loopback interface and checks which
 * values it serves before, between and after fetches. init builds fresh preferences, a manual
 * clock and the server; makeClient joins them to a new client, and a test sets status_,
 * contentType_ and body_ to choose the next answer. Clients made in one test share the same
 * preferences, so a second makeClient stands for a restart of the app. clock_ steps through the
 * fetch interval, while requests_ shows whether a call reached the server or was answered from
 * stored values.
 */
#include "blocs/remote_configuration_cubit.h"
#include "services/remote_config_client.h"
#include "support/await_task.h"
#include "support/temp_preferences.h"
#include "support/test_registry.h"
#include "utils/clock.h"
#include "utils/locator.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTest>

#include <memory>

using namespace mosalo;
using test::awaitTask;
using Status = QHttpServerResponder::StatusCode;

namespace {
// Entry values are JSON strings even for flags, so getBool has to read the text "true". A bare
// number in that place is one of the rejected answers below.
const QByteArray kNewVersions
    = R"({"entries":{"version_nudge_update":"2.0.0","version_force_update":"1.5.0",
          "photos_on_hetzner":"true"},"state":"UPDATE"})";
} // namespace

// The remote configuration client against a configuration served on a loopback port.
class RemoteConfigClientTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        preferences_ = std::make_unique<test::TempPreferences>();
        clock_ = std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC));
        setAppClock(clock_);
        server_ = std::make_unique<QHttpServer>();
        requests_ = 0;
        status_ = Status::Ok;
        contentType_ = "application/json";
        body_ = kNewVersions;
        // The handler reads the members at each request, so a test can change the answer between
        // two fetches of the same client.
        server_->route("/remote-config", [this] {
            ++requests_;
            return QHttpServerResponse(contentType_, body_, status_);
        });
        // Without a port argument the system picks a free port, and listen returns 0 on failure.
        // makeClient puts this port in its URL, so it can only be used after this step.
        port_ = server_->listen(QHostAddress::LocalHost);
        QVERIFY(port_ != 0);
    }

    void cleanup()
    {
        setAppClock(nullptr);
        server_.reset();
        preferences_.reset();
    }

    void servesDefaultsBeforeTheFetch()
    {
        auto client = makeClient();
        QCOMPARE(client->getString("version_nudge_update"), QStringLiteral("1.0.0"));
        // An empty default and an unknown key both read as an empty string, so a caller cannot
        // tell them apart.
        QCOMPARE(client->getString("promotions_repo"), QString());
        QCOMPARE(client->getBool("photos_on_hetzner"), false);
        QCOMPARE(client->getString("unknown_key"), QString());
        QCOMPARE(requests_, 0);
    }

    void fetchedValuesTakeEffectOnActivation()
    {
        auto client = makeClient();
        // fetch only holds the answer ready; getString keeps returning the default until activate
        // puts the new values in force and reports that something changed.
        awaitTask(client->fetch());
        QCOMPARE(client->getString("version_nudge_update"), QStringLiteral("1.0.0"));
        QVERIFY(client->activate());
        QCOMPARE(client->getString("version_nudge_update"), QStringLiteral("2.0.0"));
        QCOMPARE(client->getString("version_force_update"), QStringLiteral("1.5.0"));
        QCOMPARE(client->getBool("photos_on_hetzner"), true);
        QCOMPARE(client->getString("current_promotion"), QString()); // default
        QVERIFY(!client->activate()); // nothing new
    }

    void minimumIntervalServesTheLastValues()
    {
        auto client = makeClient();
        QVERIFY(awaitTask(client->fetchAndActivate()));
        QCOMPARE(requests_, 1);

        body_ = R"({"entries":{"version_nudge_update":"3.0.0"},"state":"UPDATE"})";
        // After 59 minutes the interval still holds: the call returns false, the server sees no
        // request and version 3.0.0 stays unseen.
        clock_->advanceMs(59 * 60 * 1000);
        QVERIFY(!awaitTask(client->fetchAndActivate()));
        QCOMPARE(requests_, 1);
        QCOMPARE(client->getString("version_nudge_update"), QStringLiteral("2.0.0"));

        // This makes exactly 60 minutes since the first fetch, which is already enough for a new
        // request.
        clock_->advanceMs(60 * 1000);
        QVERIFY(awaitTask(client->fetchAndActivate()));
        QCOMPARE(requests_, 2);
        QCOMPARE(client->getString("version_nudge_update"), QStringLiteral("3.0.0"));
    }

    void intervalCountsAcrossStarts()
    {
        // The temporary client is gone after this statement, so only the shared preferences can
        // tell the next client when the last fetch took place.
        QVERIFY(awaitTask(makeClient()->fetchAndActivate()));
        clock_->advanceMs(10 * 60 * 1000);
        auto next = makeClient();
        QVERIFY(!awaitTask(next->fetchAndActivate()));
        QCOMPARE(requests_, 1);
    }

    void clockSetBackFetchesAgain()
    {
        QVERIFY(awaitTask(makeClient()->fetchAndActivate()));
        // The stored fetch time now lies 24 hours in the future. Waiting for one hour to pass
        // after it would block fetching for 25 hours, so the client must ask again at once.
        clock_->advanceMs(-24 * 3600 * 1000);
        awaitTask(makeClient()->fetch());
        QCOMPARE(requests_, 2);
    }

    void activatedValuesServeTheNextStart()
    {
        QVERIFY(awaitTask(makeClient()->fetchAndActivate()));
        status_ = Status::ServiceUnavailable;
        // Two hours exceed the interval, so the fetch really meets the 503 answer. Within the
        // interval it would be served from stored values and throw nothing.
        clock_->advanceMs(2 * 3600 * 1000);
        auto next = makeClient();
        QCOMPARE(next->getString("version_nudge_update"), QStringLiteral("2.0.0"));
        QVERIFY_THROWS_EXCEPTION(RemoteConfigFetchError, awaitTask(next->fetchAndActivate()));
        QCOMPARE(next->getString("version_nudge_update"), QStringLiteral("2.0.0"));
    }

    void timeOutFailsTheFetch()
    {
        QTcpServer silent;
        // Connections are accepted and kept open but never answered, so nothing but the client's
        // own time-out ends the wait.
        connect(&silent, &QTcpServer::newConnection, this, [&] {
            silent.nextPendingConnection()->setParent(&silent);
        });
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        RemoteConfigClient client(&network_,
            QStringLiteral("http://127.0.0.1:%1/remote-config").arg(silent.serverPort()),
            &preferences_->preferences());
        client.setDefaults(RemoteAppConfigurationData::defaults());
        client.setConfigSettings({ 200, 3'600'000 });
        QElapsedTimer timer;
        timer.start();
        QVERIFY_THROWS_EXCEPTION(RemoteConfigFetchError, awaitTask(client.fetchAndActivate()));
        // The time-out is 200 ms; the wide limit leaves room for a slow machine. QElapsedTimer
        // measures real time, independent of clock_.
        QVERIFY(timer.elapsed() < 5000);
        QCOMPARE(client.getString("version_nudge_update"), QStringLiteral("1.0.0"));
    }

    void badAnswersFailAndKeepTheValues_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        const QByteArray json = "application/json";
        QTest::newRow("server error") << 500 << json << kNewVersions;
        QTest::newRow("wrong content type") << 200 << QByteArray("text/html") << kNewVersions;
        // The first 50 bytes hold the complete version_nudge_update entry and stop inside the next
        // key, after "versio. The readable part must not be used either.
        QTest::newRow("truncated") << 200 << json << kNewVersions.left(50);
        QTest::newRow("entry not a text")
            << 200 << json
            << QByteArray(R"({"entries":{"version_nudge_update":2},"state":"UPDATE"})");
        QTest::newRow("entries missing") << 200 << json << QByteArray(R"({"state":"UPDATE"})");
        QTest::newRow("unknown state")
            << 200 << json << QByteArray(R"({"entries":{},"state":"INSTANCE_STATE_UNSPECIFIED"})");
        QTest::newRow("not an object") << 200 << json << QByteArray("[]");
    }

    void badAnswersFailAndKeepTheValues()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        status_ = Status(status);
        contentType_ = contentType;
        body_ = body;
        auto client = makeClient();
        QVERIFY_THROWS_EXCEPTION(RemoteConfigFetchError, awaitTask(client->fetchAndActivate()));
        QCOMPARE(client->getString("version_nudge_update"), QStringLiteral("1.0.0"));
        // A failed fetch does not count for the interval.
        status_ = Status::Ok;
        contentType_ = "application/json";
        body_ = kNewVersions;
        // The clock has not moved since the failure, so this request is sent only because the
        // failed one left the interval unstarted.
        QVERIFY(awaitTask(client->fetchAndActivate()));
        QCOMPARE(requests_, 2);
    }

    void serviceStatesOtherThanUpdate()
    {
        auto client = makeClient();
        QVERIFY(awaitTask(client->fetchAndActivate()));

        body_ = R"({"state":"NO_CHANGE"})";
        clock_->advanceMs(2 * 3600 * 1000);
        QVERIFY(!awaitTask(client->fetchAndActivate()));
        QCOMPARE(client->getString("version_nudge_update"), QStringLiteral("2.0.0"));

        // Unlike NO_CHANGE, which keeps the active values and returns false, this state drops
        // them. The default 1.0.0 returns, and that counts as a change.
        body_ = R"({"state":"EMPTY_CONFIG"})";
        clock_->advanceMs(2 * 3600 * 1000);
        QVERIFY(awaitTask(client->fetchAndActivate()));
        QCOMPARE(client->getString("version_nudge_update"), QStringLiteral("1.0.0"));
    }

private:
    // The client gets plain pointers to network_ and the preferences, so it must be destroyed
    // before cleanup resets them. The tests keep it local for that reason.
    std::unique_ptr<RemoteConfigClient> makeClient()
    {
        auto client = std::make_unique<RemoteConfigClient>(&network_,
            QStringLiteral("http://127.0.0.1:%1/remote-config").arg(port_),
            &preferences_->preferences());
        client->setDefaults(RemoteAppConfigurationData::defaults());
        return client;
    }

    QNetworkAccessManager network_;
    std::unique_ptr<test::TempPreferences> preferences_;
    std::shared_ptr<ManualClock> clock_;
    std::unique_ptr<QHttpServer> server_;
    quint16 port_ = 0;
    // Counted in the route handler, so it includes requests that are answered with an error.
    int requests_ = 0;
    Status status_ = Status::Ok;
    QByteArray contentType_;
    QByteArray body_;
};

// The moc include below has to stay in this source file, because the Q_OBJECT class is declared
// here and not in a header.
MOSALO_TEST(RemoteConfigClientTest)
#include "remote_config_client_test.moc"
