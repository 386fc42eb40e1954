/*
 * Runs the legend scan client against a local HTTP server and checks both what goes over the wire
 * and what the caller gets back. A test scripts an answer on the routes object, builds a
 * LegendScanApi from a token function, settings and a version function, awaits the coroutine, then
 * looks at the recorded request or at the failure carried by LegendScanException. Tests of the
 * JSON forms skip the network and call the readers and writers directly. The server starts on
 * first use and is dropped after each test, so scripted answers and recorded requests do not reach
 * the next one.
 */
#include "legend_scan_routes.h"
#include "services/legend_scan/legend_scan_api.h"
#include "support/await_task.h"
#include "support/legend_picture.h"
#include "support/log_capture.h"
#include "support/photo_stand_in.h"
#include "support/test_registry.h"
#include "support/trickling_server.h"
#include "utils/json.h"

#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTest>

#include <chrono>
#include <memory>
#include <optional>

using namespace mosalo;
using namespace std::chrono_literals;
using test::awaitTask;
using test::LogCapture;

// QTest carries table columns as QVariant, so these optional types must be known to the meta-type
// system before addColumn and QFETCH can use them. The macro has to stand at file scope, outside
// the unnamed namespace.
Q_DECLARE_METATYPE(std::optional<LegendRowMark>)
Q_DECLARE_METATYPE(std::optional<LegendScanFailure>)
Q_DECLARE_METATYPE(std::optional<LegendSymbol>)

namespace {
const QString kUid = QStringLiteral("alice");

// Encodes a plain picture in memory. Where the answer is scripted its content does not matter,
// only that the body is a real JPEG that can be compared byte for byte.
QByteArray smallJpeg()
{
    QImage image(200, 100, QImage::Format_RGB32);
    // A QImage made from a size has uninitialised pixels, so without the fill the encoded bytes
    // could differ between runs.
    image.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A buffer has no file name to take the format from, so the format is named here.
    image.save(&buffer, "JPEG");
    return bytes;
}

// Wraps a fixed token as the coroutine function the client asks for credentials; std::nullopt
// plays a signed-out user. The lambda owns its token, so the function stays usable after the
// argument is gone and can serve a scan and then an outcome report.
LegendScanApi::TokenFunction tokenOf(std::optional<QString> token)
{
    // A copy on every call: co_return of an lvalue moves from it in this QCoro version.
    return [token]() -> QCoro::Task<std::optional<QString>> { co_return std::optional(token); };
}

LegendScanApi::VersionFunction versionOf(QString version)
{
    // Builds a new string on each call, for the same reason as the token above: the captured
    // version must still be there for the next request.
    return [version]() -> QCoro::Task<QString> { co_return QString(version); };
}

LegendScanSettings scanSettingsFor(const QString &apiHost)
{
    // The timeouts keep their defaults, and the tests about slow servers shorten them afterwards.
    // The platform is fixed so that the expected query does not depend on the machine running the
    // test.
    LegendScanSettings settings;
    settings.apiHost = apiHost;
    settings.platform = QStringLiteral("linux");
    return settings;
}

// The failure a scan ends with; none when it gives an answer.
std::optional<LegendScanFailure> failureOf(QCoro::Task<LegendScanAnswer> task)
{
    // Only LegendScanException becomes a value. An exception of another type leaves this function,
    // so an unexpected error cannot pass for one of the known failures.
    try {
        awaitTask(std::move(task));
    } catch (const LegendScanException &error) {
        return error.failure();
    }
    return std::nullopt;
}

Json parsed(const char *text)
{
    return Json::parse(text);
}

// The row of an answer holding only `row`.
LegendRow onlyRow(const char *row)
{
    // Starts from the smallest answer the reader accepts, since a status is required, and adds the
    // row under test to it.
    Json answer = parsed(R"({"status":"ok"})");
    answer["rows"] = Json::array({ parsed(row) });
    // value(0) gives a default LegendRow if the list came back empty, where an index would read
    // out of range.
    return LegendScanAnswer::fromJson(answer).rows.value(0);
}
} // namespace

// The legend-reading client: its readers and writers, and its exchanges with the stand-in.
class LegendScanApiTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest calls this after each test function and each data row; the next call of standIn() then
    // starts a new server. The access manager is kept for the whole class.
    void cleanup() { standIn_.reset(); }

    void sendsThePhotoWithTheQueryAndHeadersTheServiceReads()
    {
        // The answer has no "rows" key, which reads as an empty list; that is why the expected
        // answer below ends in {}.
        routes().setScriptedAnswer(std::pair(200, QByteArray(R"({"scanId":"s1","status":"ok"})")));
        const QString token = standIn().server().auth().tokenFor(kUid);
        // The plus sign in the version is deliberate: left as it is in a query, many servers read
        // it as a blank.
        LegendScanApi api(&network_, tokenOf(token), standInSettings(), versionOf("2.1.0+57"));
        const QByteArray jpeg = smallJpeg();
        // The project id holds a blank and an ampersand. Unencoded, the ampersand would end the
        // projectId value after "kit 1" and begin another parameter.
        const LegendScanAnswer answer
            = awaitTask(api.scan(jpeg, QStringLiteral("kit 1&2"), LegendScanSource::paste));
        QCOMPARE(answer, (LegendScanAnswer { QStringLiteral("s1"), LegendScanStatus::ok, {} }));
        const auto &seen = routes().lastScan();
        // QVERIFY returns from the test when no request was recorded, so the lines below do not
        // dereference an empty optional.
        QVERIFY(seen.has_value());
        QCOMPARE(seen->path, QStringLiteral("/api/legend-scan"));
        // Compared as raw text, which fixes both the order of the four parameters and their
        // encoding: the blank becomes %20, the ampersand %26 and the plus %2B.
        QCOMPARE(seen->query,
            QStringLiteral("projectId=kit%201%262&source=paste&platform=linux&version=2.1.0%2B57"));
        QCOMPARE(seen->headers.value(QStringLiteral("authorization")), "Bearer " + token);
        QCOMPARE(seen->headers.value(QStringLiteral("content-type")), QStringLiteral("image/jpeg"));
        // The picture is the whole body, byte for byte, with no form or text encoding around it.
        QCOMPARE(seen->body, jpeg);
    }

    void turnsEachAnswerIntoAResultOrOneFailure_data()
    {
        // An empty failure means the scan must succeed. An empty "logged" means that the log is
        // not looked at, not that it has to stay empty.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<std::optional<LegendScanFailure>>("failure");
        QTest::addColumn<QString>("logged");
        // The status-code rows share this well-formed body, so the HTTP status alone makes the
        // difference: with 500 the scan fails although the body could be read.
        const QByteArray ok = R"({"scanId":"s1","status":"ok","rows":[{"code":"310"}]})";
        QTest::newRow("200") << 200 << ok << std::optional<LegendScanFailure>() << QString();
        // 400, 413 and 415 all end as badImage, so the caller cannot tell them apart; 429 has a
        // failure of its own.
        QTest::newRow("400") << 400 << ok << std::optional(LegendScanFailure::badImage)
                             << QString();
        QTest::newRow("413") << 413 << ok << std::optional(LegendScanFailure::badImage)
                             << QString();
        QTest::newRow("415") << 415 << ok << std::optional(LegendScanFailure::badImage)
                             << QString();
        QTest::newRow("429") << 429 << ok << std::optional(LegendScanFailure::limit) << QString();
        QTest::newRow("500") << 500 << ok << std::optional(LegendScanFailure::server)
                             << QStringLiteral("Legend scan answered 500");
        // A 200 whose body cannot be used counts as a server failure. The expected text stops
        // after the prefix, because what follows is the parser's wording.
        QTest::newRow("200 that is not JSON")
            << 200 << QByteArray("<html>") << std::optional(LegendScanFailure::server)
            << QStringLiteral("Legend scan answer could not be read: ");
        // Here the whole line is expected, because the text after the prefix is the message of the
        // answer's own reader.
        QTest::newRow("200 with an unknown status")
            << 200 << QByteArray(R"({"status":"blurry"})")
            << std::optional(LegendScanFailure::server)
            << QStringLiteral("Legend scan answer could not be read: Unknown status blurry");
        // A code given as a number refuses the whole answer. Unusable candidates, boxes and symbol
        // fields are milder: they are left out and the row is still read.
        QTest::newRow("200 with a row of the wrong type")
            << 200 << QByteArray(R"({"status":"ok","rows":[{"code":310}]})")
            << std::optional(LegendScanFailure::server)
            << QStringLiteral("Legend scan answer could not be read: ");
    }
    void turnsEachAnswerIntoAResultOrOneFailure()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(std::optional<LegendScanFailure>, failure);
        QFETCH(QString, logged);
        // Scripted before the scan, since the answer must be in place when the request arrives;
        // this call also starts the server.
        routes().setScriptedAnswer(std::pair(status, body));
        LegendScanApi api(&network_,
            tokenOf(standIn().server().auth().tokenFor(kUid)),
            standInSettings(),
            versionOf("1.0"));
        // Created after the server and the client, just before the scan whose lines are of
        // interest.
        const LogCapture log;
        QCOMPARE(failureOf(api.scan(smallJpeg(), QString(), LegendScanSource::file)), failure);
        if (!logged.isEmpty()) {
            // The filter keeps the lines that contain the fragment. Exactly one must be left, so a
            // failure logged twice fails the test as well.
            const QStringList lines = log.allLines().filter(logged);
            QCOMPARE(lines.size(), 1);
        }
    }

    void endsOfflineWithoutAnAnswerInTime()
    {
        // The server is given a valid answer, so the offline result comes from the 300 ms limit
        // and not from the content: a scan that takes too long is reported like a missing network.
        const test::TricklingServer stalled(R"({"status":"ok"})");
        LegendScanSettings settings = scanSettingsFor(stalled.baseUrl());
        settings.scanTimeout = 300ms;
        // No access manager is handed over, so this also covers a client built with nullptr.
        LegendScanApi api(nullptr, tokenOf(QStringLiteral("t")), settings, versionOf("1.0"));
        QCOMPARE(failureOf(api.scan(smallJpeg(), QString(), LegendScanSource::camera)),
            std::optional(LegendScanFailure::offline));
    }

    void aScanOutlivesItsClient()
    {
        const test::TricklingServer stalled(R"({"status":"ok"})");
        LegendScanSettings settings = scanSettingsFor(stalled.baseUrl());
        // The scan and the outcome report have separate limits. Both are shortened so that neither
        // coroutine holds the test up for the default time.
        settings.scanTimeout = 300ms;
        settings.outcomeTimeout = 300ms;
        auto api = std::make_unique<LegendScanApi>(
            nullptr, tokenOf(QStringLiteral("t")), settings, versionOf("1.0"));
        // Both coroutines are started and kept, not awaited, so that they are still under way when
        // the client is destroyed.
        auto scanning = api->scan(smallJpeg(), QString(), LegendScanSource::camera);
        auto reporting = api->reportOutcome(QStringLiteral("s1"), LegendOutcomeResult::closed, {});
        // Has to come before either await. From here on the coroutines must manage without the
        // members of the client they were started from.
        api.reset();
        QCOMPARE(failureOf(std::move(scanning)), std::optional(LegendScanFailure::offline));
        // The report must end without an exception, although it gets no answer and its client is
        // gone.
        awaitTask(std::move(reporting));
    }

    void endsOfflineWhenNothingListens()
    {
        // Port 0 lets the system pick a free port. Closing the server again leaves an address on
        // this machine where a connection is refused, without relying on a fixed port being
        // unused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        // The port is read before close(), because serverPort() gives 0 once the server no longer
        // listens.
        const QString address = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
        closed.close();
        LegendScanApi api(
            nullptr, tokenOf(QStringLiteral("t")), scanSettingsFor(address), versionOf("1.0"));
        QCOMPARE(failureOf(api.scan(smallJpeg(), QString(), LegendScanSource::drop)),
            std::optional(LegendScanFailure::offline));
    }

    void sendsNothingWhileSignedOut()
    {
        // Without a token the client gives up before sending. standInSettings() has already
        // started the server, so its start-up lies outside the log capture below.
        LegendScanApi api(&network_, tokenOf(std::nullopt), standInSettings(), versionOf("1.0"));
        const LogCapture log;
        // Being signed out ends a scan with the server failure, not with offline.
        QCOMPARE(failureOf(api.scan(smallJpeg(), QString(), LegendScanSource::gallery)),
            std::optional(LegendScanFailure::server));
        QVERIFY(!routes().lastScan().has_value());
        // The report has no failure to hand back: without a token it simply completes, and the
        // empty outcome list shows that no request arrived.
        awaitTask(api.reportOutcome(QStringLiteral("s1"), LegendOutcomeResult::closed, {}));
        QVERIFY(routes().outcomes().isEmpty());
        // The whole log is compared, so a single line about the missing token would fail the test.
        QCOMPARE(log.allLines(), QStringList());
    }

    void reportsTheOutcomeUnderTheEncodedScanId()
    {
        // The scan id holds a blank and a slash. Unencoded, the slash would add a path segment and
        // the server would see another route.
        routes().setScriptedAnswer(
            std::pair(200, QByteArray(R"({"scanId":"a b/c","status":"ok","rows":[]})")));
        LegendScanApi api(&network_,
            tokenOf(standIn().server().auth().tokenFor(kUid)),
            standInSettings(),
            versionOf("1.0"));
        const LegendScanAnswer answer
            = awaitTask(api.scan(smallJpeg(), QString(), LegendScanSource::file));
        // The first row has neither a final code nor a symbol, the second has both. In the body an
        // absent code is written as null, while an absent symbol leaves its key out.
        const QList<LegendOutcomeRow> rows {
            { 0, std::nullopt, LegendOutcomeHow::leftOut, std::nullopt },
            { 1,
                QStringLiteral("310"),
                LegendOutcomeHow::picked,
                LegendSymbolOutcome { QStringLiteral("A"), LegendSymbolHow::kept } },
        };
        const LogCapture log;
        // The id is the one read from the scan's answer, so the test covers the way from decoding
        // the answer to encoding the path.
        awaitTask(api.reportOutcome(*answer.scanId, LegendOutcomeResult::added, rows));
        QCOMPARE(routes().outcomes().size(), 1);
        const auto &outcome = routes().outcomes().front();
        QCOMPARE(outcome.path, QStringLiteral("/api/legend-scan/a%20b%2Fc/outcome"));
        // The server decodes %20 and %2F back, so the id arrives as it was sent out with the scan.
        QCOMPARE(outcome.scanId, QStringLiteral("a b/c"));
        // Compared as text, so the order of the keys counts too: index, final, how, then symbol.
        QCOMPARE(outcome.body,
            QByteArray(R"({"result":"added","rows":[{"index":0,"final":null,"how":"left_out"},)"
                       R"({"index":1,"final":"310","how":"picked",)"
                       R"("symbol":{"final":"A","how":"kept"}}]})"));
        // A second report of the same scan is refused; the caller only sees a log line.
        awaitTask(api.reportOutcome(*answer.scanId, LegendOutcomeResult::closed, {}));
        QCOMPARE(log.count(LogCapture::Level::warning,
                     QStringLiteral("Legend scan outcome answered 404")),
            1);
    }

    void logsAnOutcomeThatCouldNotBeSent()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const QString address = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
        closed.close();
        LegendScanApi api(
            nullptr, tokenOf(QStringLiteral("t")), scanSettingsFor(address), versionOf("1.0"));
        const LogCapture log;
        // A network error must not reach the caller: awaitTask would pass an exception on and fail
        // the test.
        awaitTask(api.reportOutcome(QStringLiteral("s1"), LegendOutcomeResult::added, {}));
        // The reason after the colon is the network layer's wording and is left out of the
        // comparison.
        QCOMPARE(log.count(LogCapture::Level::warning,
                     QStringLiteral("Legend scan outcome was not sent: ")),
            1);
    }

    void readsAnswers_data()
    {
        QTest::addColumn<QByteArray>("json");
        // A fragment of the exception's message, empty when the answer must be read. For a refused
        // answer the row count of 0 is not looked at.
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<int>("rows");
        QTest::newRow("ok without rows") << QByteArray(R"({"status":"ok"})") << QString() << 0;
        QTest::newRow("null rows")
            << QByteArray(R"({"status":"too_small","rows":null})") << QString() << 0;
        // An empty object and a null code both make a row, so no field of a row is required.
        QTest::newRow("two rows") << QByteArray(
            R"({"scanId":"s","status":"ok","rows":[{},{"code":null}]})")
                                  << QString() << 2;
        QTest::newRow("unknown status")
            << QByteArray(R"({"status":"maybe"})") << QStringLiteral("Unknown status maybe") << 0;
        // A missing status takes the same way as an unknown word and is named "null" in the
        // message.
        QTest::newRow("no status")
            << QByteArray(R"({"rows":[]})") << QStringLiteral("Unknown status null") << 0;
        // From here on a value of the wrong type refuses the answer, and the message names the
        // field.
        QTest::newRow("scan id of another type")
            << QByteArray(R"({"status":"ok","scanId":7})") << QStringLiteral("scanId") << 0;
        QTest::newRow("rows that are no list")
            << QByteArray(R"({"status":"ok","rows":{}})") << QStringLiteral("rows") << 0;
        QTest::newRow("a row that is no object")
            << QByteArray(R"({"status":"ok","rows":["310"]})") << QStringLiteral("row") << 0;
        QTest::newRow("read of another type")
            << QByteArray(R"({"status":"ok","rows":[{"read":[1]}]})") << QStringLiteral("read")
            << 0;
    }
    void readsAnswers()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, refusal);
        QFETCH(int, rows);
        // One body serves both outcomes: the first check fails when a bad answer was read, the one
        // in the catch block when a good answer was refused.
        try {
            const LegendScanAnswer answer
                = LegendScanAnswer::fromJson(Json::parse(json.toStdString()));
            QVERIFY2(refusal.isEmpty(), "the answer was read");
            QCOMPARE(answer.rows.size(), rows);
        } catch (const std::exception &error) {
            QVERIFY2(!refusal.isEmpty(), error.what());
            QVERIFY2(QString::fromUtf8(error.what()).contains(refusal), error.what());
        }
    }

    void readsRowMarks_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<std::optional<LegendRowMark>>("mark");
        QTest::newRow("corrected")
            << QByteArray(R"({"mark":"corrected"})") << std::optional(LegendRowMark::corrected);
        QTest::newRow("not read") << QByteArray(R"({"mark":"not_read"})")
                                  << std::optional(LegendRowMark::notRead);
        // "unknown" is itself a word the reader knows and differs from a word it does not know,
        // which is the next row.
        QTest::newRow("unknown") << QByteArray(R"({"mark":"unknown"})")
                                 << std::optional(LegendRowMark::unknown);
        // An unfamiliar mark becomes check and the answer is still read, unlike an unfamiliar
        // status. Null and a missing key mean no mark.
        QTest::newRow("other text")
            << QByteArray(R"({"mark":"smudged"})") << std::optional(LegendRowMark::check);
        QTest::newRow("null") << QByteArray(R"({"mark":null})") << std::optional<LegendRowMark>();
        QTest::newRow("none") << QByteArray("{}") << std::optional<LegendRowMark>();
    }
    void readsRowMarks()
    {
        QFETCH(QByteArray, row);
        QFETCH(std::optional<LegendRowMark>, mark);
        QCOMPARE(onlyRow(row.constData()).mark, mark);
    }

    void readsBoxes_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QRectF>("box");
        // The numbers are left, top, right and bottom, not a width and height: [0,0.25,1,0.3]
        // makes a box 1 wide and 0.05 high.
        QTest::newRow("four numbers") << QByteArray(R"({"box":[0,0.25,1,0.3]})")
                                      << QRectF(QPointF(0.0, 0.25), QPointF(1.0, 0.3));
        // A list of the wrong length, a text among the numbers or an object gives a null box, and
        // the row itself is still read.
        QTest::newRow("three numbers") << QByteArray(R"({"box":[0,0.25,1]})") << QRectF();
        QTest::newRow("one text") << QByteArray(R"({"box":[0,"0.25",1,0.3]})") << QRectF();
        QTest::newRow("an object") << QByteArray(R"({"box":{"left":0}})") << QRectF();
        QTest::newRow("none") << QByteArray("{}") << QRectF();
    }
    void readsBoxes()
    {
        QFETCH(QByteArray, row);
        QFETCH(QRectF, box);
        const QRectF read = onlyRow(row.constData()).box;
        // QRectF keeps a width and height, so the right and bottom edges are computed, 0.25 + 0.05
        // for the bottom here. Comparing edge by edge uses QCOMPARE's tolerance for doubles.
        QCOMPARE(read.left(), box.left());
        QCOMPARE(read.top(), box.top());
        QCOMPARE(read.right(), box.right());
        QCOMPARE(read.bottom(), box.bottom());
        QCOMPARE(read.isNull(), box.isNull());
    }

    void readsCandidatesAndCodes()
    {
        const LegendRow row
            = onlyRow(R"({"code":"310","read":"3I0","candidates":["310",5,null,"3110"]})");
        QCOMPARE(row.code, std::optional(QStringLiteral("310")));
        QCOMPARE(row.read, std::optional(QStringLiteral("3I0")));
        // The number and the null are dropped, and the remaining candidates keep their order.
        QCOMPARE(row.candidates, QStringList({ QStringLiteral("310"), QStringLiteral("3110") }));
        QCOMPARE(row.symbol, std::nullopt);
    }

    void readsSymbols_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<std::optional<LegendSymbol>>("symbol");
        // The "mark" key decides whether there is a symbol at all: without it the character and
        // outline are ignored, while a null mark still counts as present.
        QTest::newRow("without mark")
            << QByteArray(R"({"symbol":{"char":"A","outline":"M 0 0 L 9 9"}})")
            << std::optional<LegendSymbol>();
        QTest::newRow("not an object")
            << QByteArray(R"({"symbol":"A"})") << std::optional<LegendSymbol>();
        // An empty character and a picture that cannot be decoded read as absent, which leaves a
        // symbol equal to a default one.
        QTest::newRow("null mark, empty char, picture not Base64")
            << QByteArray(R"({"symbol":{"mark":null,"char":"","picture":"%%not base64%%"}})")
            << std::optional(LegendSymbol {});
        // The picture travels as Base64 text and is kept as the decoded bytes.
        QTest::newRow("everything") << QByteArray(
            R"({"symbol":{"mark":"not_read","char":"★","outline":"M 0 0 L 9 9","picture":"UE5H"}})")
                                    << std::optional(LegendSymbol { QStringLiteral("★"),
                                           QStringLiteral("M 0 0 L 9 9"),
                                           QByteArray("PNG"),
                                           LegendSymbolMark::notRead });
        // Fields of a wrong type are absent and do not refuse the answer; an unfamiliar mark
        // becomes check, as it does for rows.
        QTest::newRow("other mark, char of another type")
            << QByteArray(R"({"symbol":{"mark":"faint","char":7,"picture":12}})")
            << std::optional(LegendSymbol {
                   std::nullopt, std::nullopt, std::nullopt, LegendSymbolMark::check });
    }
    void readsSymbols()
    {
        QFETCH(QByteArray, row);
        QFETCH(std::optional<LegendSymbol>, symbol);
        QCOMPARE(onlyRow(row.constData()).symbol, symbol);
    }

    void writesTextForms()
    {
        QCOMPARE(LegendScanException(LegendScanFailure::badImage).toString(),
            QStringLiteral("LegendScanException(badImage)"));
        // The two forms differ: the text form has the type name and the C++ spelling, the wire
        // form has lower case words joined by underscores.
        QCOMPARE(toTextForm(LegendOutcomeHow::leftOut), QStringLiteral("LegendOutcomeHow.leftOut"));
        QCOMPARE(toWireText(LegendOutcomeHow::leftOut), QStringLiteral("left_out"));
        QCOMPARE(fromWireText<LegendScanStatus>(QStringLiteral("nothing_found")),
            std::optional(LegendScanStatus::nothingFound));
        // Reading accepts the wire spelling only; the C++ name gives no value.
        QCOMPARE(fromWireText<LegendScanStatus>(QStringLiteral("nothingFound")), std::nullopt);
        const LegendOutcomeRow row { 3,
            std::nullopt,
            LegendOutcomeHow::typed,
            LegendSymbolOutcome { std::nullopt, LegendSymbolHow::none } };
        QCOMPARE(row.toString(),
            QStringLiteral("LegendOutcomeRow(3, null, typed, LegendSymbolOutcome(null, none))"));
        // A symbol that is present but has no final character is written with a null inside,
        // unlike an absent symbol, whose key is left out.
        QCOMPARE(row.toJson().dump(),
            std::string(
                R"({"index":3,"final":null,"how":"typed","symbol":{"final":null,"how":"none"}})"));
    }

    // A legend table drawn, turned, softened and compressed like a phone photo, read by the
    // stand-in's real reader through the client.
    void readsAPhotographedLegendThroughTheRealReader()
    {
        // No answer is scripted in this test, so the server has to work out the rows from the
        // picture.
        LegendScanApi api(&network_,
            tokenOf(standIn().server().auth().tokenFor(kUid)),
            standInSettings(),
            versionOf("1.0"));
        const LegendScanAnswer answer = awaitTask(api.scan(
            test::twelveDmcLegendPhoto(), QStringLiteral("kit"), LegendScanSource::camera));
        QCOMPARE(answer.status, LegendScanStatus::ok);
        QVERIFY(answer.scanId.has_value());
        const auto printed = test::twelveDmcLegendRows();
        int right = 0;
        for (const LegendRow &row : answer.rows) {
            for (const auto &legend : printed) {
                // A row counts as sure when its code is right and it has no mark, or the mark that
                // says it was corrected.
                const bool sure = row.code == legend.code
                    && (!row.mark || row.mark == LegendRowMark::corrected);
                // A row marked check also counts if the right code is on offer: with "310"
                // printed, candidates "310" and "3110" are enough, whatever the row's own code
                // says.
                const bool settled
                    = row.mark == LegendRowMark::check && row.candidates.contains(legend.code);
                if (sure || settled) {
                    ++right;
                    // Leaves the inner loop, so one row adds at most one to the count.
                    break;
                }
            }
        }
        // Two of the twelve codes may be missed, because the picture is degraded on purpose.
        QVERIFY2(right >= 10, qPrintable(QStringLiteral("%1 of 12 codes read").arg(right)));
        // The count above would not notice extra rows, so rows read out of noise are caught here.
        QVERIFY(answer.rows.size() <= printed.size());
    }

private:
    // Started on first use: the readers' tests need none.
    test::PhotoStandIn &standIn()
    {
        if (!standIn_) {
            standIn_ = std::make_unique<test::PhotoStandIn>();
            // The function has to return a reference, so QVERIFY, which returns without a value,
            // cannot be used; qFatal ends the whole run.
            if (!standIn_->isListening())
                qFatal("The stand-in is not listening");
        }
        return *standIn_;
    }
    // Goes through standIn(), so scripting an answer is enough to start the server.
    devserver::LegendScanRoutes &routes() { return standIn().server().legendScan(); }
    LegendScanSettings standInSettings() { return scanSettingsFor(standIn().server().baseUrl()); }

    QNetworkAccessManager network_;
    std::unique_ptr<test::PhotoStandIn> standIn_;
};

// The class is declared in a .cpp file, so moc's output is included below to define its
// meta-object.
MOSALO_TEST(LegendScanApiTest)
#include "legend_scan_api_test.moc"
