/*
 * Drives the dev server's legend reading over HTTP: `scan` posts a picture, and outcome reports go
 * through the test server's own `send`. Tests about refusals, limits and reports mostly script the
 * reader's answer, so they do not depend on what is in the picture; two others let the real reader
 * work on blank and drawn pictures. A report belongs to an earlier scan, so the tests for reports
 * always scan first and then use that scan's id in the path. Each run gets a fresh server.
 */
#include "dev_server.h"
#include "legend_scan_routes.h"
#include "request_size_guard.h"
#include "support/await_task.h"
#include "support/legend_picture.h"
#include "support/test_registry.h"
#include "sync_test_client.h"
#include "utils/json.h"

#include <QBuffer>
#include <QCoro/QCoroNetworkReply>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTest>

#include <memory>
#include <optional>

using namespace mosalo;

namespace {
const QString kQuery = QStringLiteral("projectId=kit-1&source=file&platform=linux&version=1.0");
// The fixed scanId lets the report tests build the outcome path without reading it from the
// answer.
const QByteArray kScripted = R"({"scanId":"scripted","status":"ok","rows":[]})";

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray whiteJpeg(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return encoded(image, "JPEG");
}

// A small white JPEG whose frame header announces `width` × `height`: a decoder that reads the
// header sees that size, and decoding the data would fail.
QByteArray jpegAnnouncing(int width, int height)
{
    QByteArray jpeg = whiteJpeg(64, 48);
    // Looks for the marker of a baseline frame, whose header holds the size; in a progressive JPEG
    // the marker is FF C2 and the search would fail.
    const qsizetype frame = jpeg.indexOf("\xFF\xC0");
    if (frame < 0)
        qFatal("No baseline frame header in the encoded JPEG");
    // Marker, length (2), precision (1), then height and width, big-endian.
    jpeg[frame + 5] = char(height >> 8);
    // For 8000 x 6000 the height 0x1770 becomes 0x17, 0x70 and the width 0x1F40 becomes 0x1F,
    // 0x40.
    jpeg[frame + 6] = char(height & 0xFF);
    jpeg[frame + 7] = char(width >> 8);
    jpeg[frame + 8] = char(width & 0xFF);
    return jpeg;
}

// %1 takes the id of the scan that is reported on.
const QString kOutcomeOf = QStringLiteral("/api/legend-scan/%1/outcome");
const QByteArray kOutcome
    = R"({"result":"added","rows":[{"index":0,"final":"310","how":"kept","symbol":{"final":null,"how":"none"}}]})";
} // namespace

// The stand-in's legend-reading routes: what they refuse, the hourly limit, and the answers of
// the real reader to pictures it cannot read a legend from.
class LegendScanRoutesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Also runs before every row of a data table, so the hourly count and the scripted answer
    // never carry over from one row to the next.
    void init() { server_ = std::make_unique<test::SyncTestServer>(); }
    void cleanup() { server_.reset(); }

    void refusesMalformedScansWithoutCountingThem_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("status");
        const QByteArray jpeg = whiteJpeg(400, 300);
        QTest::newRow("no token") << kQuery << QByteArray("image/jpeg") << jpeg << false << 401;
        QTest::newRow("no source") << QStringLiteral("projectId=&platform=linux&version=1.0")
                                   << QByteArray("image/jpeg") << jpeg << true << 400;
        QTest::newRow("unknown source")
            << QStringLiteral("projectId=&source=fax&platform=linux&version=1.0")
            << QByteArray("image/jpeg") << jpeg << true << 400;
        QTest::newRow("no version") << QStringLiteral("projectId=&source=file&platform=linux")
                                    << QByteArray("image/jpeg") << jpeg << true << 400;
        QTest::newRow("empty body")
            << kQuery << QByteArray("image/jpeg") << QByteArray() << true << 400;
        // PNG bytes under a JPEG content type; the next row has the reverse. Either mismatch gives
        // 415, so the route looks at both the header and the bytes.
        QTest::newRow("PNG picture") << kQuery << QByteArray("image/jpeg")
                                     << encoded(QImage::fromData(jpeg), "PNG") << true << 415;
        QTest::newRow("JPEG bytes sent as PNG")
            << kQuery << QByteArray("image/png") << jpeg << true << 415;
        QTest::newRow("text sent as JPEG")
            << kQuery << QByteArray("image/jpeg") << QByteArray("not a picture") << true << 415;
        // Begins like a JPEG, so it passes as the right format and fails only when it is read: 400
        // and not 415.
        QTest::newRow("JPEG start, then nothing readable")
            << kQuery << QByteArray("image/jpeg") << QByteArray("\xFF\xD8\xFF\xE0garbage") << true
            << 400;
    }
    void refusesMalformedScansWithoutCountingThem()
    {
        QFETCH(QString, query);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(bool, signedIn);
        QFETCH(int, status);
        auto &routes = server_->server().legendScan();
        // Only one scan is allowed, so counting the refused request would make the last one fail
        // with 429.
        routes.setHourlyLimit(1);
        const std::optional<QString> token
            = signedIn ? std::optional(server_->tokenFor(QStringLiteral("ann"))) : std::nullopt;
        // Sent before any answer is scripted, so the refusal comes from the route's own checks.
        const test::HttpAnswer refused = scan(query, contentType, body, token);
        QCOMPARE(refused.status, status);
        QVERIFY(refused.json().contains("error"));
        // The refused request used up nothing: the one scan of the hour is still there.
        routes.setScriptedAnswer(std::pair(200, kScripted));
        const QString annToken = server_->tokenFor(QStringLiteral("ann"));
        QCOMPARE(scan(kQuery, "image/jpeg", whiteJpeg(400, 300), annToken).status, 200);
    }

    void limitsEachAccountsScansAnHour()
    {
        auto &routes = server_->server().legendScan();
        qint64 now = 1'700'000'000'000;
        // The clock follows the local variable, so the test moves an hour ahead by adding to it.
        routes.setClock([&now] { return now; });
        routes.setHourlyLimit(2);
        routes.setScriptedAnswer(std::pair(200, kScripted));
        const QByteArray jpeg = whiteJpeg(400, 300);
        const QString ann = server_->tokenFor(QStringLiteral("ann"));
        QCOMPARE(scan(kQuery, "image/jpeg", jpeg, ann).status, 200);
        now += 60'000;
        QCOMPARE(scan(kQuery, "image/jpeg", jpeg, ann).status, 200);
        // The scans at 0 and 60,000 ms have used up ann's two; bo, just below, has a count of his
        // own.
        QCOMPARE(scan(kQuery, "image/jpeg", jpeg, ann).status, 429);
        QCOMPARE(
            scan(kQuery, "image/jpeg", jpeg, server_->tokenFor(QStringLiteral("bo"))).status, 200);
        // An hour after the first scan, one more is allowed.
        now += 3'540'000;
        // 60,000 + 3,540,000 ms is exactly one hour after the first scan, which no longer counts.
        // The second one still does, so there is room for one scan and the next is refused.
        QCOMPARE(scan(kQuery, "image/jpeg", jpeg, ann).status, 200);
        QCOMPARE(scan(kQuery, "image/jpeg", jpeg, ann).status, 429);
    }

    // A picture that can be decoded but yields no legend is not an error: the status is 200 and
    // the body says why. Only pictures over a size limit get 413, and their rows leave `answer`
    // empty because it is not looked at.
    void readsWhatItCanFromAPicture_data()
    {
        QTest::addColumn<QByteArray>("jpeg");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("answer");
        QTest::newRow("too small") << whiteJpeg(120, 40) << 200 << "too_small";
        QTest::newRow("no legend") << whiteJpeg(800, 600) << 200 << "nothing_found";
        // Decoding this many pixels is refused before any of them is decoded.
        QTest::newRow("too many pixels") << jpegAnnouncing(8000, 6000) << 413 << QString();
        // Four bytes over the limit: the JPEG start is added to a full allowance of filler.
        QTest::newRow("more bytes than a photo may have")
            << QByteArray("\xFF\xD8\xFF\xE0").append(devserver::kMaxPhotoBodyBytes, 'x') << 413
            << QString();
    }
    void readsWhatItCanFromAPicture()
    {
        QFETCH(QByteArray, jpeg);
        QFETCH(int, status);
        QFETCH(QString, answer);
        const test::HttpAnswer read
            = scan(kQuery, "image/jpeg", jpeg, server_->tokenFor(QStringLiteral("ann")));
        QCOMPARE(read.status, status);
        // An error body has none of the fields below, so the row ends with its status.
        if (status != 200)
            return;
        const Json body = read.json();
        QCOMPARE(QString::fromStdString(body.at("status").get<std::string>()), answer);
        QVERIFY(body.at("scanId").is_string());
        // The list of rows is present but empty, so a client can go through it without asking for
        // the status first.
        QCOMPARE(test::jsonText(body.at("rows")), QStringLiteral("[]"));
    }

    // No answer is scripted here, so the real reader has to find the first four rows of the drawn
    // table in a photographed version of it.
    void readsALegendTable()
    {
        const QByteArray photo = test::photographLegend(
            test::drawLegendTable(test::twelveDmcLegendRows().mid(0, 4), QSize(1200, 500)));
        const test::HttpAnswer read
            = scan(kQuery, "image/jpeg", photo, server_->tokenFor(QStringLiteral("ann")));
        QCOMPARE(read.status, 200);
        const Json body = read.json();
        QCOMPARE(body.at("status").get<std::string>(), std::string("ok"));
        QStringList codes;
        for (const Json &row : body.at("rows")) {
            const Json &code = row.at("code");
            // A row whose code was not read adds an empty string instead of throwing, so the
            // comparison below shows which row was missed.
            codes.append(
                code.is_string() ? QString::fromStdString(code.get<std::string>()) : QString());
            const Json &box = row.at("box");
            // A box is two corners in one list: entries 0 and 1 must lie before entries 2 and 3,
            // so a box without width or height fails.
            QCOMPARE(box.size(), size_t(4));
            QVERIFY(box[0].get<double>() < box[2].get<double>());
            QVERIFY(box[1].get<double>() < box[3].get<double>());
            QVERIFY(row.at("symbol").contains("mark"));
        }
        // The order counts too: rows have to come back in the order of the table.
        QCOMPARE(codes,
            QStringList({ QStringLiteral("310"),
                QStringLiteral("321"),
                QStringLiteral("666"),
                QStringLiteral("699") }));
    }

    void takesOneOutcomeReportPerScanOfTheSameAccount()
    {
        auto &routes = server_->server().legendScan();
        routes.setScriptedAnswer(std::pair(200, kScripted));
        const QString ann = server_->tokenFor(QStringLiteral("ann"));
        QCOMPARE(scan(kQuery, "image/jpeg", whiteJpeg(400, 300), ann).status, 200);
        const QString path = kOutcomeOf.arg(QStringLiteral("scripted"));
        // Another account's scan gets 404, the same as an id that is not there, so the answer does
        // not tell bo that the scan exists.
        QCOMPARE(
            server_->send("POST", path, server_->tokenFor(QStringLiteral("bo")), kOutcome).status,
            404);
        QCOMPARE(server_->send("POST", path, std::nullopt, kOutcome).status, 401);
        // The two refused attempts above did not use up the report. This one does, so the same
        // request gets 404 on the next line.
        QCOMPARE(server_->send("POST", path, ann, kOutcome).status, 200);
        QCOMPARE(server_->send("POST", path, ann, kOutcome).status, 404);
        QCOMPARE(routes.outcomes().size(), 1);
        QCOMPARE(routes.outcomes().front().scanId, QStringLiteral("scripted"));
        // The report is kept byte for byte as sent, not parsed and written out again.
        QCOMPARE(routes.outcomes().front().body, kOutcome);
    }

    // Each body breaks one rule of a report: it must be a JSON object with a known result and a
    // list of rows, and each row needs a final, an index that is not negative and a known how. A
    // symbol, when given, needs its own how.
    void refusesMalformedOutcomeReports_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not JSON") << QByteArray("{result");
        QTest::newRow("a list") << QByteArray("[]");
        QTest::newRow("unknown result") << QByteArray(R"({"result":"maybe","rows":[]})");
        QTest::newRow("no rows") << QByteArray(R"({"result":"added"})");
        QTest::newRow("row without final")
            << QByteArray(R"({"result":"added","rows":[{"index":0,"how":"kept"}]})");
        QTest::newRow("negative index")
            << QByteArray(R"({"result":"added","rows":[{"index":-1,"final":null,"how":"kept"}]})");
        QTest::newRow("unknown how") << QByteArray(
            R"({"result":"added","rows":[{"index":0,"final":null,"how":"guessed"}]})");
        QTest::newRow("symbol without how") << QByteArray(
            R"({"result":"closed","rows":[{"index":0,"final":null,"how":"kept","symbol":{"final":"A"}}]})");
        // Nesting this deep must end in an ordinary 400 and not bring the server down while it
        // parses.
        QTest::newRow("deep nesting") << test::nestedLists(4000);
    }
    void refusesMalformedOutcomeReports()
    {
        QFETCH(QByteArray, body);
        auto &routes = server_->server().legendScan();
        routes.setScriptedAnswer(std::pair(200, kScripted));
        const QString ann = server_->tokenFor(QStringLiteral("ann"));
        // The scan has to exist first; without it the report would get 404 and its body would not
        // be what is tested.
        QCOMPARE(scan(kQuery, "image/jpeg", whiteJpeg(400, 300), ann).status, 200);
        const QString path = kOutcomeOf.arg(QStringLiteral("scripted"));
        QCOMPARE(server_->send("POST", path, ann, body).status, 400);
        QVERIFY(routes.outcomes().isEmpty());
        // The scan still takes a well-formed report.
        QCOMPARE(server_->send("POST", path, ann, kOutcome).status, 200);
    }

private:
    // Posts one picture and waits for the answer; a missing token means no authorization header at
    // all.
    test::HttpAnswer scan(const QString &query,
        const QByteArray &contentType,
        const QByteArray &body,
        const std::optional<QString> &token)
    {
        QNetworkRequest request(
            QUrl(server_->server().baseUrl() + QStringLiteral("/api/legend-scan?") + query));
        request.setRawHeader("content-type", contentType);
        if (token)
            request.setRawHeader("authorization", "Bearer " + token->toUtf8());
        // The coroutine reads its captures through the lambda, so `exchange` stays a local that
        // lives until the task has finished.
        auto exchange = [&]() -> QCoro::Task<test::HttpAnswer> {
            std::unique_ptr<QNetworkReply> reply(network_.post(request, body));
            co_await reply.get();
            // The status and body are copied out here because the reply is deleted when the
            // coroutine ends.
            co_return test::HttpAnswer {
                reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()
            };
        };
        return test::awaitTask(exchange());
    }

    QNetworkAccessManager network_;
    std::unique_ptr<test::SyncTestServer> server_;
};

MOSALO_TEST(LegendScanRoutesTest)
#include "legend_scan_routes_test.moc"
