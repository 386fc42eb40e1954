/*
 * Runs the session as coroutines that share one generation counter: a restore, sign-out or
 * deletion takes a new number, and a restore that resumes under another number stops without
 * setting a state. Start, login and retry all lead to restore(), whose steps are guest check,
 * stored account details, access decision, database open and completed state. The way out changes
 * the state first, then waits for the per-user objects to go, and closes or deletes the database
 * last. The object may be destroyed while a coroutine is suspended, so a LifeGuard is tested after
 * a co_await before members are used again.
 */
#include "pages/initial/initial_cubit.h"

#include "platform/auth/auth_exception.h"
#include "platform/channel_registry.h"
#include "repos/background_write.h"
#include "repos/user_repository.h"
#include "services/analytics_manager.h"
#include "services/color_codes_service.h"
#include "services/desktop_access_service.h"
#include "services/mosa_shared_preferences.h"
#include "sync/sync_database_service.h"
#include "utils/crash_reporter.h"
#include "utils/logger.h"

#include <QCoro/QCoroTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <QVariantMap>

#include <chrono>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <memory>
#include <typeinfo>

namespace mosalo {

namespace {

// The one account type restoreSteps() stores; a guest is signed out before that point.
const QString kRegistered = QStringLiteral("registered");

// The per-user objects leave when the state changes, at the next turn of the event loop; the
// session waits that turn before it closes or deletes the database they read.
QCoro::Task<> endOfFrame()
{
    // Even a sleep of zero goes through a timer, so the coroutine resumes from the event loop and
    // not on the caller's stack.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

QString textOf(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

// The class name of `error` without its namespace: "AccountDeletionException", "TimeoutError",
// "runtime_error".
QString errorTypeName(const std::exception &error)
{
    // typeid on a reference to a polymorphic class gives the dynamic type, so a handler that
    // caught std::exception still learns the derived class.
    const char *mangled = typeid(error).name();
    int status = 0;
    // __cxa_demangle() allocates its result with malloc, hence the std::free deleter. If it fails,
    // status is not 0 and the mangled name is used as it is.
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    QString name = QString::fromUtf8(status == 0 && demangled ? demangled.get() : mangled);
    // For "mosalo::TimeoutError" the scope is found at 6 and mid(8) leaves "TimeoutError"; -1
    // means there is no scope and the name stays whole.
    const auto scope = name.lastIndexOf(QStringLiteral("::"));
    return scope < 0 ? name : name.mid(scope + 2);
}

// "uid:type:source" of every remembered account, joined by ",".
QString knownAccountsText(const QList<KnownAccount> &accounts)
{
    // An empty list gives an empty string.
    QStringList entries;
    for (const KnownAccount &account : accounts)
        entries << account.uid + QLatin1Char(':') + account.type + QLatin1Char(':')
                + account.source;
    return entries.join(QLatin1Char(','));
}

// Answers calls on the analytics channel. An unknown method gets an invalid QVariant, an "event"
// call an empty string, so the two replies stay distinct.
QCoro::Task<QVariant> handleAnalyticsCall(
    AnalyticsManager *analytics, QString method, QVariant arguments)
{
    if (method != QLatin1String("event"))
        co_return QVariant();
    // Arguments that are not a map become an empty map, so such a call has no name and records
    // nothing.
    const QVariantMap call = arguments.toMap();
    logger().t(QStringLiteral("Analytics channel event: ")
        + QString::fromUtf8(
            QJsonDocument(QJsonObject::fromVariantMap(call)).toJson(QJsonDocument::Compact)));
    const QString name = call.value(QStringLiteral("eventName")).toString();
    // A call without a name has nothing to record; the host is still answered.
    if (!name.isEmpty()) {
        // A missing key gives an invalid QVariant and an explicit null a null one. Both become
        // nullopt, so absent details are not recorded as an empty text.
        const QVariant details = call.value(QStringLiteral("details"));
        analytics->logPlatformNativeEvent(name,
            details.isValid() && !details.isNull() ? std::optional(details.toString())
                                                   : std::nullopt);
    }
    co_return QString();
}

} // namespace

QString InitialCubit::retryFailedMessage()
{
    return QStringLiteral("Something went wrong. Please try again later.");
}

// Keeps references only, so the services must outlive this object. No session work starts before
// init().
InitialCubit::InitialCubit(UserRepository &users,
    SyncDatabaseService &database,
    MosaSharedPreferences &preferences,
    AnalyticsManager &analytics,
    DesktopAccessService &desktopAccess,
    ColorCodesService &colorCodes,
    BundleVersion bundle,
    PushLayerHooks push,
    ChannelRegistry *channels,
    QObject *parent)
    : StateHolder(InitialLoading {}, parent)
    , users_(users)
    , database_(database)
    , preferences_(preferences)
    , analytics_(analytics)
    , desktopAccess_(desktopAccess)
    , colorCodes_(colorCodes)
    , bundle_(std::move(bundle))
    , push_(std::move(push))
    , channels_(channels)
{
    installAnalyticsHandler();
}

InitialCubit::~InitialCubit() = default;

void InitialCubit::installAnalyticsHandler()
{
    if (!channels_)
        return;
    // The handler captures the manager and not this, so it does not depend on the cubit being
    // alive when a call arrives.
    AnalyticsManager *analytics = &analytics_;
    channels_->setAppHandler(
        QString::fromLatin1(kAnalyticsChannel), [analytics](QString method, QVariant arguments) {
            return handleAnalyticsCall(analytics, std::move(method), std::move(arguments));
        });
}

// The session sets its states only through here, which keeps the two analytics flags right. A
// state equal to the present one is dropped and notifies nobody.
void InitialCubit::emitSessionState(InitialState next)
{
    if (isClosed() || next == state())
        return;
    if (const auto *complete = std::get_if<InitialInitializationComplete>(&next)) {
        // Logged at the first completed state only; a later login in the same run does not count
        // as another start.
        if (!appReadyLogged_) {
            appReadyLogged_ = true;
            // The second argument tells whether loading led straight to completion. Loading, then
            // complete gives true; loading, sign-in, loading, complete gives false, because
            // leftDirectRoad_ is never reset.
            analytics_.appReady(
                firstLaunch_.value_or(false), !leftDirectRoad_, toStoredName(complete->syncMode));
        }
    } else if (!std::holds_alternative<InitialLoading>(next)) {
        leftDirectRoad_ = true;
    }
    emitState(std::move(next));
}

// Called between the change of state and the closing of the database. Other work can run during
// the wait, so callers test their guard, and where it matters the generation, afterwards.
QCoro::Task<> InitialCubit::accountReleased()
{
    if (accountRelease_)
        co_await accountRelease_();
    else
        co_await endOfFrame();
}

// The order counts: the preferences are read only once they are loaded, and the listener is
// connected before a restore or a signed-out start begins, so that a sign-out during either is
// noticed.
QCoro::Task<> InitialCubit::init()
{
    LifeGuard guard(this);
    co_await preferences_.initialized();
    if (!guard)
        co_return;
    co_await colorCodes_.loaded();
    if (!guard)
        co_return;
    // A value is already there if init() runs again, so the check and its event happen once per
    // object.
    if (!firstLaunch_) {
        firstLaunch_ = preferences_.firstStartCheck();
        if (*firstLaunch_)
            analytics_.launchFirstTime();
    }
    connectTo(&users_, &UserRepository::userChanged, [this](const std::optional<AuthUser> &user) {
        onUserChanged(user);
    });
    if (const auto user = users_.fetchLoggedInUser()) {
        startRestore(*user);
    } else {
        // Awaited, unlike the restore: init() goes on only after the sign-in state is set and the
        // database was dealt with.
        co_await lostSessionStart();
        if (!guard)
            co_return;
    }
    // Runs beside the restore; a deleted account signs out, and the listener shows the sign-in.
    finishInBackground(users_.validateUserExistsRemoteAndLogoutIfNot(),
        QStringLiteral("Checking that the account still exists failed: "));
}

void InitialCubit::onUserChanged(const std::optional<AuthUser> &user)
{
    // Only the loss of the user matters here, for login(), createAccount() and anonymousSignIn()
    // start the restore themselves. In the two named states the loss is ignored, so that their
    // screen is not replaced by the sign-in.
    if (user || std::holds_alternative<InitialSessionLost>(state())
        || std::holds_alternative<InitialRecoveryWaiting>(state()))
        return;
    finishInBackground(startWithoutSession(),
        QStringLiteral("Closing the signed-out account's database failed: "));
}

QCoro::Task<> InitialCubit::lostSessionStart()
{
    LifeGuard guard(this);
    std::optional<QString> failure;
    try {
        if (const auto type = preferences_.lostSessionAccountType())
            analytics_.authSessionLost(*type, knownAccountsText(preferences_.knownAccounts()));
        co_await startWithoutSession();
    } catch (const std::exception &error) {
        // Someone has signed in meanwhile. Another signed-out start would overtake that user's
        // restore, so the failure is passed on instead.
        if (guard && users_.currentUser())
            throw;
        // C++ allows no co_await inside a handler, so the failure is kept as text and dealt with
        // after the block.
        failure = textOf(error);
    }
    if (!failure || !guard)
        co_return;
    logger().e("Guest recovery failed at launch: " + *failure);
    CrashReporter::instance().recordError(*failure, {}, QStringLiteral("guest recovery at launch"));
    // The second attempt has no handler: if it fails too, the exception passes through init() to
    // its caller.
    co_await startWithoutSession();
}

QCoro::Task<> InitialCubit::startWithoutSession()
{
    // Taken before anything else, so that a restore still running finds itself overtaken at its
    // next check.
    const quint64 generation = nextGeneration();
    emitSessionState(InitialSignInRequired { preferences_.signedInEmail() });
    LifeGuard guard(this);
    co_await accountReleased();
    // A restore that began meanwhile owns the database now.
    if (!guard || !isCurrent(generation))
        co_return;
    // Also when a restore is still opening it: the service closes after that open, and the
    // overtaken restore leaves the state alone.
    co_await database_.close();
}

// restore() takes the user by value, so the copy lives in its coroutine frame and the caller's
// reference may end while it runs.
void InitialCubit::startRestore(const AuthUser &user)
{
    // Not awaited: the restore shows its own outcome, failures included.
    [[maybe_unused]] auto restoring = restore(user);
}

QCoro::Task<> InitialCubit::restore(AuthUser user)
{
    // The number is handed down so that all steps compare with the same one. If two restores take
    // 4 and 5, the one holding 4 stops at its next check.
    const quint64 generation = nextGeneration();
    LifeGuard guard(this);
    std::optional<QString> failure;
    try {
        co_await restoreSteps(user, generation);
    } catch (const std::exception &error) {
        failure = textOf(error);
    }
    // The failure of an overtaken restore is dropped without a log entry; the newer run decides
    // the state.
    if (!failure || !guard || !isCurrent(generation))
        co_return;
    // Without this the screen would keep its spinner, and no Retry would be offered.
    logger().e("Restoring the session of " + user.uid + " failed: " + *failure);
    emitSessionState(InitialError { retryFailedMessage() });
}

QCoro::Task<> InitialCubit::restoreSteps(AuthUser user, quint64 generation)
{
    LifeGuard guard(this);
    if (isGuest(user)) {
        // The desktop keeps no guest accounts.
        co_await users_.signOut();
        if (!guard)
            co_return;
        // The sign-out may already have begun a signed-out start through onUserChanged(). This
        // call takes a newer number, so an earlier one that is still waiting gives up and leaves
        // the closing to this one.
        co_await startWithoutSession();
        co_return;
    }
    // Stored before the access decision, so these values are also kept for an account that is then
    // refused.
    preferences_.setSignedInAccountType(kRegistered);
    preferences_.setSignedInEmail(
        user.email && !user.email->isEmpty() ? user.email : std::optional<QString>());
    preferences_.rememberAccount(kRegistered, user.uid);

    const bool granted = co_await desktopAccessGranted(user, generation);
    // On false, desktopAccessGranted() has either set the blocked state itself or was overtaken,
    // so nothing is left to do here.
    if (!guard || !isCurrent(generation) || !granted)
        co_return;

    // Caught here and not left to restore(), which would show its general text: the screen gets
    // the message of the open failure, and the database is closed first.
    std::optional<QString> openFailure;
    try {
        co_await openSyncedStore(user.uid, generation);
    } catch (const std::exception &error) {
        openFailure = textOf(error);
    }
    if (!guard || !isCurrent(generation))
        co_return;
    if (openFailure) {
        logger().e("Sync database open failed: " + *openFailure);
        analytics_.syncOpenWithoutFallback(QStringLiteral("db_open"));
        co_await database_.close();
        if (!guard || !isCurrent(generation))
            co_return;
        emitSessionState(InitialError { *openFailure });
        co_return;
    }
    emitSessionState(InitialInitializationComplete { user.uid, MigrationMode::powersync });
    // Calling an empty std::function throws std::bad_function_call, hence the test.
    if (push_.uploadTokenForUserId)
        push_.uploadTokenForUserId(user.uid);
    // The guest recovery retry needs a guest session; the desktop signed every guest out above.
}

QCoro::Task<bool> InitialCubit::desktopAccessGranted(AuthUser user, quint64 generation)
{
    emitSessionState(InitialLoading {});
    LifeGuard guard(this);
    // No value means the service gave no answer. Allowed starts the account; no answer starts it
    // only if the last stored answer was allowed; anything else ends in the blocked state.
    const std::optional<DesktopAccess> answer = co_await desktopAccess_.fetchAccess(user);
    if (!guard || !isCurrent(generation))
        co_return false;
    // An empty optional never equals a value, so a missing answer falls through to the stored one.
    if (answer == DesktopAccess::allowed) {
        preferences_.set(kDesktopAccessAllowed.of(user.uid), true);
        co_return true;
    }
    // The last answer the service gave lets an allowed account start while it is unreachable.
    if (!answer && preferences_.get(kDesktopAccessAllowed.of(user.uid)))
        co_return true;
    // A refusal overwrites an earlier permission, so the account cannot start later just because
    // the service is unreachable. Without an answer the stored value stays.
    if (answer)
        preferences_.set(kDesktopAccessAllowed.of(user.uid), false);
    analytics_.desktopAccessBlocked(answer ? toStoredName(*answer) : QStringLiteral("unreachable"));
    emitSessionState(InitialDesktopAccessRequired { user.email.value_or(QString()), answer });
    co_return false;
}

QCoro::Task<> InitialCubit::openSyncedStore(QString uid, quint64 generation)
{
    LifeGuard guard(this);
    // A failure here passes to restoreSteps() and ends the restore. A failed first sync below does
    // not, since the database is open by then.
    co_await database_.open(uid);
    if (!guard || !isCurrent(generation))
        co_return;
    std::optional<QString> firstSyncFailure;
    try {
        co_await database_.waitForFirstSync();
    } catch (const std::exception &error) {
        firstSyncFailure = textOf(error);
    }
    // The generation is left to the caller, which compares it as soon as this returns.
    if (!guard)
        co_return;
    if (firstSyncFailure) {
        logger().w("First sync did not complete, opening the app anyway: " + *firstSyncFailure);
        analytics_.syncOpenWithoutFallback(QStringLiteral("first_sync"));
    }
    analytics_.setSyncMode(toStoredName(MigrationMode::powersync));
}

QCoro::Task<> InitialCubit::login(QString email, QString password)
{
    LifeGuard guard(this);
    // No user and no exception leaves the state as it is.
    const auto user = co_await users_.signIn(email, password);
    if (guard && user)
        startRestore(*user);
}

QCoro::Task<> InitialCubit::createAccount(QString email, QString password)
{
    LifeGuard guard(this);
    const AuthUser user = co_await users_.createAccount(email, password);
    if (guard)
        startRestore(user);
}

QCoro::Task<> InitialCubit::requestDesktopAccess()
{
    LifeGuard guard(this);
    const auto user = users_.currentUser();
    if (!user) {
        co_await startWithoutSession();
        co_return;
    }
    // Reads the present number without taking a new one: asking for access must not overtake a
    // restore, but a change during the request must be noticed.
    const quint64 generation = generation_;
    const DesktopAccess answer = co_await desktopAccess_.requestAccess(
        *user, bundle_.appVersion(), QSysInfo::productVersion());
    if (!guard)
        co_return;
    // Recorded even if the session has moved on, because the service did answer the request.
    analytics_.desktopAccessRequested();
    // Signed out (or restored again) while the request was under way: that state stands.
    if (!isCurrent(generation))
        co_return;
    // A permission goes through the whole restore, which asks the service again, stores its answer
    // and opens the database.
    if (answer == DesktopAccess::allowed)
        co_await restore(*user);
    else
        emitSessionState(InitialDesktopAccessRequired { user->email.value_or(QString()), answer });
}

QCoro::Task<> InitialCubit::checkDesktopAccessAgain()
{
    // A full restore and not just a question to the service, so that a permission leads straight
    // on to the open database.
    if (const auto user = users_.currentUser())
        co_await restore(*user);
    else
        co_await startWithoutSession();
}

QCoro::Task<> InitialCubit::retryToSignInAndContinueInitialization()
{
    analytics_.reloginAnonymousClicked();
    const auto user = users_.currentUser();
    if (!user) {
        co_await startWithoutSession();
        co_return;
    }
    emitSessionState(InitialLoading {});
    // A failure of the restore shows the error state again, with this same Retry.
    co_await restore(*user);
}

void InitialCubit::closeOnboarding()
{
    emitSessionState(InitialLoading {});
    // Not awaited: the sign-in shows its own outcome.
    [[maybe_unused]] auto signingIn = anonymousSignIn();
}

QCoro::Task<> InitialCubit::anonymousSignIn()
{
    LifeGuard guard(this);
    std::optional<QString> failure;
    try {
        const auto user = co_await users_.signInAnonymously();
        if (!guard)
            co_return;
        if (!user)
            failure = QStringLiteral("Something went wrong, please try again later.");
        else
            co_await restore(*user);
    } catch (const AuthException &error) {
        // This handler has to stand before the one for std::exception, the base class, which would
        // otherwise catch the error and replace its own message by the general text.
        logger().e("The guest sign-in failed: " + textOf(error));
        failure = error.message();
    } catch (const std::exception &error) {
        logger().e("The guest sign-in failed: " + textOf(error));
        failure = retryFailedMessage();
    }
    if (guard && failure)
        emitSessionState(InitialError { *failure });
}

QCoro::Task<> InitialCubit::logout()
{
    // Overtakes a running restore, which could otherwise show the completed state in the middle of
    // the sign-out.
    nextGeneration();
    emitSessionState(InitialLoading {});
    LifeGuard guard(this);
    co_await accountReleased();
    if (!guard)
        co_return;
    // Drained while the database is open and the account still signed in. The result is the number
    // of writes left over; they are reported but do not stop the sign-out.
    const qint64 pending = co_await database_.drainUploadQueue();
    if (!guard)
        co_return;
    if (pending > 0) {
        logger().w(QStringLiteral("Signing out with %1 queued sync writes; they upload on the next "
                                  "login")
                       .arg(pending));
        analytics_.syncLogoutQueueNotDrained(pending);
    }
    co_await database_.close();
    if (!guard)
        co_return;
    if (push_.clearLastFcmEventsSubject)
        push_.clearLastFcmEventsSubject();
    preferences_.setSignedInAccountType(std::nullopt);
    preferences_.setSignedInEmail(std::nullopt);
    // The sign-out listener shows the sign-in, without an e-mail since the key is gone.
    co_await users_.signOut();
}

QCoro::Task<> InitialCubit::deleteAccount()
{
    LifeGuard guard(this);
    const auto user = users_.currentUser();
    if (!user)
        throw AccountDeletionException(QStringLiteral("No signed-in user"));
    // Both are read before the deletion, after which they can no longer be asked of the signed-in
    // user.
    const QString uid = user->uid;
    const bool wasGuest = isGuest(*user);

    std::exception_ptr failure;
    QString failureType;
    try {
        co_await users_.deleteAccount();
    } catch (const std::exception &error) {
        // Keeps the exception with its full type, so that the caller receives the original and not
        // a copy cut down to std::exception.
        failure = std::current_exception();
        failureType = errorTypeName(error);
    }
    // The account still exists at the maker: nothing local is touched.
    if (failure) {
        // Only the event needs this object; the caller gets the exception even if the object is
        // gone.
        if (guard)
            analytics_.accountDeletionFailed(failureType);
        std::rethrow_exception(failure);
    }
    if (!guard)
        co_return;
    analytics_.accountDeleted(wasGuest);
    // Taken only after the deletion succeeded, so a failed one leaves a running restore
    // undisturbed.
    nextGeneration();
    emitSessionState(InitialLoading { LoadingType::accountDeletion });
    co_await accountReleased();
    if (!guard)
        co_return;
    if (push_.clearLastFcmEventsSubject)
        push_.clearLastFcmEventsSubject();
    co_await database_.deleteLocalDatabase(uid);
    if (!guard)
        co_return;
    // Before the sign-in shows: it prefills the e-mail these preferences still hold.
    preferences_.clearAccountScopedPrefs(uid);
    // If the deleted account is still held as logged in, signing it out brings the sign-in through
    // the listener. Otherwise no sign-out would follow, and the signed-out start is made here.
    const auto signedIn = users_.fetchLoggedInUser();
    if (signedIn && signedIn->uid == uid)
        co_await users_.signOut(false);
    else
        co_await startWithoutSession();
}

} // namespace mosalo
