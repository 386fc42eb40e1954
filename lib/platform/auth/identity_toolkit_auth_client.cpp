/*
 * Signs users in over HTTP, keeps one session in memory and mirrors its user and refresh token in
 * the secret store. Account requests go through postAccounts and the renewal through refresh; both
 * end in postToService, which turns failures into AuthException. Operations on the signed-in
 * account that need an ID token get it from freshIdToken, which renews it when it is close to
 * expiry. The client can be destroyed, or session_ replaced, while a coroutine is suspended, so
 * code that resumes and needs them tests a QPointer before it touches members.
 */
#include "platform/auth/identity_toolkit_auth_client.h"

#include "build_settings.h"
#include "platform/auth/auth_exception.h"
#include "platform/auth/secret_store.h"
#include "platform/json_reply.h"
#include "utils/clock.h"
#include "utils/json.h"
#include "utils/logger.h"
#include "utils/service_addresses.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>

namespace mosalo {

namespace {

// Codes after which the stored session cannot be renewed any more; the user is signed out.
bool endsSession(const QString &code)
{
    // These are client codes, as AuthException maps them: a refused refresh token, for example,
    // arrives as INVALID_REFRESH_TOKEN and is compared here as "invalid-user-token". Codes such as
    // "network-request-failed" or "too-many-requests" are left out, so the session outlives them.
    return code == QLatin1String("user-not-found") || code == QLatin1String("user-disabled")
        || code == QLatin1String("user-token-expired")
        || code == QLatin1String("invalid-user-token");
}

QString withSlash(QString url)
{
    if (!url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    return url;
}

// Answers an empty string for a value that is not an object, a missing key and a value that is not
// text alike, so callers need a single isEmpty() test.
QString text(const Json &object, const char *key)
{
    if (!object.is_object())
        return {};
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return {};
    return QString::fromStdString(found->get<std::string>());
}

// Uses the internal-error code, which endsSession does not list, so a garbled answer to a renewal
// does not sign the user out.
AuthException malformedAnswer(const QString &what)
{
    return AuthException(auth_codes::internalError,
        QStringLiteral("The sign-in service gave an unexpected answer: ") + what);
}

// "expiresIn" is a text of whole seconds in the protocol; a number is accepted too.
std::optional<qint64> secondsOf(const Json &object, const char *key)
{
    // "3600" and 3600 both give 3600. Text with anything but a number in it, such as "3600s", and
    // a fractional number give no value, which the callers treat as a missing lifetime.
    const auto found = object.find(key);
    if (found == object.end())
        return std::nullopt;
    if (found->is_number_integer())
        return found->get<qint64>();
    if (found->is_string()) {
        bool ok = false;
        const qint64 seconds = QString::fromStdString(found->get<std::string>()).toLongLong(&ok);
        if (ok)
            return seconds;
    }
    return std::nullopt;
}

// The payload of a JWT-like token, decoded without checking the signature: the client only
// reads its claims, the services verify it.
Json tokenClaims(const QString &token)
{
    // The token has the form header.payload.signature, so the claims are part 1, in base64url
    // without padding. A token that does not fit yields an empty object instead of an error,
    // because sessionFrom reads claims only when the answer itself lacks the lifetime or the user
    // id.
    const auto parts = token.split(QLatin1Char('.'));
    if (parts.size() < 3)
        return Json::object();
    const auto decoded = QByteArray::fromBase64Encoding(
        parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    if (!decoded)
        return Json::object();
    const Json claims = parseJsonOrDiscarded(decoded.decoded.toStdString());
    return claims.is_object() ? claims : Json::object();
}

AuthException serviceError(int status, const QByteArray &body)
{
    // Two shapes are understood: {"error": {"message": …}} and a flat {"errorMessage": …}. An
    // "error" that is not an object makes text() return an empty string, which ends as a malformed
    // answer naming the status.
    const Json parsed = parseJsonOrDiscarded(body.toStdString());
    QString message;
    if (parsed.is_object() && parsed.contains("error"))
        message = text(parsed["error"], "message");
    else if (parsed.is_object())
        message = text(parsed, "errorMessage");
    if (message.isEmpty())
        return malformedAnswer(QStringLiteral("status %1 without an error code").arg(status));
    return AuthException::fromServiceError(message);
}

} // namespace

// Only the addresses and the key come from the build; the request timeout and the refresh margin
// keep the defaults of the struct.
AuthServiceSettings AuthServiceSettings::fromBuild()
{
    AuthServiceSettings settings;
    settings.accountsUrl = serviceAddresses().authServiceUrl;
    settings.tokenUrl = serviceAddresses().authTokenUrl;
    settings.apiKey = QString::fromUtf8(build::kAuthApiKey);
    return settings;
}

// Sends nothing and reads nothing: there is no current user until restoreSession() or a sign-in
// has filled session_.
IdentityToolkitAuthClient::IdentityToolkitAuthClient(
    AuthServiceSettings settings, std::shared_ptr<SecretStore> secrets, QObject *parent)
    : AuthClient(parent)
    , settings_(std::move(settings))
    , secrets_(std::move(secrets))
    , network_(std::make_unique<QNetworkAccessManager>())
{
}

// Defined here because the header only forward-declares QNetworkAccessManager, and the unique_ptr
// needs the complete type to delete it.
IdentityToolkitAuthClient::~IdentityToolkitAuthClient() = default;

std::optional<AuthUser> IdentityToolkitAuthClient::currentUser() const
{
    if (!session_)
        return std::nullopt;
    return session_->user;
}

// The reference points into session_ and dies with it. Callers copy what they need before their
// first co_await, since a sign-out may happen while they are suspended.
const AuthUser &IdentityToolkitAuthClient::requireUser() const
{
    if (!session_)
        throw AuthException(auth_codes::noCurrentUser, QStringLiteral("Nobody is signed in."));
    return session_->user;
}

QCoro::Task<> IdentityToolkitAuthClient::restoreSession()
{
    QPointer<IdentityToolkitAuthClient> self(this);
    const auto stored = co_await secrets_->read(sessionKey);
    // A sign-in may have completed while the store was being read; that newer session wins over
    // the stored one.
    if (!self || !stored || session_)
        co_return;
    const Json record = parseJsonOrDiscarded(stored->toStdString());
    Session session;
    session.user.uid = text(record, "uid");
    session.refreshToken = text(record, "refreshToken");
    // Without a uid or a refresh token the record can never produce an ID token, so it is removed
    // rather than read again at each start. A record that is not valid JSON ends here too, because
    // text() then returns empty strings.
    if (session.user.uid.isEmpty() || session.refreshToken.isEmpty()) {
        logger().w("The stored sign-in could not be read and is dropped.");
        co_await secrets_->remove(sessionKey);
        co_return;
    }
    // persist() writes a missing email as "", so an empty text is turned back into no email here.
    if (const QString email = text(record, "email"); !email.isEmpty())
        session.user.email = email;
    const auto anonymous = record.find("isAnonymous");
    session.user.isAnonymous
        = anonymous != record.end() && anonymous->is_boolean() && anonymous->get<bool>();
    // The ID token is not kept: the first request renews it with the refresh token.
    session_ = std::move(session);
    Q_EMIT authStateChanged(session_->user);
}

QCoro::Task<> IdentityToolkitAuthClient::persist()
{
    if (!session_)
        co_return;
    // The ID token and its expiry are left out. refresh() therefore needs to call this only when
    // the refresh token changes.
    const Json record = {
        { "uid", session_->user.uid.toStdString() },
        { "email", session_->user.email.value_or(QString()).toStdString() },
        { "isAnonymous", session_->user.isAnonymous },
        { "refreshToken", session_->refreshToken.toStdString() },
    };
    co_await secrets_->write(sessionKey, QByteArray::fromStdString(record.dump()));
}

QCoro::Task<> IdentityToolkitAuthClient::forget()
{
    // The session is cleared before the signal, so a directly connected listener that asks for
    // currentUser() finds nobody. The signal is sent only if someone was signed in, but the stored
    // record is removed in either case.
    const bool hadUser = session_.has_value();
    session_.reset();
    if (hadUser)
        Q_EMIT authStateChanged(std::nullopt);
    co_await secrets_->remove(sessionKey);
}

// The arguments are taken by value because the coroutine outlives the call expression: its frame
// must own them while the request is running.
QCoro::Task<Json> IdentityToolkitAuthClient::postToService(
    QString url, QByteArray body, QByteArray contentType, QString languageCode)
{
    QNetworkRequest request { QUrl(url) };
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setTransferTimeout(static_cast<int>(settings_.requestTimeout.count()));
    if (!languageCode.isEmpty())
        request.setRawHeader("X-Firebase-Locale", languageCode.toUtf8());
    ReplyPtr reply(network_->post(request, body));
    co_await reply.get();
    // No HTTP status means that no response arrived, for instance because the connection failed.
    // This gets the code network-request-failed, which leaves the session alone during a renewal.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw AuthException(auth_codes::networkRequestFailed,
            QStringLiteral("The sign-in service could not be reached (%1). Please check the "
                           "connection and try again.")
                .arg(reply->errorString()));
    const QByteArray answer = reply->readAll();
    const int code = status.toInt();
    // The body is read once into `answer`, since a second readAll() would find it empty; the same
    // bytes serve for the error and for the parsed result.
    if (code != 200)
        throw serviceError(code, answer);
    const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    if (!type.contains(QLatin1String("json"), Qt::CaseInsensitive))
        throw malformedAnswer(QStringLiteral("content type \"%1\"").arg(type));
    Json parsed = parseJsonOrDiscarded(answer.toStdString());
    if (!parsed.is_object())
        throw malformedAnswer(QStringLiteral("a body that is not a JSON object"));
    // An error can also arrive with status 200, so a body carrying "errorMessage" is treated as a
    // failure although it parsed well.
    if (parsed.contains("errorMessage"))
        throw serviceError(code, answer);
    co_return parsed;
}

// The operation becomes the end of the path: "lookup" is posted to "v1/accounts:lookup". The
// language code is optional, and postToService sends the locale header only when it is not empty.
QCoro::Task<Json> IdentityToolkitAuthClient::postAccounts(
    QString operation, Json body, QString languageCode)
{
    QUrl url(withSlash(settings_.accountsUrl) + QStringLiteral("v1/accounts:") + operation);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("key"), settings_.apiKey);
    url.setQuery(query);
    co_return co_await postToService(
        url.toString(), QByteArray::fromStdString(body.dump()), "application/json", languageCode);
}

// Builds a session without touching session_, so an exception from here leaves the current sign-in
// as it was. With `user` given, the caller's user is kept and only the tokens and the expiry come
// from the answer; without it, the user is read from the answer too.
IdentityToolkitAuthClient::Session IdentityToolkitAuthClient::sessionFrom(
    const Json &answer, const std::optional<AuthUser> &user) const
{
    Session session;
    session.idToken = text(answer, "idToken");
    session.refreshToken = text(answer, "refreshToken");
    if (session.idToken.isEmpty() || session.refreshToken.isEmpty())
        throw malformedAnswer(QStringLiteral("no token pair"));
    const Json claims = tokenClaims(session.idToken);
    const QDateTime now = appClock().now();
    // The relative lifetime is preferred because it is counted from the client's own clock: "3600"
    // received at 12:00 expires at 13:00, and with the default margin of five minutes
    // idTokenResult renews it from 12:55 on. The "exp" claim is an absolute time in seconds since
    // the epoch.
    if (const auto seconds = secondsOf(answer, "expiresIn"))
        session.expiresAt = now.addSecs(*seconds);
    else if (claims.contains("exp") && claims["exp"].is_number_integer())
        session.expiresAt = QDateTime::fromSecsSinceEpoch(claims["exp"].get<qint64>());
    else
        throw malformedAnswer(QStringLiteral("no token lifetime"));
    if (user) {
        session.user = *user;
        return session;
    }
    session.user.uid = text(answer, "localId");
    if (session.user.uid.isEmpty())
        session.user.uid = text(claims, "sub");
    if (session.user.uid.isEmpty())
        throw malformedAnswer(QStringLiteral("no user id"));
    // An answer without an email marks the user as anonymous; reload() can correct this later,
    // because it also looks at the linked providers.
    if (const QString email = text(answer, "email"); !email.isEmpty())
        session.user.email = email;
    else
        session.user.isAnonymous = true;
    return session;
}

// `answer` is a reference to a local of the calling coroutine, which stays alive because the
// caller awaits this task.
QCoro::Task<AuthUser> IdentityToolkitAuthClient::adoptSignIn(const Json &answer, bool announce)
{
    QPointer<IdentityToolkitAuthClient> self(this);
    Session session = sessionFrom(answer, std::nullopt);
    // Compared before session_ is overwritten. Signing in again as the same, unchanged user
    // replaces the tokens but sends no signal.
    const bool changed = !session_ || session_->user != session.user;
    session_ = std::move(session);
    // A copy, since a listener of the signal below may sign out and destroy the session before the
    // value is returned.
    const AuthUser user = session_->user;
    if (announce && changed)
        Q_EMIT authStateChanged(user);
    co_await persist();
    co_return user;
}

QCoro::Task<AuthUser> IdentityToolkitAuthClient::createUserWithEmailAndPassword(
    QString email, QString password)
{
    Json request = { { "email", email.toStdString() },
        { "password", password.toStdString() },
        { "returnSecureToken", true } };
    const Json answer = co_await postAccounts(QStringLiteral("signUp"), std::move(request));
    co_return co_await adoptSignIn(answer, true);
}

QCoro::Task<AuthUser> IdentityToolkitAuthClient::signInWithEmailAndPassword(
    QString email, QString password)
{
    Json request = { { "email", email.toStdString() },
        { "password", password.toStdString() },
        { "returnSecureToken", true } };
    const Json answer
        = co_await postAccounts(QStringLiteral("signInWithPassword"), std::move(request));
    co_return co_await adoptSignIn(answer, true);
}

QCoro::Task<> IdentityToolkitAuthClient::sendPasswordResetEmail(QString email, QString languageCode)
{
    Json request = { { "requestType", "PASSWORD_RESET" }, { "email", email.toStdString() } };
    co_await postAccounts(QStringLiteral("sendOobCode"), std::move(request), languageCode);
}

QCoro::Task<> IdentityToolkitAuthClient::reauthenticateWithPassword(QString email, QString password)
{
    // Proves the password by a full sign-in, yet keeps the current user: the uid must match the
    // one noted at the start, and then only the tokens and the expiry are taken over. No signal is
    // sent.
    QPointer<IdentityToolkitAuthClient> self(this);
    const QString uid = requireUser().uid;
    Json answer;
    try {
        Json request = { { "email", email.toStdString() },
            { "password", password.toStdString() },
            { "returnSecureToken", true } };
        answer = co_await postAccounts(QStringLiteral("signInWithPassword"), std::move(request));
    } catch (const AuthException &error) {
        // While somebody is signed in, "user-not-found" would read as if their own account were
        // gone. Here it only means that the typed address has no account, so it is reported as a
        // mismatch.
        if (error.code() == QLatin1String("user-not-found"))
            throw AuthException(auth_codes::userMismatch, error.message());
        throw;
    }
    if (!self || !session_ || session_->user.uid != uid)
        throw AuthException(
            auth_codes::noCurrentUser, QStringLiteral("The user signed out meanwhile."));
    Session proved = sessionFrom(answer, std::nullopt);
    if (proved.user.uid != uid)
        throw AuthException(auth_codes::userMismatch,
            QStringLiteral("This email address and password belong to another account."));
    session_->idToken = proved.idToken;
    session_->refreshToken = proved.refreshToken;
    session_->expiresAt = proved.expiresAt;
    co_await persist();
}

QCoro::Task<QString> IdentityToolkitAuthClient::freshIdToken()
{
    // idTokenResult answers nothing when there is no session; this turns that into an exception,
    // so callers can use the token without a test.
    const auto result = co_await idTokenResult(false);
    if (!result)
        throw AuthException(auth_codes::noCurrentUser, QStringLiteral("Nobody is signed in."));
    co_return result->token;
}

QCoro::Task<> IdentityToolkitAuthClient::updatePassword(QString newPassword)
{
    QPointer<IdentityToolkitAuthClient> self(this);
    const AuthUser user = requireUser();
    const QString token = co_await freshIdToken();
    Json request = { { "idToken", token.toStdString() },
        { "password", newPassword.toStdString() },
        { "returnSecureToken", true } };
    const Json answer = co_await postAccounts(QStringLiteral("update"), std::move(request));
    // The password is already changed at the service by now. If another user or nobody is signed
    // in, the new tokens belong to no current session and are dropped without an error.
    if (!self || !session_ || session_->user.uid != user.uid)
        co_return;
    // The change revokes the old refresh token, so the new pair replaces both.
    session_ = sessionFrom(answer, session_->user);
    co_await persist();
}

QCoro::Task<AuthUser> IdentityToolkitAuthClient::reload()
{
    QPointer<IdentityToolkitAuthClient> self(this);
    const QString uid = requireUser().uid;
    const QString token = co_await freshIdToken();
    Json request = { { "idToken", token.toStdString() } };
    const Json answer = co_await postAccounts(QStringLiteral("lookup"), std::move(request));
    const auto users = answer.find("users");
    // An empty list is reported with the same code as the service's USER_NOT_FOUND, so callers
    // have one code to test for a vanished account.
    if (users == answer.end() || !users->is_array() || users->empty())
        throw AuthException(
            QStringLiteral("user-not-found"), QStringLiteral("This account no longer exists."));
    const Json &found = users->front();
    if (text(found, "localId") != uid)
        throw malformedAnswer(QStringLiteral("another user"));
    if (!self || !session_ || session_->user.uid != uid)
        throw AuthException(
            auth_codes::noCurrentUser, QStringLiteral("The user signed out meanwhile."));
    AuthUser user = session_->user;
    const QString email = text(found, "email");
    user.email = email.isEmpty() ? std::nullopt : std::optional<QString>(email);
    bool hasProvider = false;
    if (const auto providers = found.find("providerUserInfo");
        providers != found.end() && providers->is_array()) {
        for (const auto &provider : *providers)
            hasProvider = hasProvider || !text(provider, "providerId").isEmpty();
    }
    // Anonymous means neither an email nor a named provider. A user with no email but one provider
    // entry with a "providerId" is therefore not anonymous.
    user.isAnonymous = !user.email && !hasProvider;
    // The store is written only when something differs. The updated user is returned, and
    // authStateChanged is not sent.
    if (user != session_->user) {
        session_->user = user;
        co_await persist();
    }
    co_return user;
}

QCoro::Task<> IdentityToolkitAuthClient::deleteUser()
{
    QPointer<IdentityToolkitAuthClient> self(this);
    const QString uid = requireUser().uid;
    const QString token = co_await freshIdToken();
    Json request = { { "idToken", token.toStdString() } };
    co_await postAccounts(QStringLiteral("delete"), std::move(request));
    // Forgets the session only if it is still that of the deleted account, so a user who signed in
    // during the request stays signed in.
    if (self && session_ && session_->user.uid == uid)
        co_await forget();
}

QCoro::Task<> IdentityToolkitAuthClient::signOutLocally()
{
    co_await forget();
}

QCoro::Task<AuthUser> IdentityToolkitAuthClient::signInAnonymously()
{
    Json request = { { "returnSecureToken", true } };
    const Json answer = co_await postAccounts(QStringLiteral("signUp"), std::move(request));
    co_return co_await adoptSignIn(answer, true);
}

QCoro::Task<AuthUser> IdentityToolkitAuthClient::signInWithCustomToken(QString token)
{
    Json request = { { "token", token.toStdString() }, { "returnSecureToken", true } };
    const Json answer
        = co_await postAccounts(QStringLiteral("signInWithCustomToken"), std::move(request));
    co_return co_await adoptSignIn(answer, true);
}

// Sends the current ID token along with the email and password, so the service updates the
// existing account instead of creating one. The uid is carried over from the session, while the
// email is the one passed in.
QCoro::Task<AuthUser> IdentityToolkitAuthClient::linkWithEmailAndPassword(
    QString email, QString password)
{
    QPointer<IdentityToolkitAuthClient> self(this);
    const QString uid = requireUser().uid;
    const QString token = co_await freshIdToken();
    Json request = { { "idToken", token.toStdString() },
        { "email", email.toStdString() },
        { "password", password.toStdString() },
        { "returnSecureToken", true } };
    const Json answer = co_await postAccounts(QStringLiteral("update"), std::move(request));
    if (!self || !session_ || session_->user.uid != uid)
        throw AuthException(
            auth_codes::noCurrentUser, QStringLiteral("The user signed out meanwhile."));
    AuthUser linked = session_->user;
    linked.email = email;
    linked.isAnonymous = false;
    session_ = sessionFrom(answer, linked);
    co_await persist();
    co_return linked;
}

// Hands out the token in memory while it has more than the refresh margin left. After
// restoreSession() the token is empty, so the first call renews it. A failed renewal reaches the
// caller as an exception; an empty result means that there is no session.
QCoro::Task<std::optional<IdTokenResult>> IdentityToolkitAuthClient::idTokenResult(
    bool forceRefresh)
{
    QPointer<IdentityToolkitAuthClient> self(this);
    if (!session_)
        co_return std::nullopt;
    const QDateTime renewFrom = session_->expiresAt.addMSecs(-settings_.refreshMargin.count());
    if (forceRefresh || session_->idToken.isEmpty() || !session_->expiresAt.isValid()
        || appClock().now() >= renewFrom) {
        co_await refresh();
        if (!self || !session_)
            co_return std::nullopt;
    }
    co_return IdTokenResult { session_->idToken, session_->expiresAt };
}

// Requires a session, which idTokenResult checks just before calling. The uid noted here shows
// afterwards whether the answer still belongs to the user who is signed in.
QCoro::Task<> IdentityToolkitAuthClient::refresh()
{
    QPointer<IdentityToolkitAuthClient> self(this);
    const QString uid = session_->user.uid;
    QUrl url(withSlash(settings_.tokenUrl) + QStringLiteral("v1/token"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("key"), settings_.apiKey);
    url.setQuery(query);
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
    // QUrlQuery leaves "+" as it is, and a form decoder reads that as a space. Encoding the token
    // first sends "a+b" as "a%2Bb", so it arrives intact.
    form.addQueryItem(QStringLiteral("refresh_token"),
        QString::fromLatin1(QUrl::toPercentEncoding(session_->refreshToken)));
    Json answer;
    std::exception_ptr failure;
    QString failureCode;
    try {
        answer = co_await postToService(url.toString(),
            form.query(QUrl::FullyEncoded).toUtf8(),
            "application/x-www-form-urlencoded",
            {});
    } catch (const AuthException &error) {
        // C++ does not allow co_await inside a catch handler, so the exception is kept and dealt
        // with below, where forget() can be awaited.
        failure = std::current_exception();
        failureCode = error.code();
    }
    if (failure) {
        // A transport failure keeps the session; only the service's verdict ends it.
        if (self && endsSession(failureCode) && session_ && session_->user.uid == uid) {
            logger().w("The sign-in session ended at the service: " + failureCode);
            co_await forget();
        }
        // Thrown on even after the session was forgotten, so the caller learns why it gets no
        // token.
        std::rethrow_exception(failure);
    }
    if (!self || !session_ || session_->user.uid != uid)
        co_return;
    QString idToken = text(answer, "id_token");
    if (idToken.isEmpty())
        idToken = text(answer, "access_token");
    const QString refreshToken = text(answer, "refresh_token");
    const auto seconds = secondsOf(answer, "expires_in");
    // Checked before session_ is changed: an incomplete answer leaves the old tokens in place.
    if (idToken.isEmpty() || !seconds)
        throw malformedAnswer(QStringLiteral("no renewed token"));
    session_->idToken = idToken;
    // The service may send a new refresh token or none. Only a different one must reach the store,
    // as a restart would otherwise resume with the old one.
    if (!refreshToken.isEmpty() && refreshToken != session_->refreshToken) {
        session_->refreshToken = refreshToken;
        // Set before the write suspends, so a request made meanwhile sees the new token with its
        // new expiry and does not start another renewal.
        session_->expiresAt = appClock().now().addSecs(*seconds);
        co_await persist();
        co_return;
    }
    session_->expiresAt = appClock().now().addSecs(*seconds);
}

} // namespace mosalo
