#include "services/desktop_access_service.h"

#include "build_settings.h"
#include "platform/json_reply.h"
#include "utils/json.h"
#include "utils/logger.h"
#include "utils/service_addresses.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

namespace mosalo {

namespace {
// Stored names: the API answers with them, and they are logged as analytics values.
constexpr std::pair<DesktopAccess, const char *> kStatusNames[] = {
    { DesktopAccess::allowed, "allowed" },
    { DesktopAccess::requested, "requested" },
    { DesktopAccess::none, "none" },
};

const QString kFetchPath = QStringLiteral("/api/desktop-access");
const QString kRequestPath = QStringLiteral("/api/desktop-access/request");

// The request could not be made or got no answer: no token, transport, time limit.
class RequestFailed final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Why a finished reply brought no usable answer: the deadline passed, no HTTP status arrived,
// or the transfer broke off after the status; none when the answer arrived whole.
std::optional<std::string> replyProblem(
    const QNetworkReply &reply, const ReplyDeadline &deadline, std::chrono::milliseconds timeout)
{
    if (deadline.passed())
        return "no answer within " + std::to_string(timeout.count()) + " ms";
    if (httpStatusOf(reply) == 0 || reply.error() != QNetworkReply::NoError)
        return reply.errorString().toStdString();
    return std::nullopt;
}

// The access an answer's body names. Throws MalformedAnswer for a body that is not a JSON
// object; absent for an object without a known "status" (other keys are ignored).
std::optional<DesktopAccess> parseAccess(const QByteArray &body)
{
    const Json answer = parseJsonOrDiscarded(body);
    if (answer.is_discarded())
        throw MalformedAnswer("the answer is not JSON: " + textExcerpt(body));
    if (!answer.is_object())
        throw MalformedAnswer("the answer is not a JSON object: " + jsonExcerpt(answer));
    const auto status = answer.find("status");
    if (status == answer.end() || !status->is_string())
        return std::nullopt;
    return desktopAccessFromStatus(QString::fromStdString(status->get<std::string>()));
}

// A short quote of the answer's "status", for the log line of an unknown one.
std::string statusExcerpt(const QByteArray &body)
{
    const Json answer = parseJsonOrDiscarded(body);
    const auto status = answer.find("status");
    return status == answer.end() ? std::string("no status") : jsonExcerpt(*status);
}
} // namespace

QString toStoredName(DesktopAccess access)
{
    for (const auto &[value, name] : kStatusNames) {
        if (value == access)
            return QString::fromLatin1(name);
    }
    Q_ASSERT(false);
    return {};
}

QString toTextForm(DesktopAccess access)
{
    return QStringLiteral("DesktopAccess.") + toStoredName(access);
}

std::optional<DesktopAccess> desktopAccessFromStatus(const QString &status)
{
    for (const auto &[value, name] : kStatusNames) {
        if (status == QLatin1String(name))
            return value;
    }
    return std::nullopt;
}

DesktopAccessException::DesktopAccessException(QString message)
    : std::runtime_error(("DesktopAccessException: " + message).toStdString())
    , message_(std::move(message))
{
}

QString DesktopAccessException::toString() const
{
    return QStringLiteral("DesktopAccessException: ") + message_;
}

DesktopAccessSettings DesktopAccessSettings::fromBuild()
{
    DesktopAccessSettings settings;
    settings.apiHost = serviceAddresses().apiHost;
    settings.platform = QString::fromUtf8(build::kPlatform);
    return settings;
}

DesktopAccessService::DesktopAccessService(
    AuthClient &auth, DesktopAccessSettings settings, QObject *parent)
    : QObject(parent)
    , auth_(auth)
    , settings_(std::move(settings))
    , network_(std::make_unique<QNetworkAccessManager>())
{
    while (settings_.apiHost.endsWith(QLatin1Char('/')))
        settings_.apiHost.chop(1);
}

DesktopAccessService::~DesktopAccessService() = default;

QCoro::Task<std::optional<DesktopAccess>> DesktopAccessService::fetchAccess(AuthUser)
{
    QPointer<DesktopAccessService> self(this);
    try {
        const auto token = co_await auth_.idTokenResult(false);
        if (!self)
            co_return std::nullopt;
        if (!token)
            throw RequestFailed("nobody is signed in");
        // Only the bearer token: these requests carry no client identification headers.
        QNetworkRequest request { QUrl(settings_.apiHost + kFetchPath) };
        request.setRawHeader("authorization", "Bearer " + token->token.toUtf8());
        ReplyPtr reply(network_->get(request));
        // The limit covers the whole request, so that an answer trickling in cannot hold the
        // start.
        const ReplyDeadline deadline(*reply, settings_.timeout);
        co_await reply.get();
        if (!self)
            co_return std::nullopt;
        const int status = httpStatusOf(*reply);
        if (status == 0 || deadline.passed())
            throw RequestFailed(*replyProblem(*reply, deadline, settings_.timeout));
        if (status != 200) {
            logger().e(QStringLiteral("desktop-access responded %1").arg(status));
            co_return std::nullopt;
        }
        if (const auto problem = replyProblem(*reply, deadline, settings_.timeout))
            throw RequestFailed(*problem);
        const QByteArray body = reply->readAll();
        const auto access = parseAccess(body);
        if (!access)
            throw MalformedAnswer("the answer holds no known status: " + statusExcerpt(body));
        co_return access;
    } catch (const std::exception &error) {
        logger().w(
            QStringLiteral("desktop-access fetch failed: ") + QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<DesktopAccess> DesktopAccessService::requestAccess(
    AuthUser, QString appVersion, QString osVersion)
{
    QPointer<DesktopAccessService> self(this);
    std::optional<IdTokenResult> token;
    try {
        token = co_await auth_.idTokenResult(false);
    } catch (const std::exception &error) {
        throw DesktopAccessException(QString::fromUtf8(error.what()));
    }
    if (!self)
        throw DesktopAccessException(QStringLiteral("the access service was closed"));
    if (!token)
        throw DesktopAccessException(QStringLiteral("nobody is signed in"));

    const Json body { { "platform", settings_.platform.toStdString() },
        { "osVersion", osVersion.toStdString() },
        { "appVersion", appVersion.toStdString() } };
    QNetworkRequest request { QUrl(settings_.apiHost + kRequestPath) };
    request.setRawHeader("authorization", "Bearer " + token->token.toUtf8());
    request.setRawHeader("content-type", "application/json");
    ReplyPtr reply(network_->post(request, QByteArray::fromStdString(body.dump())));
    const ReplyDeadline deadline(*reply, settings_.timeout);
    co_await reply.get();
    if (!self)
        throw DesktopAccessException(QStringLiteral("the access service was closed"));
    const int status = httpStatusOf(*reply);
    if (status == 0 || deadline.passed())
        throw DesktopAccessException(
            QString::fromStdString(*replyProblem(*reply, deadline, settings_.timeout)));
    const QString unknownAnswer = QStringLiteral("desktop-access/request responded %1").arg(status);
    if (status != 200)
        throw DesktopAccessException(unknownAnswer);
    if (const auto problem = replyProblem(*reply, deadline, settings_.timeout))
        throw DesktopAccessException(QString::fromStdString(*problem));
    std::optional<DesktopAccess> access;
    try {
        access = parseAccess(reply->readAll());
    } catch (const MalformedAnswer &error) {
        // The page shows this message, so a body that is not an object fails like any other
        // unusable answer instead of escaping as a decoder error.
        throw DesktopAccessException(
            unknownAnswer + QStringLiteral(", but ") + QString::fromUtf8(error.what()));
    }
    if (!access)
        throw DesktopAccessException(unknownAnswer);
    co_return *access;
}

} // namespace mosalo
