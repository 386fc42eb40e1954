/*
 * Checks a posted batch of events and appends it to an NDJSON log in the data folder. The route
 * handler parses the body, passes it through isBatch(), then writes its compact form with
 * appendToLog(), which also rotates the log. A bad batch ends in 400, a failed write in 500, and a
 * stored one in a count of its events.
 */
#include "events_route.h"

#include "utils/json.h"

#include <QDir>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonObject>

#include <string_view>

namespace mosalo::devserver {

namespace {

// True only for a key that is present and holds a non-empty string, so a missing key, null, a
// number and "" are refused alike.
bool isText(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() && !found->get<std::string>().empty();
}

bool isBatch(const Json &body)
{
    if (!body.is_object() || !isText(body, "surface") || !isText(body, "sessionId")
        || !isText(body, "deviceId"))
        return false;
    const auto events = body.find("events");
    if (events == body.end() || !events->is_array() || events->empty())
        return false;
    // One bad event refuses the whole batch, so nothing is stored in part. contains() comes before
    // operator[] because a const Json must not be indexed with a missing key. The time must be
    // written as an integer: 1700000000000 passes, while 1.7e12 parses as a floating-point number
    // and fails.
    for (const auto &event : *events) {
        if (!event.is_object() || !isText(event, "name") || !event.contains("time")
            || !event["time"].is_number_integer())
            return false;
        if (event.contains("properties") && !event["properties"].is_object())
            return false;
    }
    return true;
}

QHttpServerResponse rejected(const QString &reason)
{
    return QHttpServerResponse(QJsonObject { { QStringLiteral("error"), reason } },
        QHttpServerResponse::StatusCode::BadRequest);
}

// Appends `line` to the log at `path`, moving a log that would pass kMaxEventsLogBytes aside
// first.
bool appendToLog(const QString &path, const QByteArray &line)
{
    QFile file(path);
    // With the cap at 8388608 bytes, a log of 8388000 and a line of 1000 would make 8389000, so
    // the log is moved first. A line that lands exactly on the cap still goes into the current
    // file.
    if (file.exists() && file.size() + line.size() > kMaxEventsLogBytes) {
        const QString previous = path + QStringLiteral(".1");
        // QFile::rename() does not overwrite, so the older log has to go first or the move would
        // fail.
        QFile::remove(previous);
        if (!QFile::rename(path, previous))
            return false;
    }
    return file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(line) == line.size();
}

} // namespace

void addEventsRoute(QHttpServer &http, const QString &dataFolder)
{
    // Worked out once at registration and captured by value, so the handler does not depend on the
    // caller's string staying alive.
    const QString path = QDir(dataFolder).filePath(QStringLiteral("events.ndjson"));
    http.route(QStringLiteral("/api/events"),
        QHttpServerRequest::Method::Post,
        [path](const QHttpServerRequest &request) {
            const QByteArray text = request.body();
            // Read with the nesting limit, so the line written below is printed from a shallow
            // value; the compact form keeps a batch on one line.
            const Json body = parseJsonOrDiscarded(text);
            if (!isBatch(body))
                return rejected(QStringLiteral("malformed batch"));
            if (!appendToLog(path, QByteArray::fromStdString(body.dump()) + '\n'))
                return QHttpServerResponse(QHttpServerResponse::StatusCode::InternalServerError);
            return QHttpServerResponse(QJsonObject { { QStringLiteral("accepted"),
                                           static_cast<qint64>(body["events"].size()) } },
                QHttpServerResponse::StatusCode::Ok);
        });
}

} // namespace mosalo::devserver
