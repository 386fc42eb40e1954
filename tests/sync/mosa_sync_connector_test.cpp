/*
 * Drives the sync connector's upload and credential calls against a scripted HTTP server on the
 * loopback address, a fake sign-in client and a fake database with an upload queue. A test fills
 * the queue, scripts the answers, awaits one call, then looks at three things: the requests that
 * arrived, what is still queued, and what was logged or reported. init() builds all of these anew
 * for each test and data row, and cleanup() takes them down, so no queue or script carries over.
 * Failures arrive as exceptions, which two helpers turn into text to compare.
 */
#include "services/client_identification.h"
#include "support/await_task.h"
#include "support/fake_auth_client.h"
#include "support/fake_sync_database.h"
#include "support/json_text.h"
#include "support/log_capture.h"
#include "support/test_registry.h"
#include "sync/mosa_sync_connector.h"
#include "utils/crash_reporter.h"
#include "utils/locator.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTest>

#include <deque>
#include <memory>

using namespace mosalo;

namespace {

// The maker's upload route on a free loopback port: it records every request and answers as
// scripted (200 with "{}" once the script has run out).
class UploadServer final {
public:
    // One upload as it arrived. `body` is a discarded JSON value when the bytes could not be
    // parsed; `size` counts the raw bytes, which is what the size limits are checked against.
    struct Request {
        QList<QPair<QByteArray, QByteArray>> headers;
        Json body;
        qsizetype size = 0; // of the body
    };
    // One scripted reply. The order of the fields matters, since the tests fill them by position:
    // { 500, "boom" } sets status and body, and a plain {} is a success with "{}".
    struct Answer {
        int status = 200;
        QByteArray body = "{}";
        bool hang = false; // never answer
    };

    UploadServer()
    {
        // The route is in place before the server listens, so the first request already finds it.
        http_.route(QStringLiteral("/api/sync/upload"),
            QHttpServerRequest::Method::Post,
            [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                answer(request, std::move(responder));
            });
        // Port 0 lets the system choose. The result is the chosen port, or 0 when listening
        // failed, which is what isListening() tests.
        port_ = http_.listen(QHostAddress::LocalHost, 0);
    }

    [[nodiscard]] bool isListening() const { return port_ != 0; }
    [[nodiscard]] QString baseUrl() const
    {
        // Ends in a slash while the route begins with one, so the connector has to join the two
        // without doubling it.
        return QStringLiteral("http://127.0.0.1:%1/").arg(port_);
    }

    // The request's own headers, lower-case names in the order they were sent; the transport's
    // (host, length, connection, …) are left out.
    [[nodiscard]] static QStringList ownHeaders(const Request &request)
    {
        static const QStringList own {
            "content-type", "authorization", "x-mosalo-platform", "x-mosalo-build"
        };
        QStringList names;
        // Repeated names are kept, so a header sent twice would make the comparison with the
        // expected list fail.
        for (const auto &[name, value] : request.headers) {
            const QString lower = QString::fromLatin1(name).toLower();
            if (own.contains(lower))
                names.append(lower);
        }
        return names;
    }

    [[nodiscard]] static QString header(const Request &request, const char *name)
    {
        // Header names are compared without regard to case, as HTTP defines them. The first match
        // wins, and a missing header gives an empty text, which fails a comparison with an
        // expected value.
        for (const auto &[key, value] : request.headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return QString::fromUtf8(value);
        }
        return {};
    }

    // The ids of the changes in a request, in the order sent. The body has to be an object with a
    // "batch" list whose changes carry text ids.
    [[nodiscard]] static QStringList ids(const Request &request)
    {
        QStringList ids;
        for (const Json &change : request.body["batch"])
            ids.append(QString::fromStdString(change["id"].get<std::string>()));
        return ids;
    }

    std::vector<Request> requests;
    std::deque<Answer> script;
    // A larger body is answered 413, as a service with a body limit does.
    std::optional<qsizetype> bodyLimit;

private:
    // Records first and decides afterwards, so `requests` also counts uploads that were refused or
    // left hanging. The body limit comes before the script: a 413 uses up no scripted answer.
    void answer(const QHttpServerRequest &request, QHttpServerResponder &&responder)
    {
        // With exceptions turned off, a malformed body is stored as a discarded value instead of
        // throwing inside the server's handler.
        requests.push_back({ request.headers(),
            Json::parse(request.body().toStdString(), nullptr, false),
            request.body().size() });
        if (bodyLimit && request.body().size() > *bodyLimit) {
            responder.write(R"({"error":{"status":413,"message":"too large"}})",
                "application/json",
                QHttpServerResponder::StatusCode::PayloadTooLarge);
            return;
        }
        const Answer next = script.empty() ? Answer {} : script.front();
        if (!script.empty())
            script.pop_front();
        if (next.hang) {
            // The responder is moved into `held_` so that it outlives this call and the exchange
            // stays open without an answer. `held_` is declared after `http_` and is therefore
            // destroyed before it.
            held_.push_back(std::make_unique<QHttpServerResponder>(std::move(responder)));
            return;
        }
        responder.write(next.body,
            "application/json",
            static_cast<QHttpServerResponder::StatusCode>(next.status));
    }

    QHttpServer http_;
    quint16 port_ = 0;
    std::vector<std::unique_ptr<QHttpServerResponder>> held_;
};

// Keeps the error and the reason of each report for the tests to compare; the second argument,
// user ids and custom keys are dropped.
class RecordingCrashReporter final : public CrashReporter {
public:
    struct Report {
        QString error;
        QString reason;
    };
    void recordError(const QString &error, const QString &, const QString &reason) override
    {
        reports.push_back({ error, reason });
    }
    void setUserIdentifier(const QString &) override { }
    void setCustomKey(const QString &, const QString &) override { }
    std::vector<Report> reports;
};

// The account signed in by init() and the one each connector is made for, so a test has to change
// the sign-in itself to get a mismatch.
const QString kUser = QStringLiteral("user-a");

} // namespace

class MosaSyncConnectorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls this before each test function and each data row. If the server cannot listen,
    // the QVERIFY fails and the test function is not run.
    void init()
    {
        // A fixed package info makes the build header predictable: the "45" given here is what the
        // tests expect in x-mosalo-build.
        resetClientIdentificationForTests([]() -> QCoro::Task<std::optional<PackageInfo>> {
            co_return PackageInfo { QStringLiteral("1.2.3"), QStringLiteral("45") };
        });
        reporter_ = std::make_shared<RecordingCrashReporter>();
        CrashReporter::install(reporter_);
        server_ = std::make_unique<UploadServer>();
        QVERIFY(server_->isListening());
        auth_ = std::make_unique<test::FakeAuthClient>();
        auth_->signIn(kUser);
        database_ = std::make_unique<test::FakeSyncDatabase>();
    }

    // Runs after each test, also after a failed one. The crash reporter and the client
    // identification are set for the whole process, and one test program can run several classes,
    // so both are reset here. Resetting `server_` again is harmless where a test has already done
    // so.
    void cleanup()
    {
        database_.reset();
        auth_.reset();
        server_.reset();
        CrashReporter::install(nullptr);
        reporter_.reset();
        resetClientIdentificationForTests();
    }

    // 120 changes make three requests of 50, 50 and 20. The ids of all requests are joined and
    // compared with row-0 to row-119, so a change that was lost, repeated or moved shows up even
    // when the counts are right.
    void sendsTheQueueInBatchesOfFiftyInQueueOrder()
    {
        database_->enqueuePuts(120);
        auto connector = makeConnector();
        test::awaitTask(connector->uploadData(*database_));

        const auto &requests = server_->requests;
        QCOMPARE(requests.size(), std::size_t(3));
        QStringList sent;
        for (const auto &request : requests)
            sent += UploadServer::ids(request);
        QCOMPARE(UploadServer::ids(requests[0]).size(), 50);
        QCOMPARE(UploadServer::ids(requests[1]).size(), 50);
        QCOMPARE(UploadServer::ids(requests[2]).size(), 20);
        QStringList expected;
        for (int i = 0; i < 120; ++i)
            expected.append(QStringLiteral("row-%1").arg(i));
        QCOMPARE(sent, expected);
        QCOMPARE(queued(), 0);

        // Each request with a token of its own, asked for without forcing a renewal.
        QCOMPARE(auth_->tokenRequests, (QList<bool> { false, false, false }));
        // The number in the token tells which request for a token it came from: token-3 on the
        // third upload shows that the first token was not kept and used again.
        QCOMPARE(
            UploadServer::header(requests[0], "authorization"), QStringLiteral("Bearer token-1"));
        QCOMPARE(
            UploadServer::header(requests[2], "authorization"), QStringLiteral("Bearer token-3"));
        for (const auto &request : requests) {
            QCOMPARE(UploadServer::ownHeaders(request),
                (QStringList {
                    "content-type", "authorization", "x-mosalo-platform", "x-mosalo-build" }));
            QCOMPARE(
                UploadServer::header(request, "content-type"), QStringLiteral("application/json"));
            QCOMPARE(UploadServer::header(request, "x-mosalo-platform"), clientPlatform());
            QCOMPARE(UploadServer::header(request, "x-mosalo-build"), QStringLiteral("45"));
        }
    }

    // Besides sending no request, an empty queue must not even ask for a token.
    void emptyQueueSendsNothing()
    {
        auto connector = makeConnector();
        test::awaitTask(connector->uploadData(*database_));
        QVERIFY(server_->requests.empty());
        QVERIFY(auth_->tokenRequests.isEmpty());
    }

    // The body is compared as text, so the order of the keys counts: op, table, id, data. A null
    // column value stays in the data as null, while a delete has no "data" key at all.
    void sendsEachChangeWithItsKeysInOrderAndDeletesWithoutData()
    {
        database_->enqueue(CrudOp::put,
            "projects",
            "k1",
            Json { { "projectName", "Lighthouse" }, { "rating", 4.5 } });
        database_->enqueue(
            CrudOp::patch, "tags", "t1", Json { { "label", "Gifts" }, { "description", nullptr } });
        database_->enqueue(CrudOp::remove, "drillsStock", "s1", std::nullopt);
        auto connector = makeConnector();
        test::awaitTask(connector->uploadData(*database_));

        QCOMPARE(server_->requests.size(), std::size_t(1));
        QCOMPARE(test::jsonText(server_->requests[0].body),
            QStringLiteral(
                R"({"batch":[)"
                R"({"op":"PUT","table":"projects","id":"k1","data":{"projectName":"Lighthouse","rating":4.5}},)"
                R"({"op":"PATCH","table":"tags","id":"t1","data":{"label":"Gifts","description":null}},)"
                R"({"op":"DELETE","table":"drillsStock","id":"s1"}]})"));
    }

    // The previous values of a patch's list columns travel under "old", after "data": a service
    // that reads only the four keys sees the change as before.
    void patchSendsItsPreviousValuesAfterItsData()
    {
        // The list columns hold JSON written as text, so they must arrive as strings and not as
        // nested lists. The second patch sets its column to null and still sends the earlier value
        // under "old".
        database_->enqueue(CrudOp::patch,
            "projects",
            "k1",
            Json { { "tags", R"(["t1","t2"])" }, { "rating", 3 } },
            Json { { "tags", R"(["t1"])" } });
        database_->enqueue(CrudOp::patch,
            "projects",
            "k2",
            Json { { "tags", nullptr } },
            Json { { "tags", R"(["t1"])" } });
        auto connector = makeConnector();
        test::awaitTask(connector->uploadData(*database_));

        QCOMPARE(server_->requests.size(), std::size_t(1));
        const Json expected { { "batch",
            Json::array({ Json { { "op", "PATCH" },
                              { "table", "projects" },
                              { "id", "k1" },
                              { "data", { { "tags", R"(["t1","t2"])" }, { "rating", 3 } } },
                              { "old", { { "tags", R"(["t1"])" } } } },
                Json { { "op", "PATCH" },
                    { "table", "projects" },
                    { "id", "k2" },
                    { "data", { { "tags", nullptr } } },
                    { "old", { { "tags", R"(["t1"])" } } } } }) } };
        QCOMPARE(test::jsonText(server_->requests[0].body), test::jsonText(expected));
    }

    // The script holds a single 500, so the second call gets the default success. In between, all
    // three changes must still be queued, and the same ids must go out again.
    void failedAnswerKeepsTheBatchAndTheNextCallSendsItAgain()
    {
        database_->enqueuePuts(3);
        server_->script = { { 500, "boom" } };
        auto connector = makeConnector();
        QCOMPARE(uploadFailure(*connector), QStringLiteral("sync/upload responded 500: boom"));
        QCOMPARE(queued(), 3);

        test::awaitTask(connector->uploadData(*database_));
        QCOMPARE(server_->requests.size(), std::size_t(2));
        QCOMPARE(UploadServer::ids(server_->requests[1]), UploadServer::ids(server_->requests[0]));
        QCOMPARE(queued(), 0);
    }

    void batchesCompletedBeforeAFailureStayCompleted()
    {
        database_->enqueuePuts(70);
        // The empty first answer is a plain success and completes row-0 to row-49; the 503 then
        // meets the remaining 20 of the 70 changes.
        server_->script = { {}, { 503, "later" } };
        auto connector = makeConnector();
        QCOMPARE(uploadFailure(*connector), QStringLiteral("sync/upload responded 503: later"));
        QCOMPARE(queued(), 20);
        // Reached only when the count above was 20, because QCOMPARE leaves the function on a
        // mismatch; front() needs a list that is not empty.
        QCOMPARE(queuedIds().front(), QStringLiteral("row-50"));
    }

    // The false and true in `tokenRequests` show that only the retry forces a renewal. The retry
    // carries the same ids with the new token, within one uploadData() call.
    void unauthorizedAnswerIsRetriedOnceWithARenewedToken()
    {
        database_->enqueuePuts(3);
        server_->script = { { 401, R"({"error":"expired"})" } };
        auto connector = makeConnector();
        test::awaitTask(connector->uploadData(*database_));

        QCOMPARE(server_->requests.size(), std::size_t(2));
        QCOMPARE(auth_->tokenRequests, (QList<bool> { false, true }));
        QCOMPARE(UploadServer::header(server_->requests[1], "authorization"),
            QStringLiteral("Bearer token-2"));
        QCOMPARE(UploadServer::ids(server_->requests[1]), UploadServer::ids(server_->requests[0]));
        QCOMPARE(queued(), 0);
    }

    // Exactly two requests: a second 401 ends the attempt instead of starting another renewal. The
    // error carries the text of the second answer, not of the first.
    void secondUnauthorizedAnswerFailsAndKeepsTheBatch()
    {
        database_->enqueuePuts(3);
        server_->script = { { 401, "no" }, { 401, "still no" } };
        auto connector = makeConnector();
        QCOMPARE(uploadFailure(*connector), QStringLiteral("sync/upload responded 401: still no"));
        QCOMPARE(server_->requests.size(), std::size_t(2));
        QCOMPARE(queued(), 3);
    }

    // A 200 may still list changes the service refused, as objects or as bare ids. Both end up in
    // one log line and one report, and the whole batch leaves the queue, so refused changes do not
    // hold up later ones.
    void rejectedEntriesAreLoggedAndReportedOnceAndTheBatchCompletes()
    {
        database_->enqueuePuts(3);
        server_->script = { { 200, R"({"errors":[{"id":"row-0","error":"bad"},"row-2"]})" } };
        auto connector = makeConnector();
        test::LogCapture log;
        test::awaitTask(connector->uploadData(*database_));

        const QString expected
            = QStringLiteral(R"(sync/upload entry errors: [{"id":"row-0","error":"bad"},"row-2"])");
        QCOMPARE(log.lines(test::LogCapture::Level::error), QStringList { expected });
        QCOMPARE(reporter_->reports.size(), std::size_t(1));
        QCOMPARE(reporter_->reports[0].error, expected);
        QCOMPARE(reporter_->reports[0].reason,
            QStringLiteral("PowerSync upload entries rejected by the server"));
        QCOMPARE(queued(), 0);
    }

    // `noteSizes` gives the length of the text in each change, `maxBytes` the limit for one
    // request body, and `batchSizes` the number of changes expected in each request.
    void cutsBatchesBySizeAsWellAsByCount_data()
    {
        QTest::addColumn<QList<int>>("noteSizes");
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<QList<int>>("batchSizes");
        QTest::newRow("small changes in one batch")
            << QList<int>(10, 50) << 4096 << QList<int> { 10 };
        // In compact JSON a change with a 300-character note takes 364 bytes. Two of them with the
        // wrapper and a comma make 741, a third would make 1106, so a limit of 1000 gives pairs.
        QTest::newRow("changes cut by size")
            << QList<int>(10, 300) << 1000 << QList<int> { 2, 2, 2, 2, 2 };
        // The 3000-character change exceeds the limit by itself, so it can share a request with
        // neither neighbour. The first change goes ahead of it alone, and the last two fit
        // together again.
        QTest::newRow("a change larger than a batch goes alone")
            << QList<int> { 100, 3000, 100, 100 } << 1000 << QList<int> { 1, 1, 2 };
        QTest::newRow("count caps before size")
            << QList<int>(60, 10) << 1'000'000 << QList<int> { 50, 10 };
    }

    void cutsBatchesBySizeAsWellAsByCount()
    {
        QFETCH(QList<int>, noteSizes);
        QFETCH(int, maxBytes);
        QFETCH(QList<int>, batchSizes);
        QStringList expected;
        for (qsizetype i = 0; i < noteSizes.size(); ++i) {
            expected.append(QStringLiteral("kit-%1").arg(i));
            database_->enqueue(CrudOp::put,
                "projects",
                expected.back(),
                Json { { "notes", std::string(static_cast<std::size_t>(noteSizes[i]), 'n') } });
        }
        auto connector = makeConnector(std::chrono::milliseconds(10'000), maxBytes);
        test::awaitTask(connector->uploadData(*database_));

        QList<int> sizes;
        QStringList sent;
        for (const auto &request : server_->requests) {
            const QStringList ids = UploadServer::ids(request);
            sizes.append(static_cast<int>(ids.size()));
            sent += ids;
            // The limit covers the whole body, wrapper included. Only a request with a single
            // change may exceed it, since a change cannot be divided.
            QVERIFY2(ids.size() == 1 || request.size <= maxBytes,
                qPrintable(QStringLiteral("%1 bytes").arg(request.size)));
        }
        QCOMPARE(sizes, batchSizes);
        QCOMPARE(sent, expected);
        QCOMPARE(queued(), 0);
    }

    // One change of about 5000 bytes sits between ten small ones, and the server refuses any body
    // above 2000. The connector has to find the change that is too large, take it out and still
    // deliver the others in order.
    void changeRefusedAsTooLargeIsTakenOutReportedAndTheRestGoesOn()
    {
        const auto enqueue = [this](const QString &id, std::size_t noteSize) {
            database_->enqueue(
                CrudOp::put, "projects", id, Json { { "notes", std::string(noteSize, 'n') } });
        };
        QStringList expected;
        for (int i = 0; i < 5; ++i) {
            expected.append(QStringLiteral("before-%1").arg(i));
            enqueue(expected.back(), 100);
        }
        enqueue(QStringLiteral("huge"), 5000);
        for (int i = 0; i < 5; ++i) {
            expected.append(QStringLiteral("after-%1").arg(i));
            enqueue(expected.back(), 100);
        }
        // The service takes less than the connector's own limit.
        server_->bodyLimit = 2000;
        auto connector = makeConnector();
        test::LogCapture log;
        test::awaitTask(connector->uploadData(*database_));

        QStringList accepted;
        // Picks out the requests the server took, by the same limit it applies itself. How many
        // refused attempts come before them is left open, so the connector may narrow down a batch
        // in any way.
        for (const auto &request : server_->requests) {
            if (request.size <= 2000)
                accepted += UploadServer::ids(request);
        }
        QCOMPARE(accepted, expected);
        QCOMPARE(queued(), 0);

        // The refused change leaves the queue but is not lost from sight: the database's status
        // counts it and names its table and id.
        const SyncStatus status = database_->currentStatus();
        QCOMPARE(status.refusedUploadCount, qint64(1));
        QCOMPARE(status.refusedUploads.size(), std::size_t(1));
        QCOMPARE(status.refusedUploads[0].table, QStringLiteral("projects"));
        QCOMPARE(status.refusedUploads[0].id, QStringLiteral("huge"));
        const QStringList errors = log.lines(test::LogCapture::Level::error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains("projects huge") && errors[0].contains("too large"),
            qPrintable(errors[0]));
        QCOMPARE(reporter_->reports.size(), std::size_t(1));
        QCOMPARE(reporter_->reports[0].reason,
            QStringLiteral("PowerSync upload entries rejected by the server"));
    }

    // Only a list with entries in it counts as a refusal. An "errors" value that is empty, null or
    // of another type must neither be logged nor reported, and the batch completes.
    void successWithoutRejectedEntriesCompletesQuietly_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("empty object") << QByteArray("{}");
        QTest::newRow("empty errors") << QByteArray(R"({"errors":[]})");
        QTest::newRow("errors not a list") << QByteArray(R"({"errors":"none"})");
        QTest::newRow("errors null") << QByteArray(R"({"ok":true,"errors":null})");
    }

    void successWithoutRejectedEntriesCompletesQuietly()
    {
        QFETCH(QByteArray, body);
        database_->enqueuePuts(2);
        server_->script = { { 200, body } };
        auto connector = makeConnector();
        test::LogCapture log;
        test::awaitTask(connector->uploadData(*database_));
        QVERIFY(log.lines(test::LogCapture::Level::error).isEmpty());
        QVERIFY(reporter_->reports.empty());
        QCOMPARE(queued(), 0);
    }

    // A 200 alone is not enough to complete a batch: the body must be a JSON object. The list "[]"
    // is valid JSON and still counts as a failure, like HTML or an empty body.
    void successWithABodyThatIsNoJsonObjectKeepsTheBatch_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("list") << QByteArray("[]");
        QTest::newRow("not JSON") << QByteArray("<html>ok</html>");
        QTest::newRow("empty") << QByteArray();
    }

    void successWithABodyThatIsNoJsonObjectKeepsTheBatch()
    {
        QFETCH(QByteArray, body);
        database_->enqueuePuts(2);
        server_->script = { { 200, body } };
        auto connector = makeConnector();
        QVERIFY(!uploadFailure(*connector).isEmpty());
        QCOMPARE(queued(), 2);
    }

    void hangingRequestIsAbandonedAfterTheTimeOutAndTheBatchStaysQueued()
    {
        database_->enqueuePuts(2);
        server_->script = { { 200, "{}", true } };
        auto connector = makeConnector(std::chrono::milliseconds(300));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(
            uploadFailure(*connector), QStringLiteral("sync/upload did not answer within 300 ms"));
        // The lower bound leaves some room for a timer that fires a little early. The upper one
        // equals makeConnector()'s default time-out, so staying below it shows that the 300 ms
        // given here were used.
        QVERIFY(clock.elapsed() >= 250);
        QVERIFY(clock.elapsed() < 10'000);
        QCOMPARE(server_->requests.size(), std::size_t(1));
        QCOMPARE(queued(), 2);

        // The next attempt goes through normally.
        test::awaitTask(connector->uploadData(*database_));
        QCOMPARE(queued(), 0);
    }

    void unreachableApiFailsAndKeepsTheBatch()
    {
        database_->enqueuePuts(2);
        // The address has to be read while the server exists. After the reset nothing listens on
        // that port, and makeConnector() cannot be used because it asks `server_` for the address.
        const QString address = server_->baseUrl();
        server_.reset();
        MosaSyncConnector connector(
            kUser, *auth_, { address, QString(), std::chrono::milliseconds(5000) });
        QString failure;
        try {
            test::awaitTask(connector.uploadData(*database_));
        } catch (const SyncUploadError &error) {
            failure = QString::fromUtf8(error.what());
            // Without an HTTP answer there is no status to carry. If nothing is thrown, `failure`
            // stays empty and the check of its beginning fails.
            QVERIFY(!error.status());
        }
        QVERIFY2(failure.startsWith("sync/upload failed: "), qPrintable(failure));
        QCOMPARE(queued(), 2);
    }

    void sendsNothingWhenAnotherAccountOrNobodyIsSignedIn_data()
    {
        QTest::addColumn<QString>("signedIn");
        QTest::newRow("another account") << "user-b";
        QTest::newRow("nobody") << "";
    }

    void sendsNothingWhenAnotherAccountOrNobodyIsSignedIn()
    {
        QFETCH(QString, signedIn);
        database_->enqueuePuts(3);
        // The connector is made while user-a is signed in and the account changes only afterwards.
        // It must then refuse both uploads and credentials with an error, instead of using the
        // other account's sign-in.
        auto connector = makeConnector();
        if (signedIn.isEmpty())
            auth_->signOut();
        else
            auth_->signIn(signedIn);
        QCOMPARE(uploadFailure(*connector),
            QStringLiteral("Auth user changed under the sync connector"));
        QCOMPARE(credentialsFailure(*connector),
            QStringLiteral("Auth user changed under the sync connector"));
        QVERIFY(server_->requests.empty());
        QCOMPARE(queued(), 3);
    }

    // A check made only before asking for the token would still see user-a. The account has to be
    // compared again once the token is there, or user-a's changes would go out under another
    // sign-in.
    void accountChangedWhileTheTokenWasFetchedSendsNothing()
    {
        database_->enqueuePuts(3);
        auth_->duringTokenRequest = [this] { auth_->signIn(QStringLiteral("user-b")); };
        auto connector = makeConnector();
        QCOMPARE(uploadFailure(*connector),
            QStringLiteral("Auth user changed under the sync connector"));
        QVERIFY(server_->requests.empty());
        QCOMPARE(queued(), 3);
    }

    void givesTheSyncServiceCredentialsOfThePinnedAccount()
    {
        auto connector = makeConnector();
        const std::optional<SyncCredentials> credentials
            = test::awaitTask(connector->fetchCredentials());
        QVERIFY(credentials.has_value());
        // makeConnector() passes the address with a slash at its end; the credentials must give it
        // without one.
        QCOMPARE(credentials->endpoint, QStringLiteral("http://127.0.0.1:9/sync"));
        QCOMPARE(credentials->token, QStringLiteral("token-1"));
        QCOMPARE(credentials->expiresAt, std::optional(auth_->expiry));
        QCOMPARE(auth_->tokenRequests, QList<bool> { false });

        auth_->withholdToken = true;
        QCOMPARE(credentialsFailure(*connector), QStringLiteral("No Firebase ID token available"));
    }

private:
    // Makes a connector pinned to kUser, whoever is signed in. `server_` and `auth_` must both
    // exist at this point. The sync address is only handed back in the credentials; uploads go to
    // the test server.
    std::unique_ptr<MosaSyncConnector> makeConnector(
        std::chrono::milliseconds timeout = std::chrono::milliseconds(10'000),
        qsizetype maxBatchBytes = MosaSyncConnector::kMaxBatchBytes)
    {
        return std::make_unique<MosaSyncConnector>(kUser,
            *auth_,
            MosaSyncConnector::Options { server_->baseUrl(),
                QStringLiteral("http://127.0.0.1:9/sync/"),
                timeout,
                maxBatchBytes });
    }

    // Runs one upload and returns the text of its error, or an empty text when it succeeded.
    // Comparing the result with a message therefore also fails when no error came.
    QString uploadFailure(MosaSyncConnector &connector)
    {
        try {
            test::awaitTask(connector.uploadData(*database_));
        } catch (const std::exception &error) {
            return QString::fromUtf8(error.what());
        }
        return {};
    }

    // The same for the credentials, which are thrown away when they do arrive.
    QString credentialsFailure(MosaSyncConnector &connector)
    {
        try {
            (void)test::awaitTask(connector.fetchCredentials());
        } catch (const std::exception &error) {
            return QString::fromUtf8(error.what());
        }
        return {};
    }

    // Read through the database's own interface, so that the real client can stand in.
    qint64 queued() { return test::awaitTask(database_->uploadQueueCount()); }

    // Looks at the queue without completing the batch. The limit of 1000 is far above the 120
    // changes of the largest test, and an empty queue gives an empty list.
    QStringList queuedIds()
    {
        QStringList ids;
        if (const auto batch = test::awaitTask(database_->getCrudBatch(1000))) {
            for (const CrudEntry &entry : batch->crud)
                ids.append(entry.id);
        }
        return ids;
    }

    std::shared_ptr<RecordingCrashReporter> reporter_;
    std::unique_ptr<UploadServer> server_;
    std::unique_ptr<test::FakeAuthClient> auth_;
    std::unique_ptr<test::FakeSyncDatabase> database_;
};

// Adds the class to the list that the test program's main() runs through. The .moc file is
// included below because Q_OBJECT stands in a .cpp file, so the generated code needs the class
// definition above it.
MOSALO_TEST(MosaSyncConnectorTest)
#include "mosa_sync_connector_test.moc"
