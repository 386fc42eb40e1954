#pragma once

#include "blocs/state_holder.h"
#include "pages/initial/initial_state.h"
#include "platform/auth/auth_client.h"
#include "services/preference.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace mosalo {
class AnalyticsManager;
class ChannelRegistry;
class ColorCodesService;
class DesktopAccessService;
class MosaSharedPreferences;
class SyncDatabaseService;
class UserRepository;

// The desktop access service's last answer for an account (of(uid)): an allowed account starts
// while the service is unreachable.
inline const auto kDesktopAccessAllowed
    = accountScoped(PreferenceFamily<bool> { QStringLiteral("desktop_access_allowed_"), false });

// The running program's version as the bundle gives it.
struct BundleVersion {
    QString version = QStringLiteral("0.0.0");
    QString buildNumber = QStringLiteral("0");
    bool operator==(const BundleVersion &) const = default;
    // "1.4.2+57": what the maker's API is told.
    [[nodiscard]] QString appVersion() const { return version + QLatin1Char('+') + buildNumber; }
};

// The two calls the session makes on the push layer. The desktop has no push messages and
// leaves both empty.
struct PushLayerHooks {
    std::function<void(const QString &uid)> uploadTokenForUserId;
    std::function<void()> clearLastFcmEventsSubject;
};

// Decides what the program shows before and around the account's work: waits for the start-up
// services, restores the signed-in session or asks for a sign-in, applies the desktop access
// decision and opens the account's database. It follows every sign-out and carries out the
// explicit sign-out and the account deletion. It changes the state before it closes or deletes
// the account's database, so that every per-user object has gone first; it owns no screen.
class InitialCubit final : public StateHolder<InitialState> {
    Q_OBJECT
public:
    static constexpr const char *kAnalyticsChannel = "mosalo_native/analytics";
    // The error text after a restore failed for another reason than the database.
    static QString retryFailedMessage();

    InitialCubit(UserRepository &users,
        SyncDatabaseService &database,
        MosaSharedPreferences &preferences,
        AnalyticsManager &analytics,
        DesktopAccessService &desktopAccess,
        ColorCodesService &colorCodes,
        BundleVersion bundle,
        PushLayerHooks push = {},
        ChannelRegistry *channels = nullptr,
        QObject *parent = nullptr);
    ~InitialCubit() override;

    // Completes once the first decision has been started (the restore itself goes on).
    QCoro::Task<> init();
    // Failures of the sign-in service pass on; the restore goes on after the call returned.
    QCoro::Task<> login(QString email, QString password);
    QCoro::Task<> createAccount(QString email, QString password);
    // Fails with DesktopAccessException; the state then stays as it was.
    QCoro::Task<> requestDesktopAccess();
    QCoro::Task<> checkDesktopAccessAgain();
    // The error screen's Retry.
    QCoro::Task<> retryToSignInAndContinueInitialization();
    // The phone layout's guest start; on the desktop the guest is signed out again at once.
    void closeOnboarding();
    QCoro::Task<> logout();
    // Fails with the deletion error, and then nothing local has changed.
    QCoro::Task<> deleteAccount();

    // What the session awaits after it has left the account's state and before it closes the
    // account's database: the account's window and objects are gone when it completes. Without
    // one the session waits for one turn of the event loop.
    using AccountRelease = std::function<QCoro::Task<>()>;
    void setAccountRelease(AccountRelease release) { accountRelease_ = std::move(release); }

private:
    void emitSessionState(InitialState next);
    void onUserChanged(const std::optional<AuthUser> &user);
    void startRestore(const AuthUser &user);
    // Runs the restore for `user` and catches every failure: the state then says so.
    QCoro::Task<> restore(AuthUser user);
    QCoro::Task<> restoreSteps(AuthUser user, quint64 generation);
    QCoro::Task<bool> desktopAccessGranted(AuthUser user, quint64 generation);
    QCoro::Task<> openSyncedStore(QString uid, quint64 generation);
    QCoro::Task<> lostSessionStart();
    QCoro::Task<> startWithoutSession();
    QCoro::Task<> anonymousSignIn();
    [[nodiscard]] bool isCurrent(quint64 generation) const { return generation == generation_; }
    // Starts a new session generation: whatever a restore of an older one finishes is dropped.
    quint64 nextGeneration() { return ++generation_; }
    void installAnalyticsHandler();
    QCoro::Task<> accountReleased();

    UserRepository &users_;
    SyncDatabaseService &database_;
    MosaSharedPreferences &preferences_;
    AnalyticsManager &analytics_;
    DesktopAccessService &desktopAccess_;
    ColorCodesService &colorCodes_;
    BundleVersion bundle_;
    PushLayerHooks push_;
    ChannelRegistry *channels_ = nullptr;
    AccountRelease accountRelease_;

    // Every restore, sign-out and deletion takes the next number; a restore that finds another
    // number when it resumes was overtaken and leaves the state alone.
    quint64 generation_ = 0;
    std::optional<bool> firstLaunch_; // worked out once, by init()
    bool appReadyLogged_ = false;
    bool leftDirectRoad_ = false;
};

} // namespace mosalo
