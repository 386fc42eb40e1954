#include "request_size_guard.h"

#include "json_response.h"
#include "utils/json.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QHttpServerRouterRule>

namespace mosalo::devserver {

namespace {

// Whether the body of `request`, or the size it announced, is larger than its route takes.
bool isOversized(const QHttpServerRequest &request)
{
    const qint64 limit = maxBodyBytes(request);
    if (request.body().size() > limit)
        return true;
    bool isNumber = false;
    const qint64 announced = request.value("content-length").trimmed().toLongLong(&isNumber);
    return isNumber && announced > limit;
}

// A rule that matches any oversized request, whatever its path and method, and no other.
class RequestSizeGuard final : public QHttpServerRouterRule {
public:
    using QHttpServerRouterRule::QHttpServerRouterRule;

protected:
    bool matches(const QHttpServerRequest &request, QRegularExpressionMatch *) const override
    {
        return isOversized(request);
    }
};

} // namespace

qint64 maxBodyBytes(const QHttpServerRequest &request)
{
    if (request.method() == QHttpServerRequest::Method::Put
        && request.url().path().startsWith(QLatin1String("/photos/")))
        return kMaxPhotoBodyBytes;
    return kMaxJsonBodyBytes;
}

void addRequestSizeGuard(QHttpServer &http)
{
    // The pattern is never used: the rule matches by size alone.
    http.route<RequestSizeGuard>(QStringLiteral("/"), [](const QHttpServerRequest &request) {
        const qint64 limit = maxBodyBytes(request);
        const Json body { { "error",
            { { "status", 413 },
                { "message",
                    "The request body is larger than " + std::to_string(limit) + " bytes" } } } };
        return jsonResponse(body, QHttpServerResponder::StatusCode::PayloadTooLarge);
    });
}

} // namespace mosalo::devserver
