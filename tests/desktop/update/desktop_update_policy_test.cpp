/*
 * Runs the update policy client and its state holder against a local server that the tests steer.
 * A start reads the version, publishes a stored urgency if it belongs to that version, then asks
 * the service and stores and publishes the answer; a timer repeats the request every 30 minutes.
 * The server lives for the whole class, and its address goes into the environment before anything
 * reads it, so initTestCase() has to do that first. Preferences, request counts and timers are
 * made anew inside a test, which sets the policy before the call that fetches it.
 */
#include "build_settings.h"
#include "desktop/update/desktop_update_policy.h"
#include "desktop_update_routes.h"
#include "dev_server.h"
#include "services/mosa_shared_preferences.h"
#include "support/await_task.h"
#include "support/counting_network.h"
#include "support/log_capture.h"
#include "support/temp_preferences.h"
#include "support/test_registry.h"
#include "support/trickling_server.h"
#include "utils/service_addresses.h"
#include "utils/timer_source.h"

#include <QCoro/QCoroSignal>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>

using namespace mosalo;
using namespace std::chrono_literals;

namespace {

const QString kVersion = QStringLiteral("2.4.0");
const QString kInstall = QStringLiteral("did-0123456789abcdef0123456789abcdef");
// An absent value with the type of a header or stored answer, so that both can be compared with
// it.
const std::optional<QString> kNoText;

// Lets a test hold back the running version until it says so.
class VersionGate final : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void opened();
};

// Finishes without suspending, so a start gets past the version within the call.
QCoro::Task<std::optional<QString>> versionNow(std::optional<QString> version)
{
    co_return version;
}

// Hears just a signal emitted after the coroutine has begun waiting, so start() comes before
// opened(). The text is taken by value, as the coroutine goes on after the caller's argument is
// gone.
QCoro::Task<std::optional<QString>> versionAfter(VersionGate *gate, QString version)
{
    co_await qCoro(gate, &VersionGate::opened);
    co_return version;
}

QCoro::Task<QString> installationId()
{
    co_return kInstall;
}

// HTTP header names ignore case, hence the comparison. A missing header gives no value, which
// differs from one sent empty.
std::optional<QString> headerOf(const devserver::UpdateRequestSeen &request, const QString &name)
{
    for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return std::nullopt;
}

// A port nothing listens on: taken from the system, then given back.
quint16 closedPort()
{
    // Port 0 lets the system choose. If listening fails the result is 0, which the caller must
    // check for.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace

// The update policy client and its state holder against the stand-in's policy route.
class DesktopUpdatePolicyTest : public QObject {
    Q_OBJECT

    // One policy client, state holder and set of fake timers over fresh preferences.
    struct Harness {
        // The default address is worked out at each call, so a harness built in a test sees the
        // environment set by initTestCase().
        explicit Harness(const QString &policyUrl = desktopUpdatePolicyUrl())
            : client(&network, policyUrl)
        {
        }

        // The cubit works with the harness's client, preferences and timers, so it must be gone
        // before the harness. Declaring it later in the same test does that.
        std::unique_ptr<DesktopUpdatePolicyCubit> makeCubit(
            DesktopUpdatePolicyCubit::Sources sources)
        {
            return std::make_unique<DesktopUpdatePolicyCubit>(
                client, preferences.preferences(), std::move(sources), timers);
        }
        // The usual sources: a version known at once, a fixed installation, and userId read
        // whenever the cubit asks, so a test can sign someone in midway.
        std::unique_ptr<DesktopUpdatePolicyCubit> makeCubit(
            std::optional<QString> version = kVersion)
        {
            return makeCubit({ [version] { return versionNow(version); },
                installationId,
                [this] { return userId; } });
        }
        // Gives the raw cached text, such as "2.4.0 required": the version it was given for, a
        // space and the urgency.
        [[nodiscard]] std::optional<QString> stored()
        {
            return preferences.preferences().get(kCachedUpdateUrgency);
        }

        test::TempPreferences preferences;
        // The client takes this object's address when it is built, so the network has to be
        // declared before it.
        test::CountingNetwork network;
        DesktopUpdatePolicyClient client;
        ManualTimerSource timers;
        std::optional<QString> userId;
    };

    devserver::DesktopUpdateRoutes &routes() { return server_->desktopUpdates(); }

    // The folder is declared before the server that keeps its data there and so outlasts it.
    QTemporaryDir standIn_;
    std::unique_ptr<devserver::DevServer> server_;

private Q_SLOTS:
    void initTestCase()
    {
        server_ = std::make_unique<devserver::DevServer>(standIn_.filePath(QStringLiteral("data")));
        QVERIFY(server_->listen() != 0);
        // Read once, on the first use of an address.
        for (const auto &[name, value] : server_->serviceEnvironment())
            qputenv(name.constData(), value.toUtf8());
        // Proves that the address really points at the local server. Had something read it before
        // the environment was set, the tests would ask another host; a failure here stops them
        // first.
        QCOMPARE(desktopUpdatePolicyUrl(),
            server_->baseUrl() + QStringLiteral("/api/desktop-updates/")
                + QString::fromUtf8(build::kPlatform) + QStringLiteral("/policy"));
    }

    void cleanupTestCase() { server_.reset(); }

    // The server is shared by the tests, so a policy left by the one before is reset.
    void init() { routes().setPolicy(QStringLiteral("none")); }

    // The request names the version and the installation; the account only while one is signed
    // in, from the refresh after signing in on; never a bearer token.
    void theRequestCarriesTheVersionTheInstallationAndTheSignedInUser()
    {
        Harness harness;
        // A version with a build part: the plus sign has a special meaning in queries, so the
        // decoded value is compared with the whole text.
        const QString version = QStringLiteral("2.4.0+7");
        auto cubit = harness.makeCubit(version);
        test::awaitTask(cubit->start());
        QCOMPARE(harness.network.requests, 1);
        auto seen = routes().lastPolicyRequest();
        QVERIFY(seen.has_value());
        QCOMPARE(
            seen->query.queryItemValue(QStringLiteral("version"), QUrl::FullyDecoded), version);
        QCOMPARE(headerOf(*seen, QStringLiteral("X-Mosalo-Install")), std::optional(kInstall));
        QCOMPARE(headerOf(*seen, QStringLiteral("X-Mosalo-Uid")), kNoText);
        QCOMPARE(headerOf(*seen, QStringLiteral("Authorization")), kNoText);

        harness.userId = QStringLiteral("uid-ann");
        test::awaitTask(cubit->refresh());
        QCOMPARE(harness.network.requests, 2);
        seen = routes().lastPolicyRequest();
        QCOMPARE(headerOf(*seen, QStringLiteral("X-Mosalo-Uid")), std::optional(*harness.userId));
        QCOMPARE(headerOf(*seen, QStringLiteral("X-Mosalo-Install")), std::optional(kInstall));
        QCOMPARE(headerOf(*seen, QStringLiteral("Authorization")), kNoText);
    }

    // "required" is kept for this version, and the next start shows it before the service
    // answers, even when the service cannot be reached at all.
    void aRequiredAnswerIsShownAgainAtTheNextStartBeforeAnyAnswer()
    {
        // One harness stands for both starts, because the second must find the preferences the
        // first one wrote.
        Harness first;
        routes().setPolicy(QStringLiteral("required"));
        auto cubit = first.makeCubit();
        QSignalSpy changed(cubit.get(), &DesktopUpdatePolicyCubit::stateChanged);
        test::awaitTask(cubit->start());
        QCOMPARE(urgencyName(cubit->state()), QStringLiteral("required"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(first.stored(), std::optional(kVersion + QStringLiteral(" required")));
        cubit->close();

        const quint16 port = closedPort();
        QVERIFY(port != 0);
        DesktopUpdatePolicyClient unreachable(
            &first.network, QStringLiteral("http://127.0.0.1:%1/policy").arg(port));
        // A second state holder, as after a restart, over the same preferences but with a client
        // whose port has no listener.
        DesktopUpdatePolicyCubit next(unreachable,
            first.preferences.preferences(),
            { [] { return versionNow(kVersion); }, installationId, [] { return std::nullopt; } },
            first.timers);
        test::LogCapture log;
        auto starting = next.start();
        // Published from the cache, before the request has even been answered.
        QCOMPARE(urgencyName(next.state()), QStringLiteral("required"));
        test::awaitTask(std::move(starting));
        QCOMPARE(urgencyName(next.state()), QStringLiteral("required"));
        QCOMPARE(first.stored(), std::optional(kVersion + QStringLiteral(" required")));
        QCOMPARE(log.count(test::LogCapture::Level::warning,
                     QStringLiteral("Desktop update policy fetch failed: ")),
            1);
    }

    // What another version cached says nothing about this one.
    void aCacheOfAnotherVersionShowsNothingBeforeTheAnswer()
    {
        Harness harness;
        // Stores "2.3.0 required" while this version is 2.4.0. Taken over by mistake, it would
        // show as required before any answer.
        cacheUpdateUrgency(
            harness.preferences.preferences(), QStringLiteral("2.3.0"), QStringLiteral("required"));
        routes().setPolicy(QStringLiteral("recommended"));
        auto cubit = harness.makeCubit();
        QSignalSpy changed(cubit.get(), &DesktopUpdatePolicyCubit::stateChanged);
        // Stored before it is published: a quit right after the news still keeps it.
        std::optional<QString> storedWhenPublished;
        // Reads the store inside the signal, the one place where the order of storing and
        // publishing can be seen.
        connect(cubit.get(), &DesktopUpdatePolicyCubit::stateChanged, this, [&] {
            storedWhenPublished = harness.stored();
        });
        auto starting = cubit->start();
        QCOMPARE(urgencyName(cubit->state()), QStringLiteral("none"));
        QCOMPARE(changed.size(), 0);
        test::awaitTask(std::move(starting));
        QCOMPARE(urgencyName(cubit->state()), QStringLiteral("recommended"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(storedWhenPublished, std::optional(kVersion + QStringLiteral(" recommended")));
    }

    void unusableAnswersChangeNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("warning");
        const QString fetchFailed = QStringLiteral("Desktop update policy fetch failed: ");
        // For this row and the next the body is a good answer, so the status alone must rule it
        // out.
        QTest::newRow("status 500") << 500 << QByteArray(R"({"update": "required"})")
                                    << QStringLiteral("Desktop update policy responded 500");
        QTest::newRow("status 404") << 404 << QByteArray(R"({"update": "none"})")
                                    << QStringLiteral("Desktop update policy responded 404");
        QTest::newRow("not JSON") << 200 << QByteArray("{\"update\": \"required\"") << fetchFailed;
        // 300 arrays inside each other are well-formed JSON, yet the row expects a failed fetch.
        QTest::newRow("nested too deep")
            << 200 << QByteArray(300, '[') + QByteArray(300, ']') << fetchFailed;
        // From here on the JSON can be read but holds no known urgency under "update"; that is
        // passed over without a warning. The words are case-sensitive.
        QTest::newRow("an array") << 200 << QByteArray(R"(["required"])") << QString();
        QTest::newRow("an unknown word")
            << 200 << QByteArray(R"({"update": "urgent"})") << QString();
        QTest::newRow("a word in capitals")
            << 200 << QByteArray(R"({"update": "REQUIRED"})") << QString();
        QTest::newRow("not a text") << 200 << QByteArray(R"({"update": 2})") << QString();
        QTest::newRow("no update") << 200 << QByteArray(R"({"urgency": "required"})") << QString();
    }

    // The last known urgency holds: neither the state nor the stored answer moves.
    void unusableAnswersChangeNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, warning);
        Harness harness;
        // Stored for the running version, so the cubit shows it at start and there is something to
        // lose.
        cacheUpdateUrgency(
            harness.preferences.preferences(), kVersion, QStringLiteral("recommended"));
        routes().setPolicyAnswer(status, body);
        auto cubit = harness.makeCubit();
        test::LogCapture log;
        test::awaitTask(cubit->start());
        // The request did go out; the state isn't kept merely because nobody asked.
        QCOMPARE(harness.network.requests, 1);
        QCOMPARE(urgencyName(cubit->state()), QStringLiteral("recommended"));
        QCOMPARE(harness.stored(), std::optional(kVersion + QStringLiteral(" recommended")));
        if (warning.isEmpty())
            QCOMPARE(log.lines(test::LogCapture::Level::warning), QStringList());
        else
            QCOMPARE(log.count(test::LogCapture::Level::warning, warning), 1);
    }

    void anUnknownVersionAsksNothing_data()
    {
        // read tells a version that could not be read from one read as empty or blank text.
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("version");
        QTest::newRow("not read") << false << QString();
        QTest::newRow("empty") << true << QString();
        QTest::newRow("blank") << true << QStringLiteral(" ");
    }

    // Asking for a made-up version could bring an urgency meant for no release and keep it.
    void anUnknownVersionAsksNothing()
    {
        QFETCH(bool, read);
        QFETCH(QString, version);
        Harness harness;
        // Would be taken as this version's answer if a missing version were replaced by 0.0.0.
        cacheUpdateUrgency(
            harness.preferences.preferences(), QStringLiteral("0.0.0"), QStringLiteral("required"));
        routes().setPolicy(QStringLiteral("required"));
        auto cubit = harness.makeCubit(read ? std::optional(version) : kNoText);
        test::awaitTask(cubit->start());
        test::awaitTask(cubit->refresh());
        // Two hours would hold four half-hour ticks, and the short wait gives any request time to
        // be counted.
        harness.timers.advance(2h);
        QTest::qWait(50);
        QCOMPARE(harness.network.requests, 0);
        QCOMPARE(harness.timers.activeCount(), 0);
        QCOMPARE(urgencyName(cubit->state()), QStringLiteral("none"));
        QCOMPARE(harness.stored(), std::optional(QStringLiteral("0.0.0 required")));
    }

    // Every 30 minutes the service is asked again, and a sign-in in between shows from then on;
    // after close() no tick asks any more.
    void everyHalfHourTheServiceIsAskedAgain()
    {
        Harness harness;
        auto cubit = harness.makeCubit();
        test::awaitTask(cubit->start());
        QCOMPARE(harness.network.requests, 1);
        QCOMPARE(harness.timers.activeCount(), 1);

        routes().setPolicy(QStringLiteral("recommended"));
        harness.userId = QStringLiteral("uid-ann");
        // 29:59 and one second more make the full 30 minutes, at which the second request goes
        // out.
        harness.timers.advance(29min + 59s);
        QTest::qWait(50);
        QCOMPARE(harness.network.requests, 1);
        harness.timers.advance(1s);
        // The request is counted as it is sent, while its answer comes later and is waited for.
        QCOMPARE(harness.network.requests, 2);
        QTRY_COMPARE(urgencyName(cubit->state()), QStringLiteral("recommended"));
        QCOMPARE(headerOf(*routes().lastPolicyRequest(), QStringLiteral("X-Mosalo-Uid")),
            std::optional(*harness.userId));
        QCOMPARE(harness.stored(), std::optional(kVersion + QStringLiteral(" recommended")));

        routes().setPolicy(QStringLiteral("required"));
        harness.timers.advance(30min);
        QCOMPARE(harness.network.requests, 3);
        QTRY_COMPARE(urgencyName(cubit->state()), QStringLiteral("required"));
        cubit->close();
        QCOMPARE(harness.timers.activeCount(), 0);
        harness.timers.advance(2h);
        QCOMPARE(harness.network.requests, 3);
    }

    // Closed while the version is still being read: nothing is published, asked or armed.
    void closedBeforeTheVersionArrivesPublishesNothing()
    {
        Harness harness;
        // Were the cubit not closed, this stored urgency would be published as soon as the version
        // arrives.
        cacheUpdateUrgency(harness.preferences.preferences(), kVersion, QStringLiteral("required"));
        VersionGate gate;
        auto cubit = harness.makeCubit({ [&gate] { return versionAfter(&gate, kVersion); },
            installationId,
            [] { return std::nullopt; } });
        QSignalSpy changed(cubit.get(), &DesktopUpdatePolicyCubit::stateChanged);
        // Stops at the version, which the gate holds back. close() comes next, and the signal then
        // resumes a start whose cubit is already closed.
        auto starting = cubit->start();
        cubit->close();
        Q_EMIT gate.opened();
        test::awaitTask(std::move(starting));
        QCOMPARE(changed.size(), 0);
        QCOMPARE(urgencyName(cubit->state()), QStringLiteral("none"));
        QCOMPARE(harness.network.requests, 0);
        QCOMPARE(harness.timers.activeCount(), 0);
    }

    // An answer that arrives after close() is neither stored nor published.
    void anAnswerAfterCloseIsDropped()
    {
        Harness harness;
        routes().setPolicy(QStringLiteral("required"));
        auto cubit = harness.makeCubit();
        QSignalSpy changed(cubit.get(), &DesktopUpdatePolicyCubit::stateChanged);
        // Version and installation are known at once, so the request is on its way when start()
        // returns.
        auto starting = cubit->start();
        QCOMPARE(harness.network.requests, 1);
        cubit->close();
        test::awaitTask(std::move(starting));
        QCOMPARE(changed.size(), 0);
        QCOMPARE(urgencyName(cubit->state()), QStringLiteral("none"));
        QCOMPARE(harness.stored(), kNoText);
    }

    // The time limit covers the whole request: an answer that keeps dribbling in still ends.
    void aSlowAnswerEndsAtTheTimeLimit()
    {
        test::TricklingServer slow(QByteArrayLiteral(R"({"update": "required"})"));
        QVERIFY(slow.port() != 0);
        QNetworkAccessManager network;
        DesktopUpdatePolicyClient client(
            &network, QStringLiteral("http://127.0.0.1:%1/policy").arg(slow.port()));
        client.setTimeout(400ms);
        test::LogCapture log;
        QElapsedTimer waited;
        waited.start();
        const auto urgency = test::awaitTask(client.fetch(kInstall, std::nullopt, kVersion));
        // The body would say "required" if read to its end; cut off at the limit it gives no
        // urgency at all.
        QVERIFY(!urgency.has_value());
        // The bound is wide, 20 seconds against a limit of 400 ms, so that a slow machine does not
        // fail the test. The message prints the time taken.
        QVERIFY2(waited.elapsed() < 20000, qPrintable(QString::number(waited.elapsed())));
        QCOMPARE(log.count(test::LogCapture::Level::warning,
                     QStringLiteral("Desktop update policy fetch failed: ")),
            1);
    }
};

MOSALO_TEST(DesktopUpdatePolicyTest)
#include "desktop_update_policy_test.moc"
