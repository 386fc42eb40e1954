/*
 * Tests how AnalyticsCollectorClient queues events, groups them into sessions and posts them as
 * JSON batches. For each test, init() installs a clock that moves only by hand and starts a server
 * that records requests; make() then builds a collector with fixed sources. A test tracks events,
 * moves the clock if needed, awaits flush() and compares the queue with the recorded requests.
 * token_ and osVersion_ are copied inside make(), so a test has to change them before calling it.
 * Later tests swap in the development server, stored preferences or the default sources.
 */
#include "build_settings.h"
#include "dev_server.h"
#include "services/analytics_collector.h"
#include "services/mosa_shared_preferences.h"
#include "support/await_task.h"
#include "support/fake_auth_client.h"
#include "support/recording_http_server.h"
#include "support/temp_preferences.h"
#include "support/test_registry.h"
#include "utils/clock.h"
#include "utils/locator.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace mosalo;

namespace {
// Lists the keys in the order the object yields them. The expected lists are not alphabetical, so
// these checks also require Json to keep insertion order.
QStringList keysOf(const Json &object)
{
    QStringList keys;
    for (const auto &[key, value] : object.items())
        keys << QString::fromStdString(key);
    return keys;
}

QString nameOf(const Json &record)
{
    return QString::fromStdString(record["name"].get<std::string>());
}

// Works on queued records only: a sent event no longer has _sessionId, because the batch carries
// the session once for all its events.
QString sessionOf(const Json &record)
{
    return QString::fromStdString(record["_sessionId"].get<std::string>());
}

Json bodyOf(const test::RecordingHttpServer::Request &request)
{
    return Json::parse(request.body.toStdString());
}
} // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around each one and around
// each data row, so no queue, clock or recorded request passes from one test to the next.
class AnalyticsCollectorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Kept in a member as well as installed for the application, so that a test can advance
        // the time the collector sees.
        clock_ = std::make_shared<ManualClock>(QDateTime(QDate(2026, 5, 4), QTime(8, 0), Qt::UTC));
        setAppClock(clock_);
        server_ = std::make_unique<test::RecordingHttpServer>(QStringLiteral("/api/events"));
        QVERIFY(server_->isListening());
        token_ = QStringLiteral("token-1");
        osVersion_ = QStringLiteral("6.1.0");
    }
    void cleanup()
    {
        // The test's collector is a local and is already gone here, so the server can be closed.
        // Then the manual clock is taken out, so that it does not stay installed for the next test
        // class.
        server_.reset();
        setAppClock(nullptr);
    }

    void theFirstEventOpensTheSessionMadeAtConstruction()
    {
        auto collector = make(server_->baseUrl());
        // Read before anything is tracked: the id must exist from construction, and the first
        // event must use it instead of making another.
        const QString session = collector->sessionId();
        QVERIFY(QRegularExpression("^s-[0-9a-f]{32}$").match(session).hasMatch());
        collector->track(QStringLiteral("switch_tab"), Json { { "tabId", "Stats" } });
        const auto &queued = collector->queued();
        // One track() call leaves two records, because the first event of a session is preceded by
        // a session_start.
        QCOMPARE(queued.size(), size_t(2));
        QCOMPARE(nameOf(queued[0]), QStringLiteral("session_start"));
        QCOMPARE(nameOf(queued[1]), QStringLiteral("switch_tab"));
        QCOMPARE(sessionOf(queued[0]), session);
        QCOMPARE(sessionOf(queued[1]), session);
        QCOMPARE(keysOf(queued[1]),
            (QStringList { "name", "time", "path", "properties", "insertId", "_sessionId" }));
        QCOMPARE(queued[1]["time"].get<qint64>(), clock_->nowMs());
        QCOMPARE(queued[1]["path"].get<std::string>(), "");
        QCOMPARE(queued[0]["properties"].dump(), "{}");
        QVERIFY(QRegularExpression("^[0-9a-f]{32}$")
                    .match(QString::fromStdString(queued[1]["insertId"].get<std::string>()))
                    .hasMatch());
        QVERIFY(queued[0]["insertId"] != queued[1]["insertId"]);
        // An event with an empty name is ignored, so the count stays at two.
        collector->track(QString());
        QCOMPARE(collector->queued().size(), size_t(2));
    }

    // The rows sit on both sides of the limit: 29:59 is 1,799,000 ms and keeps the session, while
    // exactly 30:00, or 1,800,000 ms, already starts a new one.
    void aPauseOfThirtyMinutesStartsANewSession_data()
    {
        QTest::addColumn<qint64>("pauseMs");
        QTest::addColumn<bool>("newSession");
        QTest::newRow("29:59 later") << qint64(29 * 60 + 59) * 1000 << false;
        QTest::newRow("30:00 later") << qint64(30 * 60) * 1000 << true;
        QTest::newRow("two hours later") << qint64(2 * 3600) * 1000 << true;
    }
    void aPauseOfThirtyMinutesStartsANewSession()
    {
        QFETCH(qint64, pauseMs);
        QFETCH(bool, newSession);
        auto collector = make(server_->baseUrl());
        collector->track(QStringLiteral("a"));
        const QString first = collector->sessionId();
        clock_->advanceMs(pauseMs);
        collector->track(QStringLiteral("b"));
        const auto &queued = collector->queued();
        // With a new session the queue is session_start, a, session_start, b; otherwise it is
        // session_start, a, b.
        QCOMPARE(queued.size(), size_t(newSession ? 4 : 3));
        QCOMPARE(nameOf(queued.back()), QStringLiteral("b"));
        if (newSession) {
            QCOMPARE(nameOf(queued[2]), QStringLiteral("session_start"));
            QVERIFY(sessionOf(queued[2]) != first);
            // The marker and the event that caused it must share the new id, or the event would be
            // counted in the old session.
            QCOMPARE(sessionOf(queued[3]), sessionOf(queued[2]));
            QVERIFY(sessionOf(queued[2]).startsWith("s-"));
        } else {
            QCOMPARE(sessionOf(queued[2]), first);
        }
    }

    void thirtyEventsGoAsTwentyFiveAndFive()
    {
        auto collector = make(server_->baseUrl());
        collector->start();
        // Sends the session_start queued by start() as a request of its own. Without this, the 30
        // events would make 31 records and split into 25 and 6.
        test::awaitTask(collector->flush());
        QCOMPARE(server_->requests.size(), 1);
        for (int i = 0; i < 30; ++i)
            collector->track(QStringLiteral("e%1").arg(i));
        // The 25th record sent a batch at once; the rest follows in the same drain or with the
        // next trigger, depending on when the first answer arrives.
        QTRY_VERIFY(server_->requests.size() >= 2);
        test::awaitTask(collector->flush());
        QCOMPARE(server_->requests.size(), 3);
        const Json second = bodyOf(server_->requests[1]);
        const Json third = bodyOf(server_->requests[2]);
        QCOMPARE(second["events"].size(), size_t(25));
        QCOMPARE(third["events"].size(), size_t(5));
        // The batches keep the tracking order: e0 to e24 in the first, e25 to e29 in the second,
        // so index 4 of the last one is e29.
        QCOMPARE(second["events"][0]["name"].get<std::string>(), "e0");
        QCOMPARE(third["events"][4]["name"].get<std::string>(), "e29");
        QVERIFY(collector->queued().empty());
    }

    void eachBatchHoldsOneSession()
    {
        auto collector = make(server_->baseUrl());
        for (int i = 0; i < 3; ++i)
            collector->track(QStringLiteral("a%1").arg(i));
        // 31 minutes is past the half-hour limit, so the next event opens a second session while
        // the first one's records are still queued.
        clock_->advanceMs(31 * 60 * 1000);
        for (int i = 0; i < 2; ++i)
            collector->track(QStringLiteral("b%1").arg(i));
        test::awaitTask(collector->flush());
        // One flush() sends both batches. All seven records would fit into one batch of 25, so it
        // is the change of session that splits them.
        QCOMPARE(server_->requests.size(), 2);
        const Json first = bodyOf(server_->requests[0]);
        const Json second = bodyOf(server_->requests[1]);
        // Session_start plus a0 to a2 makes four, and session_start plus b0 and b1 makes three.
        // The tracked events therefore begin at index 1.
        QCOMPARE(first["events"].size(), size_t(4));
        QCOMPARE(second["events"].size(), size_t(3));
        QCOMPARE(first["events"][1]["name"].get<std::string>(), "a0");
        QCOMPARE(second["events"][1]["name"].get<std::string>(), "b0");
        QVERIFY(first["sessionId"] != second["sessionId"]);
    }

    void aServerErrorKeepsTheBatchForTheNextTrigger()
    {
        auto collector = make(server_->baseUrl());
        server_->status = 503;
        collector->track(QStringLiteral("a"));
        collector->track(QStringLiteral("b"));
        test::awaitTask(collector->flush());
        // A failed send ends the flush: there is one request, not a loop of retries, and all three
        // records stay queued in their order.
        QCOMPARE(server_->requests.size(), 1);
        QCOMPARE(collector->queued().size(), size_t(3));
        QCOMPARE(nameOf(collector->queued()[1]), QStringLiteral("a"));

        server_->status = 200;
        collector->track(QStringLiteral("c"));
        test::awaitTask(collector->flush());
        QCOMPARE(server_->requests.size(), 2);
        const Json retried = bodyOf(server_->requests[1]);
        // The retry holds the three kept records and then c, in one batch.
        QCOMPARE(retried["events"].size(), size_t(4));
        // A record keeps its insertId when it is sent again, which lets a receiver recognise one
        // it has already stored.
        QVERIFY(retried["events"][0]["insertId"]
            == bodyOf(server_->requests[0])["events"][0]["insertId"]);
        QCOMPARE(retried["events"][3]["name"].get<std::string>(), "c");
        QVERIFY(collector->queued().empty());
    }

    // A 400 answer differs from the 503 above: the same batch would be refused again, so it is
    // discarded. The second flush() finds an empty queue and sends nothing, which keeps the
    // request count at one.
    void aRejectedBatchIsDropped()
    {
        auto collector = make(server_->baseUrl());
        server_->status = 400;
        collector->track(QStringLiteral("a"));
        test::awaitTask(collector->flush());
        QVERIFY(collector->queued().empty());
        test::awaitTask(collector->flush());
        QCOMPARE(server_->requests.size(), 1);
    }

    void keepsTheNewest500EventsWhileOffline()
    {
        // Nothing is expected to listen on port 1 of the local machine, so every send fails as it
        // would without a network.
        auto collector = make(QStringLiteral("http://127.0.0.1:1/api/events"));
        for (int i = 0; i < 600; ++i)
            collector->track(QStringLiteral("e%1").arg(i));
        test::awaitTask(collector->flush());
        test::awaitTask(collector->flush());
        const auto &queued = collector->queued();
        // 600 events and their session_start make 601 records. The oldest 101 are dropped,
        // session_start and e0 to e99, which leaves e100 at the front. The failed flushes must
        // neither lose nor repeat any of the rest.
        QCOMPARE(queued.size(), size_t(500));
        QCOMPARE(nameOf(queued.front()), QStringLiteral("e100"));
        QCOMPARE(nameOf(queued.back()), QStringLiteral("e599"));
    }

    void sendsTheBodyAndHeadersInTheirOrder()
    {
        auto collector = make(server_->baseUrl());
        collector->track(QStringLiteral("switch_tab"),
            Json { { "tabId", "View Hours" }, { "n", 12 }, { "flag", true }, { "none", nullptr } });
        test::awaitTask(collector->flush());
        QCOMPARE(server_->requests.size(), 1);
        const auto &request = server_->requests[0];
        const Json body = bodyOf(request);
        QCOMPARE(keysOf(body),
            (QStringList { "surface", "sessionId", "deviceId", "consent", "app", "events" }));
        QCOMPARE(body["surface"].get<std::string>(), "linux");
        QCOMPARE(body["sessionId"].get<std::string>(), collector->sessionId().toStdString());
        QCOMPARE(body["deviceId"].get<std::string>(), "did-test");
        QCOMPARE(body["consent"].dump(), "{\"analytics\":true}");
        // Comparing the dumped text checks the key order and also that the build number is sent as
        // a string.
        QCOMPARE(
            body["app"].dump(), "{\"version\":\"1.2.3\",\"build\":\"45\",\"osVersion\":\"6.1.0\"}");
        // Index 0 is the session_start. The key list matches that of a queued record except for
        // _sessionId, which has become sessionId at the top of the body.
        const Json &event = body["events"][1];
        QCOMPARE(keysOf(event), (QStringList { "name", "time", "path", "properties", "insertId" }));
        QCOMPARE(event["properties"].dump(),
            "{\"tabId\":\"View Hours\",\"n\":12,\"flag\":true,\"none\":null}");
        QCOMPARE(request.headers.value("user-agent"), QByteArray("Mosalo/1.2.3 (linux 6.1.0)"));
        QCOMPARE(request.headers.value("authorization"), QByteArray("Bearer token-1"));
        QCOMPARE(request.headers.value("accept-language"), QByteArray("de-DE"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
    }

    void withoutTokenOrOsVersionTheHeadersSaySo()
    {
        // Both are changed before make(), which copies them into the sources. A missing token
        // drops the authorization header but does not stop the send.
        token_.reset();
        osVersion_.clear();
        auto collector = make(server_->baseUrl());
        collector->track(QStringLiteral("a"));
        test::awaitTask(collector->flush());
        const auto &request = server_->requests[0];
        QVERIFY(!request.headers.contains("authorization"));
        // An empty OS version leaves the space before the bracket in place.
        QCOMPARE(request.headers.value("user-agent"), QByteArray("Mosalo/1.2.3 (linux )"));
        QCOMPARE(bodyOf(request)["app"]["osVersion"].get<std::string>(), "");
    }

    void leavingTheWindowSendsAndComingBackTouchesTheSession()
    {
        auto collector = make(server_->baseUrl());
        collector->start();
        // start() queues the session_start by itself, without waiting for a tracked event.
        QCOMPARE(collector->queued().size(), size_t(1));
        // Losing the focus starts a send that the test has no task to await, hence the retrying
        // checks. The queue is checked separately, since the server records the request before the
        // collector has handled the answer.
        collector->applicationStateChanged(Qt::ApplicationInactive);
        QTRY_COMPARE(server_->requests.size(), 1);
        QTRY_VERIFY(collector->queued().empty());
        // 45 minutes away is more than the session allows, so coming back opens a new one and
        // queues its marker even though nothing was tracked.
        clock_->advanceMs(45 * 60 * 1000);
        collector->applicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(collector->queued().size(), size_t(1));
        QCOMPARE(nameOf(collector->queued()[0]), QStringLiteral("session_start"));
    }

    void theStandInStoresTheBatches()
    {
        QTemporaryDir dir;
        devserver::DevServer server(dir.filePath("data"));
        // listen() has to succeed before baseUrl() is used to build the endpoint; zero means that
        // it failed.
        QVERIFY(server.listen() != 0);
        auto collector = make(server.baseUrl() + QStringLiteral("/api/events"));
        collector->track(QStringLiteral("tag_created"), Json { { "source", "kit_page" } });
        test::awaitTask(collector->flush());
        QVERIFY(collector->queued().empty());
        QFile stored(QDir(dir.filePath("data")).filePath("events.ndjson"));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        // The first line of the stored file holds the whole batch as one JSON object, so the
        // tracked event is again at index 1, after the session_start.
        const Json line = Json::parse(stored.readLine().toStdString());
        QCOMPARE(line["events"][1]["name"].get<std::string>(), "tag_created");
    }

    void theDeviceIdIsMadeOnceAndKept()
    {
        test::TempPreferences preferences;
        const QString first
            = test::awaitTask(AnalyticsCollectorClient::storedDeviceId(preferences.preferences()));
        // The second call must find the id stored by the first; a newly generated one would
        // differ.
        const QString second
            = test::awaitTask(AnalyticsCollectorClient::storedDeviceId(preferences.preferences()));
        QVERIFY(QRegularExpression("^did-[0-9a-f]{32}$").match(first).hasMatch());
        QCOMPARE(second, first);
        QCOMPARE(preferences.preferences().get(AnalyticsCollectorClient::kDeviceId),
            std::optional<QString>(first));
    }

    // Before the preferences are read, every call in the process gives the same id.
    void theDeviceIdBeforeThePreferencesAreReadStaysTheSame()
    {
        QTemporaryDir dir;
        MosaSharedPreferences unread(dir.filePath(QStringLiteral("preferences.json")));
        // Guards the premise of the test: the object has been constructed, but its preferences
        // have not been read.
        QVERIFY(!unread.isInitialized());
        const QString first = test::awaitTask(AnalyticsCollectorClient::storedDeviceId(unread));
        const QString second = test::awaitTask(AnalyticsCollectorClient::storedDeviceId(unread));
        QVERIFY(QRegularExpression("^did-[0-9a-f]{32}$").match(first).hasMatch());
        QCOMPARE(second, first);
    }

    void theRealSourcesSendTheBuildTheAccountsTokenAndTheStoredDeviceId()
    {
        test::TempPreferences preferences;
        test::FakeAuthClient auth;
        auth.signIn(QStringLiteral("user-a"));
        AnalyticsCollectorSettings settings;
        settings.endpoint = server_->baseUrl() + QStringLiteral("/api/events");
        settings.surface = QStringLiteral("linux");
        settings.flushDelay = std::chrono::hours(1);
        // Uses the default sources instead of those from make(). The collector is declared after
        // the auth client and the preferences, so it is destroyed before them.
        AnalyticsCollectorClient collector(
            settings, AnalyticsCollectorSources::defaults(auth, preferences.preferences()));
        collector.track(QStringLiteral("support_tapped"));
        test::awaitTask(collector.flush());
        QCOMPARE(server_->requests.size(), 1);
        const auto &request = server_->requests[0];
        const Json app = bodyOf(request)["app"];
        // The build number the README promises for the build setting (1 unless configured).
        QCOMPARE(QString::fromStdString(app["build"].get<std::string>()),
            QString::fromUtf8(build::kBuildNumber));
        QVERIFY(!app["build"].get<std::string>().empty());
        QCOMPARE(QString::fromStdString(app["version"].get<std::string>()),
            QString::fromUtf8(build::kAppVersion));
        // This token comes from FakeAuthClient, not from token_, although both have the same text.
        QCOMPARE(request.headers.value("authorization"), QByteArray("Bearer token-1"));
        // The id in the request must be the one now stored in the preferences, so later runs
        // report the same device.
        QCOMPARE(preferences.preferences().get(AnalyticsCollectorClient::kDeviceId),
            std::optional<QString>(
                QString::fromStdString(bodyOf(request)["deviceId"].get<std::string>())));
    }

private:
    // Builds a collector whose sources give fixed answers. The one-hour flush delay keeps the
    // timer out of the tests, so a send comes only from flush(), a full batch or a change of
    // application state.
    std::unique_ptr<AnalyticsCollectorClient> make(const QString &base)
    {
        AnalyticsCollectorSettings settings;
        // Accepts a bare server address or a complete endpoint, and adds the path only where it is
        // missing.
        settings.endpoint = base.endsWith("/api/events") ? base : base + "/api/events";
        settings.surface = QStringLiteral("linux");
        settings.flushDelay = std::chrono::hours(1);
        AnalyticsCollectorSources sources;
        // The sources capture copies, so changing token_ or osVersion_ afterwards does not affect
        // a collector that already exists.
        const std::optional<QString> token = token_;
        sources.idToken = [token]() -> QCoro::Task<std::optional<QString>> { co_return token; };
        sources.deviceId = []() -> QCoro::Task<QString> { co_return QStringLiteral("did-test"); };
        const QString osVersion = osVersion_;
        sources.appBuild = [osVersion] {
            return AppBuild { QStringLiteral("1.2.3"), QStringLiteral("45"), osVersion };
        };
        sources.locale = [] { return QStringLiteral("de-DE"); };
        return std::make_unique<AnalyticsCollectorClient>(settings, sources);
    }

    std::shared_ptr<ManualClock> clock_;
    std::unique_ptr<test::RecordingHttpServer> server_;
    // Empty means that no token is available, which is different from an empty string.
    std::optional<QString> token_;
    QString osVersion_;
};

// The class with Q_OBJECT is defined in a .cpp, so its generated .moc has to be included after the
// definition.
MOSALO_TEST(AnalyticsCollectorTest)
#include "analytics_collector_test.moc"
