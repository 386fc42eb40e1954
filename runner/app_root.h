#pragma once

#include "desktop/shell/account_window.h"
#include "pages/app_actions/app_actions.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace mosalo {

class AnalyticsManager;
class AuthClient;
class ChannelRegistry;
class DeepLinkSource;
class DeepLinksCubit;
class DesktopUpdateCubit;
class DesktopUpdatePolicyClient;
class DesktopUpdatePolicyCubit;
class DesktopUpdater;
class FCMLayerCubit;
class InitialCubit;
class InitialCubitGate;
class InitialPage;
class MainWindow;
class MosaSharedPreferences;
class Navigator;
class PushTokenSource;
class RemoteConfigClient;
class RemoteConfigurationCubit;
class SecretStore;
class ThemeCubit;
class TimerSource;
class TokensRepository;
class UserRepository;
struct WorkspaceServices;

// The link among the program's arguments (after the program's own name): the first argument that
// is an address with a scheme ("mosalo://…", "https://…"); none when there is no such argument.
[[nodiscard]] std::optional<QString> linkArgument(const QStringList &arguments);
// Whether one argument is such an address.
[[nodiscard]] bool isLinkArgument(const QString &argument);

// Where one run of the program keeps its things and how it reaches the system.
struct AppRootSettings {
    // The application-data folder: the accounts' databases, feature flags, crash reports.
    QString dataFolder;
    QString preferencesFile;
    // Where downloaded photos are kept; the system's cache folder when empty.
    QString cacheFolder;
    // Where the sign-in service's session is kept between runs.
    std::shared_ptr<SecretStore> secrets;
    // Opens outside links (a web page, an e-mail).
    UrlOpener openUrl = systemUrlOpener();
    // Whether the system shows dark windows; read from the application palette when absent.
    std::optional<bool> systemIsDark;
    // The link the program was started with, if any.
    std::optional<QString> initialLink;
    // Where the update checks' timers come from; the system's when null.
    TimerSource *timers = nullptr;
};

// The program from the application object up: the start-up steps in their order, the
// program-wide services in the locator, the root objects (remote configuration, links, theme,
// account repository, push layer, session) and the main window, whose content follows the
// session from the loading screen to the signed-in account's window.
class AppRoot final : public QObject {
    Q_OBJECT
public:
    explicit AppRoot(AppRootSettings settings, QObject *parent = nullptr);
    // Without shutDown() first, the account's database is closed by its service going.
    ~AppRoot() override;

    // Runs the start-up and completes once the window is shown.
    QCoro::Task<> start();
    // Closes the window, then the account's database; the program can then end.
    QCoro::Task<> shutDown();
    // A link handed over by a later start of the program: the window comes forward and the
    // link goes to the incoming links (kept as the start link while the start still runs).
    void receiveLink(const QString &link);
    // Brings the window forward, for a later start of the program.
    void bringForward();

    [[nodiscard]] MainWindow *window() const { return window_.get(); }
    [[nodiscard]] InitialCubit *session() const { return session_.get(); }
    [[nodiscard]] ThemeCubit *theme() const { return theme_.get(); }
    [[nodiscard]] DeepLinkSource &links() const { return *linkSource_; }
    [[nodiscard]] ChannelRegistry &channels() const { return *channels_; }
    // The signed-in account's window while it is shown, else null.
    [[nodiscard]] AccountWindow *accountWindow() const { return accountWindow_; }

Q_SIGNALS:
    void accountWindowShown(AccountWindow *window);

private:
    // Registers the program-wide services in the locator, in the order the rest of the
    // program relies on.
    void setupLocator();
    void buildRootView();
    // The update client, its state machine and policy, and the prompts over every screen.
    void buildUpdates();
    // What the workspace's features put into the shell of an account: each tab's page and
    // sidebar panel, the timer card and the restart item.
    [[nodiscard]] DesktopShellPages workspacePages(AccountScope &scope);
    // Completes once the account's window (if one is shown) has gone.
    QCoro::Task<> accountWindowGone();
    void tearDown();

    AppRootSettings settings_;
    std::unique_ptr<ChannelRegistry> channels_;
    std::shared_ptr<AuthClient> auth_;
    std::shared_ptr<MosaSharedPreferences> preferences_;
    AnalyticsManager *analytics_ = nullptr;
    std::unique_ptr<QNetworkAccessManager> network_;
    std::unique_ptr<DeepLinkSource> linkSource_;
    std::unique_ptr<RemoteConfigClient> remoteConfigClient_;
    std::unique_ptr<RemoteConfigurationCubit> remoteConfig_;
    std::unique_ptr<DeepLinksCubit> deepLinks_;
    std::unique_ptr<ThemeCubit> theme_;
    std::unique_ptr<UserRepository> users_;
    std::unique_ptr<PushTokenSource> pushTokens_;
    std::unique_ptr<TokensRepository> tokens_;
    std::unique_ptr<FCMLayerCubit> push_;
    std::unique_ptr<InitialCubit> session_;
    std::unique_ptr<InitialCubitGate> gate_;
    // What the workspace's features are made from, for every account window.
    std::unique_ptr<WorkspaceServices> workspace_;
    std::unique_ptr<DesktopUpdater> updater_;
    std::unique_ptr<DesktopUpdateCubit> updates_;
    std::unique_ptr<DesktopUpdatePolicyClient> updatePolicyClient_;
    std::unique_ptr<DesktopUpdatePolicyCubit> updatePolicy_;
    std::unique_ptr<MainWindow> window_;
    Navigator *rootNavigator_ = nullptr;
    QPointer<AccountWindow> accountWindow_;
};

} // namespace mosalo
