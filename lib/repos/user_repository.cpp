/*
 * Keeps the signed-in account in step with the authentication client and carries out account
 * actions through it, except deletion, which is an HTTP request to the configured API host.
 * Sign-in calls store the user they get back in currentUser_, while userChanged is sent from the
 * client's state signal alone. Coroutines that use members after a wait hold a guarded pointer,
 * since the object can be destroyed meanwhile. Failures reach the awaiting caller as exceptions,
 * except in the remote existence check, which logs them.
 */
#include "repos/user_repository.h"

#include "platform/auth/auth_exception.h"
#include "platform/json_reply.h"
#include "services/analytics_manager.h"
#include "services/mosa_shared_preferences.h"
#include "utils/crash_reporter.h"
#include "utils/logger.h"
#include "utils/service_addresses.h"
#include "utils/timeout_error.h"

#include <QCoro/QCoroNetworkReply>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace mosalo {

// The base is initialised before message_, so the text is copied into what() before it is moved
// from.
AccountDeletionException::AccountDeletionException(QString message)
    : std::runtime_error(("AccountDeletionException: " + message).toStdString())
    , message_(std::move(message))
{
}

QString AccountDeletionException::toString() const
{
    return QStringLiteral("AccountDeletionException: ") + message_;
}

UserRepositorySettings UserRepositorySettings::fromBuild()
{
    UserRepositorySettings settings;
    settings.apiHost = serviceAddresses().apiHost;
    return settings;
}

UserRepository::UserRepository(AuthClient &auth,
    MosaSharedPreferences &preferences,
    AnalyticsManager &analytics,
    UserRepositorySettings settings,
    QObject *parent)
    : QObject(parent)
    , auth_(auth)
    , preferences_(preferences)
    , analytics_(analytics)
    , settings_(std::move(settings))
    , network_(std::make_unique<QNetworkAccessManager>())
    , currentUser_(auth.currentUser())
{
    // deleteAccount appends "/api/account", so a leftover slash would be doubled; "host//" becomes
    // "host".
    while (settings_.apiHost.endsWith(QLatin1Char('/')))
        settings_.apiHost.chop(1);
    connect(&auth_, &AuthClient::authStateChanged, this, &UserRepository::onAuthStateChanged);
}

UserRepository::~UserRepository() = default;

void UserRepository::onAuthStateChanged(const std::optional<AuthUser> &user)
{
    if (!user) {
        logger().t("Auth State Changed. Firebase User is null");
        currentUser_.reset();
    } else {
        logger().t("Auth State Changed. UID = " + user->uid
            + ", email = " + user->email.value_or(QStringLiteral("null")));
        currentUser_ = user;
        CrashReporter::instance().setUserIdentifier(user->uid);
        analytics_.setAnalyticsUserId(user->uid);
    }
    // Sent after currentUser_ is updated, so a listener that reads currentUser() sees the same
    // user as the argument.
    Q_EMIT userChanged(currentUser_);
}

std::optional<AuthUser> UserRepository::fetchLoggedInUser() const
{
    // Asks the client rather than returning currentUser_, the copy kept here.
    return auth_.currentUser();
}

QCoro::Task<std::optional<AuthUser>> UserRepository::signIn(QString email, QString password)
{
    QPointer<UserRepository> self(this);
    const AuthUser user = co_await auth_.signInWithEmailAndPassword(email, password);
    if (!self)
        co_return user;
    // Set here as well, so currentUser() is right when the caller resumes, without relying on the
    // state signal having arrived. userChanged is not sent from here.
    currentUser_ = user;
    analytics_.loginSuccess(user.uid);
    logger().i("Logged in as " + user.email.value_or(email));
    co_return user;
}

QCoro::Task<AuthUser> UserRepository::createAccount(QString email, QString password)
{
    QPointer<UserRepository> self(this);
    const AuthUser user = co_await auth_.createUserWithEmailAndPassword(email, password);
    if (!self)
        co_return user;
    currentUser_ = user;
    analytics_.signupSuccess();
    logger().i("Created the account " + user.uid);
    co_return user;
}

QCoro::Task<> UserRepository::sendResetPasswordEmail(QString email)
{
    // Counted before the request, so attempts that fail are counted as well.
    analytics_.sendResetPasswordEmail();
    co_await auth_.sendPasswordResetEmail(email, QLocale().bcp47Name());
}

QCoro::Task<> UserRepository::reauthenticateWithPassword(QString password)
{
    const auto user = auth_.currentUser();
    if (!user || !user->email || user->email->isEmpty())
        throw std::runtime_error("No email/password user to re-authenticate");
    co_await auth_.reauthenticateWithPassword(*user->email, password);
}

QCoro::Task<> UserRepository::changePassword(QString currentPassword, QString newPassword)
{
    QPointer<UserRepository> self(this);
    // A failed re-authentication throws here, so the new password is not sent.
    co_await reauthenticateWithPassword(currentPassword);
    const auto user = auth_.currentUser();
    co_await auth_.updatePassword(newPassword);
    if (!self)
        co_return;
    analytics_.passwordChanged();
    logger().i("Password changed for " + (user ? user->uid : QString()));
}

QCoro::Task<> UserRepository::validateUserExistsRemoteAndLogoutIfNot()
{
    QPointer<UserRepository> self(this);
    const auto user = auth_.currentUser();
    if (!user)
        co_return;
    bool userIsGone = false;
    try {
        co_await auth_.reload();
    } catch (const AuthException &error) {
        logger().e(QStringLiteral("Error reloading the user from the server: ")
            + QString::fromUtf8(error.what()));
        // Only this code leads to a sign-out. Another failure, such as a lost connection, is
        // logged and leaves the user signed in.
        if (error.code() == QLatin1String("user-not-found")) {
            logger().e("The user " + user->uid + " does not exist remote. Logging out.");
            userIsGone = true;
        }
    } catch (const std::exception &error) {
        logger().e(QStringLiteral("Error reloading the user from the server: ")
            + QString::fromUtf8(error.what()));
    }
    if (userIsGone && self) {
        // Not awaited: the check finishes while the sign-out runs on its own.
        [[maybe_unused]] auto signingOut = signOut();
    }
}

QCoro::Task<> UserRepository::signOut(bool unregisterFcmToken)
{
    QPointer<UserRepository> self(this);
    if (unregisterFcmToken && currentUser_ && unregisterToken_) {
        // Copied into the coroutine, because currentUser_ can be reset or replaced while the hook,
        // which takes the user by reference, is still running.
        const AuthUser user = *currentUser_;
        co_await unregisterToken_(user);
        if (!self)
            co_return;
    }
    // currentUser_ is not cleared here; that happens in onAuthStateChanged when the client reports
    // no user. The token hook runs first, while the account is still signed in.
    co_await auth_.signOutLocally();
}

// Removes the account at the service and nothing more: the local session and currentUser_ are left
// as they were, so signing out afterwards is up to the caller.
QCoro::Task<> UserRepository::deleteAccount()
{
    QPointer<UserRepository> self(this);
    const auto user = auth_.currentUser();
    if (!user)
        throw AccountDeletionException(QStringLiteral("No signed-in user"));
    const auto token = co_await auth_.idTokenResult(false);
    if (!self)
        co_return;
    if (!token)
        throw AccountDeletionException(QStringLiteral("No signed-in user"));

    QNetworkRequest request { QUrl(settings_.apiHost + QStringLiteral("/api/account")) };
    request.setRawHeader("authorization", "Bearer " + token->token.toUtf8());
    ReplyPtr reply(network_->deleteResource(request));
    bool timedOut = false;
    // The reply is the timer's context, so the timeout lapses once the reply is destroyed. abort()
    // finishes the reply, which resumes the wait below, and the flag records why.
    QTimer::singleShot(settings_.deletionTimeout, reply.get(), [&timedOut, raw = reply.get()] {
        timedOut = true;
        raw->abort();
    });
    co_await reply.get();
    // Tested before the status, since an aborted request would otherwise be reported as an
    // ordinary network failure.
    if (timedOut)
        throw TimeoutError(QStringLiteral("api/account did not answer within %1 ms")
                               .arg(settings_.deletionTimeout.count()));
    // No status means that no HTTP answer arrived, which is a plain runtime_error. An answer other
    // than 200, even 204, becomes an AccountDeletionException carrying its code and body.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw std::runtime_error(
            "api/account request failed: " + reply->errorString().toStdString());
    const QByteArray body = reply->readAll();
    if (status.toInt() != 200)
        throw AccountDeletionException(QStringLiteral("api/account responded %1: %2")
                                           .arg(status.toInt())
                                           .arg(QString::fromUtf8(body)));
    logger().i("Deleted the account " + user->uid);
}

QCoro::Task<std::optional<AuthUser>> UserRepository::signInAnonymously()
{
    QPointer<UserRepository> self(this);
    std::optional<AuthUser> user;
    try {
        user = co_await auth_.signInAnonymously();
    } catch (const AuthException &error) {
        logger().e("Firebase Auth error during anonymous sign-in: " + error.code() + " - "
            + error.message());
        // Logged and passed on; other exception types reach the caller without this log line.
        throw;
    }
    if (self)
        currentUser_ = user;
    co_return user;
}

QCoro::Task<AuthUser> UserRepository::signInWithCustomToken(QString token)
{
    QPointer<UserRepository> self(this);
    const AuthUser user = co_await auth_.signInWithCustomToken(token);
    if (self)
        currentUser_ = user;
    co_return user;
}

QCoro::Task<> UserRepository::signUp(QString email, QString password)
{
    QPointer<UserRepository> self(this);
    if (!auth_.currentUser())
        throw std::runtime_error("No guest user to turn into an account");
    // The steps below run after the link has succeeded, so a failed attempt leaves currentUser_
    // and the preferences untouched.
    const AuthUser user = co_await auth_.linkWithEmailAndPassword(email, password);
    if (!self)
        co_return;
    currentUser_ = user;
    preferences_.setSignedInAccountType(QStringLiteral("registered"));
    preferences_.setSignedInEmail(email);
    preferences_.rememberAccount(QStringLiteral("registered"), user.uid);
    analytics_.signupSuccess();
}

} // namespace mosalo
