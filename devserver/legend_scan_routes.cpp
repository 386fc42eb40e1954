/*
 * Answers the legend scan requests: one POST takes a JPEG and returns the rows read from it with a
 * scan id, and a second POST reports what became of those rows. The id links the two: openScans_
 * maps it to the account that scanned, and a valid report uses it up. A scan passes the sign-in,
 * query, body and format checks before it is decoded, counted against the hourly limit and read.
 * When an account is deleted, its scan times, open ids and reports are dropped.
 */
#include "legend_scan_routes.h"

#include "json_response.h"
#include "legend_reader.h"
#include "token_revocations.h"
#include "utils/json.h"

#include <QBuffer>
#include <QDateTime>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QImage>
#include <QImageReader>
#include <QUrl>
#include <QUuid>

#include <string>

namespace mosalo::devserver {

namespace {
using Status = QHttpServerResponder::StatusCode;

// The outcome handler also measures this path to cut the scan id out of an address.
const QString kScanPath = QStringLiteral("/api/legend-scan");
constexpr qint64 kHourMs = 3'600'000;

// Wire texts the service takes; the program's client sends exactly these.
const QStringList kSources = { QStringLiteral("camera"),
    QStringLiteral("gallery"),
    QStringLiteral("file"),
    QStringLiteral("paste"),
    QStringLiteral("drop") };
const QStringList kResults = { QStringLiteral("added"), QStringLiteral("closed") };
const QStringList kRowHows = { QStringLiteral("kept"),
    QStringLiteral("unticked"),
    QStringLiteral("picked"),
    QStringLiteral("typed"),
    QStringLiteral("custom"),
    QStringLiteral("left_out"),
    QStringLiteral("in_kit") };
const QStringList kSymbolHows = {
    QStringLiteral("kept"), QStringLiteral("typed"), QStringLiteral("photo"), QStringLiteral("none")
};

QHttpServerResponse scanError(Status status, const std::string &reason)
{
    return jsonResponse(Json { { "error", reason } }, status);
}

// The type is tested first because get() throws on a value that is not text. A missing key arrives
// here as null and fails.
bool isOneOf(const Json &value, const QStringList &texts)
{
    return value.is_string() && texts.contains(QString::fromStdString(value.get<std::string>()));
}

// Whether `object` holds `key` as text or null.
bool isTextOrNull(const Json &object, const char *key)
{
    // A missing key is refused while an explicit null passes, so a sender has to say that there is
    // no code.
    const auto found = object.find(key);
    return found != object.end() && (found->is_string() || found->is_null());
}

// Why an outcome report's body is not one, or empty when it is.
std::string outcomeProblem(const Json &body)
{
    // This test has to come first: value() below throws on anything but an object.
    if (!body.is_object())
        return "expected a JSON object";
    if (!isOneOf(body.value("result", Json()), kResults))
        return "expected result \"added\" or \"closed\"";
    const auto rows = body.find("rows");
    // An empty list passes.
    if (rows == body.end() || !rows->is_array())
        return "expected a list of rows";
    for (const Json &row : *rows) {
        if (!row.is_object())
            return "expected every row to be an object";
        const auto index = row.find("index");
        // The type test precedes get(), and it refuses 2.0 as well as "2", since neither is stored
        // as an integer.
        if (index == row.end() || !index->is_number_integer() || index->get<qint64>() < 0)
            return "expected every row to have an index of 0 or more";
        if (!isTextOrNull(row, "final"))
            return "expected every row to have a final code or null";
        if (!isOneOf(row.value("how", Json()), kRowHows))
            return "expected every row to say how it ended";
        // The symbol is optional, but one that is present must be complete.
        if (const auto symbol = row.find("symbol"); symbol != row.end()) {
            if (!symbol->is_object() || !isTextOrNull(*symbol, "final")
                || !isOneOf(symbol->value("how", Json()), kSymbolHows))
                return "expected a row's symbol to have a final letter or null and a how";
        }
    }
    return {};
}

// Why the query of a scan is not the service's, or empty when it is.
std::string queryProblem(const QUrlQuery &query)
{
    // projectId and version only have to be present; source and platform have their values tested
    // below.
    for (const char *key : { "projectId", "source", "platform", "version" }) {
        if (!query.hasQueryItem(QString::fromLatin1(key)))
            return std::string("expected the query parameter ") + key;
    }
    if (!kSources.contains(query.queryItemValue(QStringLiteral("source"))))
        return "expected source camera, gallery, file, paste or drop";
    if (query.queryItemValue(QStringLiteral("platform")).isEmpty())
        return "expected a platform";
    return {};
}

// One reader for the process: starting Tesseract takes longer than a reading, and every stand-in
// of a process answers on the thread that made it, one request at a time.
LegendReader &sharedReader()
{
    // Built on the first call, so Tesseract starts with the first picture that needs reading. A
    // failed start lasts as well: the reader then stays not ready until the process ends.
    static LegendReader reader;
    return reader;
}

// Both the declared type and the first bytes must say JPEG. Parameters after a semicolon and
// letter case are ignored, so "Image/JPEG; q=1" counts as image/jpeg.
bool isJpegRequest(const QHttpServerRequest &request)
{
    const QByteArray contentType = request.value("content-type").toLower();
    const QByteArray mediaType = contentType.split(';').front().trimmed();
    return mediaType == "image/jpeg" && request.body().startsWith("\xFF\xD8\xFF");
}
} // namespace

LegendScanRoutes::LegendScanRoutes(QHttpServer &http, const RequestAuth &auth, QObject *parent)
    : QObject(parent)
    , auth_(auth)
    , clock_([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    // With this object as the receiver, Qt ends the connection when the object is destroyed.
    connect(&auth_.revocations(),
        &TokenRevocations::accountDeleted,
        this,
        &LegendScanRoutes::forgetAccount);
    // The handlers capture this object, so it must live for as long as the server passes requests
    // to them.
    http.route(kScanPath,
        QHttpServerRequest::Method::Post,
        [this](const QHttpServerRequest &request) { return scan(request); });
    // A scan id is one percent-encoded path segment that may stand for a "/"; the address
    // argument matches across slashes, and the id is read from the path as it was sent.
    http.route(kScanPath + QStringLiteral("/<arg>/outcome"),
        QHttpServerRequest::Method::Post,
        [this](const QUrl &, const QHttpServerRequest &request) {
            const QString path = request.url().path(QUrl::FullyEncoded);
            const QString prefix = kScanPath + QLatin1Char('/');
            const QString suffix = QStringLiteral("/outcome");
            // The id is cut while still encoded and decoded only once. In
            // "/api/legend-scan/a%2Fb/outcome" the 30 characters less a prefix of 17 and a suffix
            // of 8 leave "a%2Fb", which becomes "a/b".
            const QString encoded
                = path.mid(prefix.size(), path.size() - prefix.size() - suffix.size());
            return takeOutcome(QUrl::fromPercentEncoding(encoded.toUtf8()), request);
        });
}

LegendScanRoutes::~LegendScanRoutes() = default;

// Keeps a sliding hour for each account. With a limit of 2 and scans at minutes 0 and 10, one at
// minute 30 is refused and one at minute 60 passes, because the first is then exactly an hour old.
// A refused try is not recorded, so it does not lengthen the wait.
bool LegendScanRoutes::admitScan(const QString &uid)
{
    const qint64 now = clock_();
    QList<qint64> &times = recentScans_[uid];
    times.removeIf([now](qint64 time) { return now - time >= kHourMs; });
    if (times.size() >= hourlyLimit_)
        return false;
    times.append(now);
    return true;
}

QHttpServerResponse LegendScanRoutes::scan(const QHttpServerRequest &request)
{
    const auto uid = auth_.userIdOf(request);
    if (!uid)
        return scanError(Status::Unauthorized, "unauthorized");
    LegendScanSeen seen {
        request.url().path(), request.url().query(QUrl::FullyEncoded), {}, request.body()
    };
    // Header names are lowered so that they can be looked up without regard to how the client
    // wrote them.
    for (const auto &[name, value] : request.headers())
        seen.headers.insert(QString::fromUtf8(name).toLower(), QString::fromUtf8(value));
    // Stored before the checks below, so a signed-in request that gets refused can be looked at
    // too.
    lastScan_ = std::move(seen);

    if (const std::string problem = queryProblem(request.query()); !problem.empty())
        return scanError(Status::BadRequest, problem);
    if (request.body().isEmpty())
        return scanError(Status::BadRequest, "expected a picture");
    if (!isJpegRequest(request))
        return scanError(Status::UnsupportedMediaType, "expected a JPEG picture");
    // A scripted answer replaces the decoding and reading only; the request must still pass the
    // checks above and the hourly limit.
    if (scriptedAnswer_) {
        if (!admitScan(*uid))
            return scanError(Status::TooManyRequests, "too many legend scans this hour");
        // A scripted scan id can take its outcome report like a read one.
        const Json scripted = parseJsonOrDiscarded(scriptedAnswer_->second);
        // The scripted body goes out as it stands even if it is not JSON; it just opens no scan
        // then.
        if (scripted.is_object() && scripted.contains("scanId") && scripted["scanId"].is_string())
            openScans_.insert(QString::fromStdString(scripted["scanId"].get<std::string>()), *uid);
        return QHttpServerResponse(QByteArrayLiteral("application/json"),
            scriptedAnswer_->second,
            static_cast<Status>(scriptedAnswer_->first));
    }

    QBuffer buffer;
    buffer.setData(request.body());
    buffer.open(QIODevice::ReadOnly);
    QImageReader decoder(&buffer, "jpeg");
    // Applies the orientation a camera stores beside the pixels, so a photo taken sideways reaches
    // the reader upright.
    decoder.setAutoTransform(true);
    // The size comes from the JPEG header, which lets the pixel limit act before memory is spent
    // on decoding.
    const QSize size = decoder.size();
    if (!size.isValid())
        return scanError(Status::BadRequest, "the picture could not be read");
    // Widened before multiplying: 50000 by 50000 is 2.5 billion, more than an int holds.
    if (qint64(size.width()) * size.height() > kMaxPixels)
        return scanError(Status::PayloadTooLarge, "the picture has too many pixels");
    const QImage picture = decoder.read();
    // A readable header does not mean that the pixel data can be decoded, hence the second test.
    if (picture.isNull())
        return scanError(Status::BadRequest, "the picture could not be read");
    // Counted once the picture is known to be one, so that a refused request costs nothing.
    if (!admitScan(*uid))
        return scanError(Status::TooManyRequests, "too many legend scans this hour");

    LegendReader &reader = sharedReader();
    if (!reader.isReady())
        return scanError(Status::ServiceUnavailable, "the legend reader has no language data");
    const Json reading = reader.read(picture);
    const QString scanId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The scan is opened whatever the reading's status, so a picture with no rows can have its
    // outcome reported too.
    openScans_.insert(scanId, *uid);
    Json answer = Json::object();
    answer["scanId"] = scanId.toStdString();
    answer["status"] = reading.at("status");
    answer["rows"] = reading.at("rows");
    return jsonResponse(answer);
}

QHttpServerResponse LegendScanRoutes::takeOutcome(
    const QString &scanId, const QHttpServerRequest &request)
{
    const auto uid = auth_.userIdOf(request);
    if (!uid)
        return scanError(Status::Unauthorized, "unauthorized");
    // An id that was not given out, one already used and one of another account get the same
    // answer, so the reply does not tell them apart.
    if (openScans_.value(scanId) != *uid)
        return scanError(Status::NotFound, "no such scan");
    const Json body = parseJsonOrDiscarded(request.body());
    if (const std::string problem = outcomeProblem(body); !problem.empty())
        return scanError(Status::BadRequest, problem);
    // Closed only after the body has passed, so a malformed report can be sent again with the same
    // id, while a second valid one finds no scan.
    openScans_.remove(scanId);
    outcomes_.append({ *uid, request.url().path(QUrl::FullyEncoded), scanId, request.body() });
    return jsonResponse(Json::object());
}

// Runs when the account is deleted. Its open ids go too, so a report that arrives later is
// answered with "no such scan".
void LegendScanRoutes::forgetAccount(const QString &uid)
{
    recentScans_.remove(uid);
    openScans_.removeIf([&uid](const auto &entry) { return entry.value() == uid; });
    outcomes_.removeIf([&uid](const LegendOutcomeSeen &seen) { return seen.uid == uid; });
}

} // namespace mosalo::devserver
