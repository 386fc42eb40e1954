/*
 * Starts feature flags against a local HTTP server and checks which flags turn on, what is stored
 * and what is logged. A test sets the answer in status_, contentType_ and document_, starts the
 * flags with settings() that point at the server, waits for the changed signal and then reads
 * isOn. The route looks at those fields when a request arrives, so a test can change the answer
 * between two starts. The cache folder lasts for one test, so two starts in the same test share
 * the stored document, while separate tests do not.
 */
#include "platform/features_client.h"
#include "services/analytics_collector.h"
#include "services/analytics_manager.h"
#include "services/feature_flags.h"
#include "support/log_capture.h"
#include "support/recording_analytics_sink.h"
#include "support/temp_preferences.h"
#include "support/test_registry.h"
#include "utils/json.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

using namespace mosalo;
using test::LogCapture;

namespace {
// The two documents differ only in the default of one flag, so a move from the first to the second
// can show up only as that flag going off.
const char *kStatsOn = R"({"status":200,"features":{"mosalo-stats":{"defaultValue":true}}})";
const char *kStatsOff = R"({"status":200,"features":{"mosalo-stats":{"defaultValue":false}}})";
} // namespace

// Flags evaluated against a features document served on a loopback port, with the answer each
// test sets.
class FeatureFlagsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so no row sees
    // the cache, the request count or the answer left by the one before.
    void init()
    {
        preferences_ = std::make_unique<test::TempPreferences>();
        cache_ = std::make_unique<QTemporaryDir>();
        server_ = std::make_unique<QHttpServer>();
        requests_ = 0;
        status_ = QHttpServerResponder::StatusCode::Ok;
        contentType_ = "application/json";
        document_ = kStatsOn;
        // The placeholder takes the last part of the path. With the host and key from settings()
        // the client asks for /flags/api/features/sdk-test, and key is "sdk-test".
        server_->route(QStringLiteral("/flags/api/features/<arg>"), [this](const QString &key) {
            ++requests_;
            lastKey_ = key;
            return QHttpServerResponse(contentType_, document_, status_);
        });
        // Without a port number the system picks a free one, so test programs that run side by
        // side do not clash. A return value of 0 means that listening failed.
        port_ = server_->listen(QHostAddress::LocalHost);
        QVERIFY(port_ != 0);
    }

    // The flags are locals of the tests, so they are gone before the server, the folder and the
    // preferences they were started with.
    void cleanup()
    {
        server_.reset();
        cache_.reset();
        preferences_.reset();
    }

    void everyFlagIsOffBeforeTheFirstFetch()
    {
        auto flags = FeatureFlags::start(preferences_->preferences(), false, "alice", settings());
        // The spy is attached only after start has returned, and wait() counts only signals that
        // arrive while it waits. The test therefore also needs start to leave its first changed
        // signal to the event loop. Until that loop runs, no answer can have been handled, so the
        // flags below must all read off.
        QSignalSpy changed(flags.get(), &FeatureFlags::changed);
        for (const QString &flag : FeatureFlags::allFlags())
            QVERIFY(!flags->isOn(flag));
        QVERIFY(changed.wait());
        QVERIFY(flags->isOn(FeatureFlags::stats));
        QVERIFY(!flags->isOn(FeatureFlags::tags)); // not in the document
        QCOMPARE(lastKey_, QStringLiteral("sdk-test"));
    }

    // The rows go wrong at different layers: the status, the content type, the JSON syntax and the
    // shape of the document. The rows "server error" and "wrong content type" carry the good
    // document, so a client that looked only at the body would turn the stats flag on and fail.
    void everyFlagIsOffAfterAFailedFetch_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("document");
        QTest::newRow("server error")
            << 500 << QByteArray("application/json") << QByteArray(kStatsOn);
        QTest::newRow("not found") << 404 << QByteArray("text/html") << QByteArray("<h1>no</h1>");
        QTest::newRow("wrong content type")
            << 200 << QByteArray("text/html") << QByteArray(kStatsOn);
        // The first 40 bytes end right after the key "mosalo-stats", before its colon. Two braces
        // are still open there, so the body is no valid JSON.
        QTest::newRow("truncated body")
            << 200 << QByteArray("application/json") << QByteArray(kStatsOn).left(40);
        // This row and the next are valid JSON. What they lack is an object, here under features
        // and there at the top.
        QTest::newRow("features not an object")
            << 200 << QByteArray("application/json") << QByteArray(R"({"features":[1,2]})");
        QTest::newRow("not an object") << 200 << QByteArray("application/json") << QByteArray("[]");
    }

    void everyFlagIsOffAfterAFailedFetch()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, document);
        status_ = QHttpServerResponder::StatusCode(status);
        contentType_ = contentType;
        document_ = document;
        expectFailedStart(settings());
    }

    void everyFlagIsOffWhenTheServiceCannotBeReached()
    {
        // Listening first and closing again yields a port number that was free a moment ago, so
        // the connection is refused instead of reaching some other server.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        auto unreachable = settings();
        unreachable.apiHost = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
        closed.close();
        expectFailedStart(unreachable);
    }

    void forceRuleOnTheAccountTurnsTheFlagOnForThatAccountOnly()
    {
        document_ = R"({"features":{"mosalo-tags":{"defaultValue":false,
            "rules":[{"condition":{"uid":"alice"},"force":true}]}}})";
        // Both starts share one cache folder, so bob's first changed signal can come from the
        // document that alice's start stored. The rule must still be judged by the uid of the
        // account that is starting, not by the one that fetched the document.
        auto alice = startAndWait(false, "alice");
        auto bob = startAndWait(false, "bob");
        QVERIFY(alice->isOn(FeatureFlags::tags));
        QVERIFY(!bob->isOn(FeatureFlags::tags));
    }

    void coverageIncludesAccountsByTheHashOfTheirId()
    {
        // With seed "foo" and hash version 2, "def" hashes to 0.2019 and "ab" to 0.2575.
        document_ = R"({"features":{"mosalo-kit-check":{"defaultValue":false,"rules":[
            {"force":true,"coverage":0.22,"hashAttribute":"uid","seed":"foo","hashVersion":2}]}}})";
        // A coverage of 0.22 takes in hashes up to 0.22. The 0.2019 of "def" lies inside, so the
        // forced true applies; the 0.2575 of "ab" lies outside, so the rule is passed over and the
        // default false stands.
        QVERIFY(startAndWait(false, "def")->isOn(FeatureFlags::kitCheck));
        QVERIFY(!startAndWait(false, "ab")->isOn(FeatureFlags::kitCheck));
    }

    void guestRuleSeesTheGuestAttribute()
    {
        // The default is on and the rule switches it off for guests. An off flag alone could also
        // mean that no document came, so alice's on flag is needed as the counterpart.
        document_ = R"({"features":{"mosalo-catalogue":{"defaultValue":true,
            "rules":[{"condition":{"guest":true},"force":false}]}}})";
        QVERIFY(!startAndWait(true, "guest-1")->isOn(FeatureFlags::catalogue));
        QVERIFY(startAndWait(false, "alice")->isOn(FeatureFlags::catalogue));
    }

    void storedDocumentServesTheNextStartBeforeTheFetch()
    {
        // The returned flags are destroyed at once. Only the document in the cache folder carries
        // over to the second start.
        startAndWait(false, "alice");
        QCOMPARE(requests_, 1);

        // The service now switches the flag off: the next start shows the stored document at
        // once, then the fetched one, and tells its listeners each time.
        document_ = kStatsOff;
        auto flags = FeatureFlags::start(preferences_->preferences(), false, "alice", settings());
        QList<bool> seen;
        // The value is read inside the handler, so the list holds what a listener would see at
        // each signal: true from the stored document, then false from the fetched one. A count of
        // signals alone would not show that order.
        connect(flags.get(), &FeatureFlags::changed, this, [&] {
            seen.append(flags->isOn(FeatureFlags::stats));
        });
        QTRY_COMPARE(seen, (QList<bool> { true, false }));
        QCOMPARE(requests_, 2);
    }

    void storedDocumentStaysWhenTheRefreshFails()
    {
        startAndWait(false, "alice");
        status_ = QHttpServerResponder::StatusCode::ServiceUnavailable;
        LogCapture log;
        // The service answers 503 now, so the changed signal that ends this wait can come only
        // from the stored document. The refresh may still be running, which is why the request and
        // the warning are polled for below.
        auto flags = startAndWait(false, "alice");
        QVERIFY(flags->isOn(FeatureFlags::stats));
        QTRY_COMPARE(requests_, 2);
        QTRY_COMPARE(log.count(LogCapture::Level::warning, "Features document not refreshed"), 1);
        QVERIFY(flags->isOn(FeatureFlags::stats));
        // There are two different warnings: "not refreshed" when a stored document stays in use,
        // and "unavailable" when there is none and every flag is off. Only the first fits here.
        QCOMPARE(log.count(LogCapture::Level::warning, "Feature flags unavailable"), 0);
    }

    void unchangedRefreshNotifiesNobody()
    {
        startAndWait(false, "alice");
        auto flags = FeatureFlags::start(preferences_->preferences(), false, "alice", settings());
        QSignalSpy changed(flags.get(), &FeatureFlags::changed);
        QTRY_COMPARE(requests_, 2);
        QTRY_COMPARE(changed.count(), 1); // the start only
        // The server counts the request before the client has handled the answer, so a second
        // signal could still follow. These 50 ms give it the time to show up.
        QTest::qWait(50);
        QCOMPARE(changed.count(), 1);
    }

    void closingBeforeTheStartKeepsNoClientAndNotifiesNobody()
    {
        auto flags = FeatureFlags::start(preferences_->preferences(), false, "alice", settings());
        QSignalSpy changed(flags.get(), &FeatureFlags::changed);
        // The event loop has not run yet, so the start is still under way. The request goes out
        // all the same and gets a document with the stats flag on, but that answer must neither
        // start the flags nor reach a listener.
        flags->close();
        QTRY_COMPARE(requests_, 1);
        QTest::qWait(50);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!flags->isStarted());
        QVERIFY(!flags->isOn(FeatureFlags::stats));
    }

    void destroyingTheFlagsEndsTheirStart()
    {
        // Destroyed before the event loop runs, the flags must not send a request at all. That
        // differs from close(), after which the test above still counts one.
        FeatureFlags::start(preferences_->preferences(), false, "alice", settings()).reset();
        QTest::qWait(50);
        QCOMPARE(requests_, 0);

        LogCapture log;
        auto flags = FeatureFlags::start(preferences_->preferences(), false, "alice", settings());
        QTRY_COMPARE(requests_, 1);
        flags.reset(); // while the answer is on its way
        QTest::qWait(50);
        // A start that is cut off by destruction is not a failed fetch, so it must not be logged
        // as one.
        QCOMPARE(log.lines(LogCapture::Level::warning).size(), 0);
    }

    // bob hashes to 0.995 with seed "exp-tags" (the second half), alice to 0.036 (the first).
    void readingAFlagAnExperimentDecidesRecordsTheVariationOnce()
    {
        // The two variations split the hash range in the middle, so bob's 0.995 gives variation 1,
        // the value true, and alice's 0.036 gives variation 0, the value false. Two flags share
        // the key "exp-tags", which shows whether views are counted by experiment or by flag.
        document_ = R"({"features":{
            "mosalo-tags":{"defaultValue":false,"rules":[
                {"key":"exp-tags","variations":[false,true],"hashAttribute":"uid"}]},
            "mosalo-catalogue":{"defaultValue":true,"rules":[
                {"key":"exp-tags","variations":[false,true],"hashAttribute":"uid"}]},
            "mosalo-stats":{"defaultValue":true}}})";
        auto sink = std::make_shared<test::RecordingAnalyticsSink>();
        AnalyticsManager analytics(sink,
            std::make_unique<AnalyticsCollectorClient>(
                test::quietCollectorSettings(), test::offlineCollectorSources()));
        // Each account gets a folder of its own, so every start waits for its fetch and leaves
        // no refresh running behind the test.
        std::vector<std::unique_ptr<QTemporaryDir>> folders;
        const auto withAnalytics = [&] {
            folders.push_back(std::make_unique<QTemporaryDir>());
            auto s = settings();
            s.cacheFolder = folders.back()->path();
            // The settings hold a plain pointer. The manager is declared before the flags of all
            // three accounts, so it is destroyed after them.
            s.analytics = &analytics;
            return s;
        };
        const auto viewed = [&sink] { return sink->calls.filter("experiment_viewed"); };

        auto bob = startAndWait(false, "bob", withAnalytics());
        QVERIFY(viewed().isEmpty()); // nothing is recorded before a flag is read
        QVERIFY(bob->isOn(FeatureFlags::tags));
        QVERIFY(bob->isOn(FeatureFlags::tags));
        QVERIFY(bob->isOn(FeatureFlags::catalogue)); // the same experiment and variation
        QVERIFY(bob->isOn(FeatureFlags::stats)); // no experiment
        QCOMPARE(
            viewed(), QStringList { "experiment_viewed(experiment_id=exp-tags,variation_id=1)" });

        auto alice = startAndWait(false, "alice", withAnalytics());
        QVERIFY(!alice->isOn(FeatureFlags::tags));
        // All accounts write to the same sink, so alice's view comes second, after bob's.
        // Variation 0 has the same value as the flag's default, yet it still counts as a view.
        QCOMPARE(viewed().size(), 2);
        QCOMPARE(viewed().last(), "experiment_viewed(experiment_id=exp-tags,variation_id=0)");

        auto carol = startAndWait(false, "carol", withAnalytics());
        carol->close(); // the account is going: its flags still answer, but record nothing
        QVERIFY(!carol->isOn(FeatureFlags::tags));
        QCOMPARE(viewed().size(), 2);
    }

    void sendsTheAccountsAttributes()
    {
        preferences_->preferences().setSelectedLanguage(QStringLiteral("nl"));
        auto s = settings();
        s.appBuild = QStringLiteral("317");
        // The attributes are built without starting any flags. The whole dump is compared as text,
        // which fixes the order of the keys and their types too: the build "317" must go out as
        // the number 317.
        const Json attributes
            = FeatureFlags::userAttributes(preferences_->preferences(), true, "guest-7", s);
        QCOMPARE(QString::fromStdString(attributes.dump()),
            QStringLiteral(R"({"uid":"guest-7","device":"desktop","platform":"linux",)"
                           R"("appVersion":"1.2.3","appBuild":317,"guest":true,)"
                           R"("appLanguage":"nl"})"));
    }

    // Each row spoils one value and keeps the other good, so a fallback must not spread: "pt"
    // becomes "en" while build 12 stays. The build "12a" becomes 0 and is not cut to 12.
    void attributesFallBackForUnusableValues_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("expectedLanguage");
        QTest::addColumn<int>("expectedBuild");
        QTest::newRow("language the app does not offer") << "pt"
                                                         << "12"
                                                         << "en" << 12;
        QTest::newRow("build that is no number") << "uk"
                                                 << "12a"
                                                 << "uk" << 0;
        QTest::newRow("empty build") << "de"
                                     << ""
                                     << "de" << 0;
    }

    void attributesFallBackForUnusableValues()
    {
        QFETCH(QString, language);
        QFETCH(QString, build);
        QFETCH(QString, expectedLanguage);
        QFETCH(int, expectedBuild);
        preferences_->preferences().setSelectedLanguage(language);
        auto s = settings();
        s.appBuild = build;
        const Json attributes
            = FeatureFlags::userAttributes(preferences_->preferences(), false, "alice", s);
        QCOMPARE(
            QString::fromStdString(attributes["appLanguage"].get<std::string>()), expectedLanguage);
        QCOMPARE(attributes["appBuild"].get<int>(), expectedBuild);
    }

private:
    // The values are matched to the fields by position, so their order must follow the struct. The
    // settings are built anew on each call because the port and the cache folder change with every
    // init(). Tests that need another host, build or cache folder change their own copy.
    FeatureFlagsSettings settings()
    {
        return FeatureFlagsSettings { &network_,
            QStringLiteral("http://127.0.0.1:%1/flags").arg(port_),
            QStringLiteral("sdk-test"),
            cache_->path(),
            QStringLiteral("1.2.3"),
            QStringLiteral("45"),
            QStringLiteral("linux") };
    }

    // Returns at the first changed signal, which may come from a stored document while the refresh
    // is still running. QVERIFY cannot be used here, since it leaves the function with a plain
    // return, so a time-out only warns and the caller's own checks have to fail.
    std::unique_ptr<FeatureFlags> startAndWait(
        bool isGuest, const QString &uid, std::optional<FeatureFlagsSettings> s = std::nullopt)
    {
        auto flags = FeatureFlags::start(
            preferences_->preferences(), isGuest, uid, s ? std::move(*s) : settings());
        QSignalSpy changed(flags.get(), &FeatureFlags::changed);
        if (!changed.wait())
            qWarning("The flags did not start");
        return flags;
    }

    // A failed check leaves only this helper and not the test that called it, so callers make it
    // their last statement.
    void expectFailedStart(const FeatureFlagsSettings &s)
    {
        LogCapture log;
        auto flags = FeatureFlags::start(preferences_->preferences(), false, "alice", s);
        QSignalSpy changed(flags.get(), &FeatureFlags::changed);
        // The text stops at the colon, before the cause, so it serves every kind of failure. The
        // warning also marks the end of the attempt; before it, the checks below for no signal and
        // no start would prove nothing.
        QTRY_COMPARE(
            log.count(LogCapture::Level::warning, "Feature flags unavailable, every flag is off: "),
            1);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!flags->isStarted());
        for (const QString &flag : FeatureFlags::allFlags())
            QVERIFY(!flags->isOn(flag));
        // A refused document must not be stored either, or the next start would show it before its
        // own fetch.
        QVERIFY(!QFile::exists(QDir(cache_->path()).filePath("features.json")));
    }

    QNetworkAccessManager network_;
    std::unique_ptr<test::TempPreferences> preferences_;
    std::unique_ptr<QTemporaryDir> cache_;
    // Runs on the test's own thread, so it can answer only while an event loop is turning, as in
    // wait(), QTRY_COMPARE and qWait.
    std::unique_ptr<QHttpServer> server_;
    quint16 port_ = 0;
    int requests_ = 0;
    QString lastKey_;
    QHttpServerResponder::StatusCode status_ = QHttpServerResponder::StatusCode::Ok;
    QByteArray contentType_;
    QByteArray document_;
};

MOSALO_TEST(FeatureFlagsTest)
#include "feature_flags_test.moc"
