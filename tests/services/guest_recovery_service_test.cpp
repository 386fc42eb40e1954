/*
 * Sends guest-recovery requests over loopback connections and checks the answer, the request and
 * the log. Where an answer is wanted, the test sets the status and body of route_; where none may
 * come, a bare QTcpServer stays silent or is closed. The service reports every ending as a
 * RecoveryAnswer, which describe() turns into a short text so that one table column can hold any
 * of them. Several failures share the answer "unreachable", so the captured warnings are compared
 * as well to tell them apart.
 */
#include "services/guest_recovery_service.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/recording_http_server.h"
#include "support/test_registry.h"
#include "utils/overloaded.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace mosalo;
using test::awaitTask;
using test::LogCapture;

namespace {
const QString kRecoveryPath = QStringLiteral("/api/auth/recover-guest");

QString describe(const RecoveryAnswer &answer)
{
    // The visit has to handle each alternative of the answer, so a new kind of answer does not
    // compile until it gets a text here.
    return std::visit(
        overloaded {
            [](const RecoveryToken &token) { return "token " + token.token; },
            [](const RecoveryRegistered &) { return QStringLiteral("registered"); },
            [](const RecoveryRefused &refused) { return "refused " + refused.reason; },
            [](const RecoveryUnreachable &) { return QStringLiteral("unreachable"); },
        },
        answer);
}

GuestRecoveryService::TextProvider textOf(const QString &text)
{
    // The text lives in the lambda and not in the coroutine's frame, so the provider must stay
    // alive until its task has ended. A new optional is made on each call, which leaves the
    // captured text whole for the next one.
    return
        [text]() -> QCoro::Task<std::optional<QString>> { co_return std::optional<QString>(text); };
}

GuestRecoverySettings settingsFor(const QString &apiHost)
{
    GuestRecoverySettings settings;
    settings.apiHost = apiHost;
    settings.platform = QStringLiteral("linux");
    // Short, so that the test with the silent server ends soon. The warning "no answer within 200
    // ms" expected further down is written for this number.
    settings.timeout = std::chrono::milliseconds(200);
    return settings;
}
} // namespace

// The client of the guest-recovery endpoint against a tiny local route; the desktop never sends
// this request, so the stand-in does not serve it.
class GuestRecoveryServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        route_ = std::make_unique<test::RecordingHttpServer>(kRecoveryPath);
        QVERIFY(route_->isListening());
    }
    void cleanup() { route_.reset(); }

    // An empty warning column means that nothing may be logged as a warning. A JSON object the
    // client cannot use, such as one with an empty token, ends quietly as unreachable. Another
    // status, or a body that is not a JSON object, also ends as unreachable but leaves a warning.
    void readsTheAnswer_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("warning");
        QTest::newRow("token") << 200 << QByteArray(R"({"result":"token","token":"tok-1"})")
                               << "token tok-1"
                               << "";
        QTest::newRow("empty token")
            << 200 << QByteArray(R"({"result":"token","token":""})") << "unreachable"
            << "";
        QTest::newRow("token missing")
            << 200 << QByteArray(R"({"result":"token"})") << "unreachable"
            << "";
        QTest::newRow("registered")
            << 200 << QByteArray(R"({"result":"registered"})") << "registered"
            << "";
        QTest::newRow("refused with a reason")
            << 200 << QByteArray(R"({"result":"no","reason":"installation-mismatch"})")
            << "refused installation-mismatch"
            << "";
        QTest::newRow("refused without a reason")
            << 200 << QByteArray(R"({"result":"no"})") << "refused unknown"
            << "";
        QTest::newRow("another result")
            << 200 << QByteArray(R"({"result":"later"})") << "unreachable"
            << "";
        // The body holds a usable token, so this row passes only if the status is judged before
        // the body.
        QTest::newRow("another status")
            << 429 << QByteArray(R"({"result":"token","token":"t"})") << "unreachable"
            << "recover-guest responded 429";
        QTest::newRow("body is not JSON") << 200 << QByteArray("<html>busy</html>") << "unreachable"
                                          << "recover-guest failed: the answer is not JSON: "
                                             "<html>busy</html>";
        QTest::newRow("body is an array")
            << 200 << QByteArray(R"(["token"])") << "unreachable"
            << R"(recover-guest failed: the answer is not a JSON object: ["token"])";
    }
    void readsTheAnswer()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, answer);
        QFETCH(QString, warning);
        route_->status = status;
        route_->body = body;
        GuestRecoveryService service(settingsFor(route_->baseUrl()));
        LogCapture log;

        QCOMPARE(describe(awaitTask(service.requestRecovery("1.4.0+45", "guest-7"))), answer);

        // One request for every row: an unusable answer or a 429 must not lead to a second try.
        QCOMPARE(route_->requests.size(), 1);
        // The whole list is compared, so an extra warning fails the test just as a missing one
        // does.
        QCOMPARE(log.lines(LogCapture::Level::warning),
            warning.isEmpty() ? QStringList() : QStringList { warning });
    }

    // The two values are treated differently when no provider is given: the installation id is
    // still sent, as an empty text, while the attestation header is left out altogether.
    void sendsTheGuestsIdentityWithoutAuthorization_data()
    {
        QTest::addColumn<bool>("withProviders");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("attestation");
        QTest::newRow("this build: no installation id, no attestation")
            << false
            << QByteArray(
                   R"({"uid":"guest-7","platform":"linux","appVersion":"1.4.0+45","installId":""})")
            << QByteArray();
        QTest::newRow("both given")
            << true
            << QByteArray(R"({"uid":"guest-7","platform":"linux",)"
                          R"("appVersion":"1.4.0+45","installId":"device-1"})")
            << QByteArray("attested-1");
    }
    void sendsTheGuestsIdentityWithoutAuthorization()
    {
        QFETCH(bool, withProviders);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, attestation);
        route_->body = R"({"result":"registered"})";
        // The slash added to the host must not spoil the path: the answer still has to come from
        // the route at kRecoveryPath.
        GuestRecoveryService service(settingsFor(route_->baseUrl() + "/"),
            withProviders ? textOf("device-1") : GuestRecoveryService::TextProvider(),
            withProviders ? textOf("attested-1") : GuestRecoveryService::TextProvider());

        QCOMPARE(describe(awaitTask(service.requestRecovery("1.4.0+45", "guest-7"))),
            QStringLiteral("registered"));

        QCOMPARE(route_->requests.size(), 1);
        const auto &sent = route_->requests.first();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.body, body);
        QCOMPARE(sent.headers.value("content-type"), QByteArray("application/json"));
        QVERIFY(!sent.headers.contains("authorization"));
        // Presence is checked apart from the value below, because looking up a missing header
        // gives an empty value and would pass for a header sent empty.
        QCOMPARE(sent.headers.contains(GuestRecoveryService::kAttestationHeader),
            !attestation.isEmpty());
        QCOMPARE(sent.headers.value(GuestRecoveryService::kAttestationHeader), attestation);
    }

    void neverFailsWithoutAnAnswer_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("warning");
        QTest::newRow("time-out") << "silent"
                                  << "recover-guest failed: no answer within 200 ms";
        QTest::newRow("transport") << "closed"
                                   << "recover-guest failed: Connection refused";
        QTest::newRow("installation id provider fails")
            << "provider fails"
            << "recover-guest failed: no installation id";
    }
    void neverFailsWithoutAnAnswer()
    {
        QFETCH(QString, where);
        QFETCH(QString, warning);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // Accepts connections and never answers.
        connect(&server, &QTcpServer::newConnection, this, [&server] {
            // The accepted socket stays open as long as the server lives, so the client meets
            // silence and not a closed connection.
            server.nextPendingConnection()->setParent(&server);
        });
        // The port has to be read before the server closes, since a closed server reports port 0.
        const QString host = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
        if (where == QLatin1String("closed"))
            server.close();
        GuestRecoveryService::TextProvider installationId;
        if (where == QLatin1String("provider fails")) {
            installationId = []() -> QCoro::Task<std::optional<QString>> {
                throw std::runtime_error("no installation id");
                // Never reached, but needed: the co_return makes the lambda a coroutine. Without
                // it the exception would be thrown by the call itself and not come out of the
                // awaited task.
                co_return std::nullopt;
            };
        }
        GuestRecoveryService service(settingsFor(host), installationId);
        LogCapture log;

        QCOMPARE(describe(awaitTask(service.requestRecovery("1.4.0+45", "guest-7"))),
            QStringLiteral("unreachable"));

        // In the provider row the server listens but stays silent. The expected warning carries
        // the provider's own message, so a request that went out regardless would show up as a
        // time-out instead.
        QCOMPARE(log.lines(LogCapture::Level::warning), QStringList { warning });
    }

private:
    std::unique_ptr<test::RecordingHttpServer> route_;
};

MOSALO_TEST(GuestRecoveryServiceTest)
#include "guest_recovery_service_test.moc"
