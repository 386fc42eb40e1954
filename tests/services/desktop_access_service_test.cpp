#include "desktop_access_routes.h"
#include "dev_server.h"
#include "services/desktop_access_service.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/test_registry.h"
#include "support/trickling_server.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace mosalo;
using test::awaitTask;
using test::LogCapture;

namespace {
const AuthUser kUser { QStringLiteral("painter-1"), QStringLiteral("painter@example.org"), false };
// Both texts are expected unchanged in the request body, the plus sign and the blanks included.
const QString kAppVersion = QStringLiteral("1.4.0+45");
const QString kOsVersion = QStringLiteral("Ubuntu 24.04.1 LTS");

// Hands out tokens the stand-in accepts for the signed-in user, none, or a failure.
class StandInTokens final : public AuthClient {
    Q_OBJECT
public:
    // Keeps its own copy of the auth, so a temporary may be passed in.
    explicit StandInTokens(const devserver::RequestAuth &auth)
        : auth_(auth)
    {
    }

    [[nodiscard]] std::optional<AuthUser> currentUser() const override { return user; }
    QCoro::Task<std::optional<IdTokenResult>> idTokenResult(bool forceRefresh) override
    {
        // Recorded before anything can fail, so a token request that throws or finds nobody signed
        // in is listed too.
        forcedRefreshes << forceRefresh;
        // A set failure wins over a missing user. Its text is what the expected log lines and
        // messages end with.
        if (!failure.isEmpty())
            throw std::runtime_error(failure.toStdString());
        if (!user)
            co_return std::nullopt;
        co_return IdTokenResult { auth_.tokenFor(user->uid), QDateTime() };
    }

    std::optional<AuthUser> user = kUser;
    // The text every token request fails with, when set.
    QString failure;
    // One entry per token request, in the order of the calls.
    QList<bool> forcedRefreshes;

private:
    devserver::RequestAuth auth_;
};

// Answers both access routes with the status and body a test chooses, and records each request
// with its headers as they arrived.
class ScriptedAccessApi final {
public:
    struct Request {
        QString path;
        // A list of pairs rather than a map, so a header that was sent twice stays visible.
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
    };

    ScriptedAccessApi()
    {
        // Both routes give the same answer, and only the recorded path tells the requests apart.
        // The path is captured by value because the loop variable is gone when a request arrives.
        for (const QString &path : { QStringLiteral("/api/desktop-access"),
                 QStringLiteral("/api/desktop-access/request") }) {
            // The handlers hold this object's address, so it must stay in place while it serves.
            // The test class keeps it behind a unique_ptr.
            http_.route(path, [this, path](const QHttpServerRequest &request) {
                // Status and body are looked up for each request, so a test can set them at any
                // time before it asks.
                requests.append({ path, request.headers(), request.body() });
                return QHttpServerResponse(
                    "application/json", body, static_cast<QHttpServerResponse::StatusCode>(status));
            });
        }
        // Port 0 lets the system choose a free port, which listen returns for baseUrl to use. The
        // server is reachable from this machine only.
        port_ = http_.listen(QHostAddress::LocalHost, 0);
    }

    [[nodiscard]] QString baseUrl() const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(port_);
    }

    int status = 200;
    QByteArray body;
    QList<Request> requests;

private:
    QHttpServer http_;
    quint16 port_ = 0;
};

// Turns an empty answer into a text of its own, so one string comparison covers both the access
// value and its absence.
QString textOf(const std::optional<DesktopAccess> &access)
{
    return access ? toTextForm(*access) : QStringLiteral("nothing");
}

// The message of the DesktopAccessException the request fails with.
QString requestFailure(QCoro::Task<DesktopAccess> task)
{
    // Only DesktopAccessException is turned into a text. Any other exception leaves the helper and
    // fails the test, so the type is checked as well as the message.
    try {
        const DesktopAccess access = awaitTask(std::move(task));
        // A request that succeeds gives a text no row expects, and the failed comparison then
        // shows which access was returned.
        return QStringLiteral("no failure but ") + toTextForm(access);
    } catch (const DesktopAccessException &error) {
        // Each failing request is also checked for its text form, which has to be the type name, a
        // colon and the message.
        if (error.toString() != QStringLiteral("DesktopAccessException: ") + error.message())
            return QStringLiteral("a failure whose text form is ") + error.toString();
        return error.message();
    }
}

QList<QByteArray> headerValues(const ScriptedAccessApi::Request &request, const QByteArray &name)
{
    // Gives all values of the header, so a doubled header shows up as two entries and a missing
    // one as an empty list. Names are compared without regard to case, as HTTP prescribes.
    QList<QByteArray> values;
    for (const auto &[key, value] : request.headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            values << value;
    }
    return values;
}
} // namespace

// The access check and the access request, against the stand-in and against a scripted API for
// the answers the stand-in never gives.
class DesktopAccessServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        standIn_ = std::make_unique<devserver::DevServer>(dir_->filePath(QStringLiteral("data")));
        QVERIFY(standIn_->listen() != 0);
        tokens_ = std::make_unique<StandInTokens>(standIn_->auth());
    }
    void cleanup()
    {
        tokens_.reset();
        standIn_.reset();
        scripted_.reset();
        silent_.reset();
        trickling_.reset();
        dir_.reset();
    }

    void checksAndRequestsAccessAtTheStandIn_data()
    {
        QTest::addColumn<bool>("newAccountsAllowed");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("afterRequest");
        QTest::newRow("allowed stays allowed") << true << "DesktopAccess.allowed"
                                               << "DesktopAccess.allowed";
        QTest::newRow("none becomes requested") << false << "DesktopAccess.none"
                                                << "DesktopAccess.requested";
    }
    void checksAndRequestsAccessAtTheStandIn()
    {
        QFETCH(bool, newAccountsAllowed);
        QFETCH(QString, before);
        QFETCH(QString, afterRequest);
        // Decides what the first check finds: allowed when new accounts are let in, otherwise
        // none.
        standIn_->desktopAccess().setNewAccountsAllowed(newAccountsAllowed);
        DesktopAccessService service(*tokens_, settingsFor(standIn_->baseUrl()));

        QCOMPARE(textOf(awaitTask(service.fetchAccess(kUser))), before);
        QCOMPARE(toTextForm(awaitTask(service.requestAccess(kUser, kAppVersion, kOsVersion))),
            afterRequest);
        QCOMPARE(textOf(awaitTask(service.fetchAccess(kUser))), afterRequest);
        // Asking again changes nothing.
        QCOMPARE(toTextForm(awaitTask(service.requestAccess(kUser, kAppVersion, kOsVersion))),
            afterRequest);
        // Four calls make four token requests, none of them with a forced refresh.
        QCOMPARE(tokens_->forcedRefreshes, QList<bool>({ false, false, false, false }));
    }

    // Answers with status 503 or 401 are logged as errors. Unusable bodies, time-outs, transport
    // failures and token problems are logged as warnings. Rows that do not use the scripted server
    // carry 0 and an empty body, which prepare ignores.
    void checkGivesNothingAndLogsWhyOnFailure_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("isError");
        QTest::addColumn<QString>("line");
        // The body says allowed, but the status decides: it must not be read as access.
        QTest::newRow("service unavailable")
            << "scripted" << 503 << QByteArray(R"({"status":"allowed"})") << true
            << "desktop-access responded 503";
        QTest::newRow("stand-in refuses the token")
            << "stand-in with a foreign token" << 0 << QByteArray() << true
            << "desktop-access responded 401";
        QTest::newRow("body is not an object")
            << "scripted" << 200 << QByteArray(R"(["allowed"])") << false
            << R"(desktop-access fetch failed: the answer is not a JSON object: ["allowed"])";
        QTest::newRow("body is not JSON")
            << "scripted" << 200 << QByteArray("<html>busy</html>") << false
            << "desktop-access fetch failed: the answer is not JSON: <html>busy</html>";
        // The status is compared with regard to case, so "Allowed" is as unknown as "pending". The
        // log line quotes the value that was received.
        QTest::newRow("allowed with a capital")
            << "scripted" << 200 << QByteArray(R"({"status":"Allowed"})") << false
            << R"(desktop-access fetch failed: the answer holds no known status: "Allowed")";
        QTest::newRow("unknown status")
            << "scripted" << 200 << QByteArray(R"({"status":"pending"})") << false
            << R"(desktop-access fetch failed: the answer holds no known status: "pending")";
        QTest::newRow("no status")
            << "scripted" << 200 << QByteArray(R"({"access":"allowed"})") << false
            << "desktop-access fetch failed: the answer holds no known "
               "status: no status";
        QTest::newRow("time-out") << "silent" << 0 << QByteArray() << false
                                  << "desktop-access fetch failed: no answer within 200 ms";
        // Bytes keep arriving here, so a limit that started again with each byte would never run
        // out. The message has to be the same as for a silent server.
        QTest::newRow("answer trickling in")
            << "trickling" << 0 << QByteArray() << false
            << "desktop-access fetch failed: no answer within 200 ms";
        QTest::newRow("transport") << "closed" << 0 << QByteArray() << false
                                   << "desktop-access fetch failed: Connection refused";
        QTest::newRow("no token") << "no token" << 0 << QByteArray() << false
                                  << "desktop-access fetch failed: nobody is signed in";
        QTest::newRow("token request fails")
            << "token fails" << 0 << QByteArray() << false
            << "desktop-access fetch failed: network-request-failed";
    }
    void checkGivesNothingAndLogsWhyOnFailure()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, isError);
        QFETCH(QString, line);
        DesktopAccessService service(*tokens_, settingsFor(prepare(status, body)));
        // Capturing starts after the setup, so lines logged while the servers start cannot be
        // mistaken for the service's own.
        LogCapture log;

        QCOMPARE(textOf(awaitTask(service.fetchAccess(kUser))), QStringLiteral("nothing"));

        const auto level = isError ? LogCapture::Level::error : LogCapture::Level::warning;
        // Compares the whole list, so the line must appear once and alone. The other level has to
        // stay empty: the 503 row expects one error and no warning.
        QCOMPARE(log.lines(level), QStringList { line });
        const auto otherLevel = isError ? LogCapture::Level::warning : LogCapture::Level::error;
        QCOMPARE(log.lines(otherLevel), QStringList());
    }

    // Covers mostly the same troubles as the check, but the wording differs: a status that is
    // unknown or not a text is reported by the HTTP status alone, without quoting the value.
    void requestFailsWithAReadableMessage_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        const QString responded200 = QStringLiteral("desktop-access/request responded 200");
        // The answer holds a known status, yet a response of 403 still makes the request fail.
        QTest::newRow("another status") << "scripted" << 403 << QByteArray(R"({"status":"none"})")
                                        << "desktop-access/request responded 403";
        QTest::newRow("allowed with a capital")
            << "scripted" << 200 << QByteArray(R"({"status":"Allowed"})") << responded200;
        QTest::newRow("unknown status")
            << "scripted" << 200 << QByteArray(R"({"status":"pending"})") << responded200;
        QTest::newRow("status that is not a text")
            << "scripted" << 200 << QByteArray(R"({"status":1})") << responded200;
        QTest::newRow("body is not JSON")
            << "scripted" << 200 << QByteArray("<html>busy</html>")
            << responded200 + ", but the answer is not JSON: <html>busy</html>";
        QTest::newRow("body is an array")
            << "scripted" << 200 << QByteArray(R"(["allowed"])")
            << responded200 + R"(, but the answer is not a JSON object: ["allowed"])";
        // Of the 5000 characters the message quotes the first 200 and then an ellipsis, which
        // keeps a large error page out of the text.
        QTest::newRow("long body is quoted in part")
            << "scripted" << 200 << QByteArray(5000, 'x')
            << responded200 + ", but the answer is not JSON: " + QString(200, QLatin1Char('x'))
                + QString::fromUtf8("…");
        QTest::newRow("time-out") << "silent" << 0 << QByteArray() << "no answer within 200 ms";
        QTest::newRow("answer trickling in")
            << "trickling" << 0 << QByteArray() << "no answer within 200 ms";
        QTest::newRow("transport") << "closed" << 0 << QByteArray() << "Connection refused";
        QTest::newRow("no token") << "no token" << 0 << QByteArray() << "nobody is signed in";
        QTest::newRow("token request fails")
            << "token fails" << 0 << QByteArray() << "network-request-failed";
    }
    void requestFailsWithAReadableMessage()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        DesktopAccessService service(*tokens_, settingsFor(prepare(status, body)));

        // The task is handed over unawaited, because the exception surfaces where it is awaited,
        // inside the try block of requestFailure.
        QCOMPARE(requestFailure(service.requestAccess(kUser, kAppVersion, kOsVersion)), message);
    }

    void sendsOnlyTheBearerTokenAndTheClientsTextsInOrder()
    {
        scripted_ = std::make_unique<ScriptedAccessApi>();
        scripted_->body = R"({"status":"requested"})";
        // The host ends in a slash here, and the recorded paths below must still start with a
        // single one.
        DesktopAccessSettings settings = settingsFor(scripted_->baseUrl() + "/");
        // Differs from the "linux" of settingsFor, so the body shows that the platform comes from
        // the settings.
        settings.platform = QStringLiteral("macos");
        DesktopAccessService service(*tokens_, settings);
        // Computed apart from the service. The comparison relies on tokenFor giving the same token
        // each time for the same uid.
        const QByteArray bearer = "Bearer " + standIn_->auth().tokenFor(kUser.uid).toUtf8();

        QCOMPARE(textOf(awaitTask(service.fetchAccess(kUser))),
            QStringLiteral("DesktopAccess.requested"));
        QCOMPARE(awaitTask(service.requestAccess(kUser, kAppVersion, kOsVersion)),
            DesktopAccess::requested);

        // Ends the test unless exactly two requests arrived, so the two index accesses below stay
        // in range.
        QCOMPARE(scripted_->requests.size(), 2);
        const auto &check = scripted_->requests[0];
        const auto &request = scripted_->requests[1];
        QCOMPARE(check.path, QStringLiteral("/api/desktop-access"));
        QCOMPARE(request.path, QStringLiteral("/api/desktop-access/request"));
        for (const auto &sent : scripted_->requests) {
            QCOMPARE(headerValues(sent, "authorization"), QList<QByteArray> { bearer });
            // No header may start with x-, which also rules out the x-mosalo-platform and
            // x-mosalo-build headers. The name is lowered first because its case on the wire
            // carries no meaning.
            for (const auto &header : sent.headers)
                QVERIFY2(!header.first.toLower().startsWith("x-"), header.first.constData());
        }
        // The check sends no body and therefore no content type either. The request sends both.
        QCOMPARE(headerValues(check, "content-type"), QList<QByteArray>());
        QCOMPARE(check.body, QByteArray());
        QCOMPARE(headerValues(request, "content-type"),
            QList<QByteArray> { QByteArray("application/json") });
        // Compared byte by byte, so the order platform, osVersion, appVersion and the absence of
        // blanks are part of the expectation.
        QCOMPARE(request.body,
            QByteArray(R"({"platform":"macos","osVersion":"Ubuntu 24.04.1 LTS",)"
                       R"("appVersion":"1.4.0+45"})"));
    }

private:
    static DesktopAccessSettings settingsFor(const QString &apiHost)
    {
        DesktopAccessSettings settings;
        settings.apiHost = apiHost;
        settings.platform = QStringLiteral("linux");
        // Short, because the silent and trickling rows wait it out in full. The expected messages
        // name the same 200 ms, so the two have to change together.
        settings.timeout = std::chrono::milliseconds(200);
        return settings;
    }

    // Sets up what the data row's "where" names and gives the API host to ask.
    QString prepare(int status, const QByteArray &body)
    {
        // Works in a helper because QFETCH reads the row that is currently running. The calling
        // test therefore needs a "where" column.
        QFETCH(QString, where);
        if (where == QLatin1String("scripted")) {
            scripted_ = std::make_unique<ScriptedAccessApi>();
            scripted_->status = status;
            scripted_->body = body;
            return scripted_->baseUrl();
        }
        if (where == QLatin1String("trickling")) {
            // Keeps sending a byte at a time, so only a limit on the whole request ends it.
            trickling_ = std::make_unique<test::TricklingServer>(R"({"status":"allowed"})");
            return trickling_->baseUrl();
        }
        if (where == QLatin1String("silent")) {
            // Accepts the connection and never answers.
            silent_ = std::make_unique<QTcpServer>();
            // The accepted socket belongs to the server and stays open until cleanup, so the
            // client waits for an answer instead of seeing the connection close.
            connect(silent_.get(), &QTcpServer::newConnection, this, [this] {
                silent_->nextPendingConnection()->setParent(silent_.get());
            });
            // Without a port argument the system picks a free one, which serverPort then reports.
            silent_->listen(QHostAddress::LocalHost);
            return QStringLiteral("http://127.0.0.1:%1").arg(silent_->serverPort());
        }
        if (where == QLatin1String("closed")) {
            // Listening finds a free port and closing gives it up again, so a connection to it is
            // refused instead of timing out.
            QTcpServer closed;
            closed.listen(QHostAddress::LocalHost);
            const quint16 port = closed.serverPort();
            closed.close();
            return QStringLiteral("http://127.0.0.1:%1").arg(port);
        }
        if (where == QLatin1String("no token"))
            tokens_->user.reset();
        else if (where == QLatin1String("token fails"))
            tokens_->failure = QStringLiteral("network-request-failed");
        else if (where == QLatin1String("stand-in with a foreign token"))
            tokens_ = std::make_unique<StandInTokens>(
                devserver::RequestAuth(dir_->filePath(QStringLiteral("elsewhere"))));
        return standIn_->baseUrl();
    }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<devserver::DevServer> standIn_;
    std::unique_ptr<StandInTokens> tokens_;
    // The servers from here on stay empty unless a test or its data row needs them.
    std::unique_ptr<ScriptedAccessApi> scripted_;
    std::unique_ptr<QTcpServer> silent_;
    std::unique_ptr<test::TricklingServer> trickling_;
};

// The moc output included below serves both classes here that carry Q_OBJECT, the token source and
// the test class.
MOSALO_TEST(DesktopAccessServiceTest)
#include "desktop_access_service_test.moc"
