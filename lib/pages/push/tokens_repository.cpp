/*
 * Registers and removes this device's push token at the API, in the name of the signed-in user.
 * Both operations build a JSON body and share one call, which fetches the ID token, sends the
 * request under a time limit and logs the outcome if it fails. Failures there end in the log, so a
 * caller cannot tell from the completed task whether the server accepted the token.
 */
#include "pages/push/tokens_repository.h"

#include "platform/auth/auth_client.h"
#include "platform/json_reply.h"
#include "utils/json.h"
#include "utils/logger.h"
#include "utils/service_addresses.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <exception>

namespace mosalo {

namespace {
constexpr const char *kPath = "/api/fcm/token";
// The platform the maker's API files this device's tokens under.
constexpr const char *kPushPlatform = "macos";
} // namespace

TokensRepositorySettings TokensRepositorySettings::fromBuild()
{
    TokensRepositorySettings settings;
    settings.apiHost = serviceAddresses().apiHost;
    return settings;
}

TokensRepository::TokensRepository(
    AuthClient &auth, PushTokenSource &tokens, TokensRepositorySettings settings, QObject *parent)
    : QObject(parent)
    , auth_(auth)
    , tokens_(tokens)
    , settings_(std::move(settings))
    , network_(std::make_unique<QNetworkAccessManager>())
{
}

TokensRepository::~TokensRepository() = default;

QCoro::Task<> TokensRepository::registerToken(AuthUser user)
{
    Q_UNUSED(user); // the ID token is the signed-in user's
    const auto token = tokens_.currentToken();
    // Without a device token there is nothing to file, so no request is made.
    if (!token)
        co_return;
    Json body = Json::object();
    body["token"] = token->toStdString();
    body["platform"] = kPushPlatform;
    co_await call("POST", QByteArray::fromStdString(body.dump()), settings_.registerTimeout);
}

QCoro::Task<> TokensRepository::unregisterToken(AuthUser user)
{
    Q_UNUSED(user);
    const auto token = tokens_.currentToken();
    if (!token)
        co_return;
    Json body = Json::object();
    body["token"] = token->toStdString();
    // Removal names only the token, without the platform, and has its own time limit.
    co_await call("DELETE", QByteArray::fromStdString(body.dump()), settings_.unregisterTimeout);
}

std::function<QCoro::Task<>(const AuthUser &)> TokensRepository::unregisterHook()
{
    // The hook keeps a weak pointer: called after the repository is gone, it completes without a
    // request.
    QPointer<TokensRepository> self(this);
    return [self](const AuthUser &user) -> QCoro::Task<> {
        if (self)
            co_await self->unregisterToken(user);
    };
}

// The arguments are taken by value because the coroutine suspends and references to the caller's
// temporaries would dangle.
QCoro::Task<> TokensRepository::call(
    QByteArray method, QByteArray body, std::chrono::milliseconds timeout)
{
    QPointer<TokensRepository> self(this);
    const QString name = QString::fromLatin1(method);
    try {
        const auto idToken = co_await auth_.idTokenResult(false);
        // The repository may be destroyed while the ID token is awaited, so this check must come
        // before settings_ and network_ are used.
        if (!self)
            co_return;
        if (!idToken) {
            logger().e("fcm/token " + name + " failed: no signed-in user");
            co_return;
        }
        QNetworkRequest request { QUrl(settings_.apiHost + QString::fromLatin1(kPath)) };
        request.setRawHeader("authorization", "Bearer " + idToken->token.toUtf8());
        request.setRawHeader("content-type", "application/json");
        // sendCustomRequest() serves both methods because the DELETE needs a body, which
        // deleteResource() does not take.
        ReplyPtr reply(network_->sendCustomRequest(request, method, body));
        // Owned here only, so that a repository closed meanwhile does not delete it a second time.
        reply->setParent(nullptr);
        bool timedOut = false;
        // Aborting finishes the reply and so resumes the wait below; the flag then tells a timeout
        // from other network errors. The reply is the timer's context, so a reply destroyed
        // earlier cancels the timer and the lambda never touches a flag that is gone.
        QTimer::singleShot(timeout, reply.get(), [&timedOut, raw = reply.get()] {
            timedOut = true;
            raw->abort();
        });
        co_await reply.get();
        if (timedOut) {
            logger().e("fcm/token " + name + " failed: no answer within "
                + QString::number(timeout.count()) + " ms");
            co_return;
        }
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // No status code means no HTTP answer arrived, for example after a failed connection, so
        // the network error is logged instead.
        if (!status.isValid()) {
            logger().e("fcm/token " + name + " failed: " + reply->errorString());
            co_return;
        }
        // Only 200 passes silently; another success code such as 204 is logged too.
        if (status.toInt() != 200)
            logger().e("fcm/token " + name + " responded " + QString::number(status.toInt()));
    } catch (const std::exception &error) {
        logger().e("fcm/token " + name + " failed: " + QString::fromUtf8(error.what()));
    }
}

} // namespace mosalo
