/*
 * Builds the program's long-lived objects, connects them and takes them down again. start()
 * restores the sign-in, registers the shared services in the locator, reads the preferences and
 * then builds the window, the session and the update checks. Many of these objects hold plain
 * references or pointers to earlier ones, so the order of construction matters and tearDown() has
 * to release users before what they use. shutDown() is the orderly way out: it closes the
 * databases first, while the destructor only runs tearDown(). Coroutines here check after a wait
 * that the root still exists before they touch its members.
 */
#include "app_root.h"
#include "main_window.h"

#include "account/account_scope.h"
#include "blocs/remote_configuration_cubit.h"
#include "blocs/state_holder.h"
#include "blocs/theme_cubit.h"
#include "build_settings.h"
#include "desktop/initial/initial_cubit_gate.h"
#include "desktop/initial/initial_page.h"
#include "desktop/shell/account_window.h"
#include "desktop/timer/desktop_timer_card.h"
#include "desktop/update/desktop_update_cubit.h"
#include "desktop/update/desktop_update_policy.h"
#include "desktop/update/desktop_update_prompts.h"
#include "desktop/update/desktop_updater.h"
#include "desktop/workspace/workspace_feature.h"
#include "l10n/localization_scope.h"
#include "pages/deep_links/deep_links_cubit.h"
#include "pages/initial/initial_cubit.h"
#include "pages/projects/kit_photo.h"
#include "pages/push/fcm_layer_cubit.h"
#include "pages/push/tokens_repository.h"
#include "platform/auth/identity_toolkit_auth_client.h"
#include "platform/auth/secret_store.h"
#include "platform/channel_registry.h"
#include "platform/file_crash_reporter.h"
#include "platform/sync/sqlite_sync_database.h"
#include "repos/background_write.h"
#include "repos/sponsor_service.h"
#include "repos/user_repository.h"
#include "services/analytics_collector.h"
#include "services/analytics_manager.h"
#include "services/analytics_sink.h"
#include "services/app_image_cache_manager.h"
#include "services/client_identification.h"
#include "services/color_codes_service.h"
#include "services/desktop_access_service.h"
#include "services/feature_flags.h"
#include "services/guest_recovery_service.h"
#include "services/image_uploads_service.h"
#include "services/kit_symbols.h"
#include "services/mosa_shared_preferences.h"
#include "services/platform_check_service.h"
#include "services/remote_config_client.h"
#include "styles/app_theme.h"
#include "sync/mosa_sync_connector.h"
#include "sync/sync_database_service.h"
#include "utils/crash_reporter.h"
#include "utils/locator.h"
#include "utils/second_tick.h"
#include "utils/service_addresses.h"
#include "utils/timer_source.h"
#include "widgets/image_picking.h"
#include "widgets/navigator.h"
#include "widgets/photo_thumbnails.h"
#include "widgets/snack_bar.h"

#include <QApplication>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QPalette>
#include <QStandardPaths>
#include <QUrl>

namespace mosalo {

namespace {

// The one analytics manager of the run: the logging sink and the build's collector, which
// sends with the signed-in account's token and the device id kept in the preferences.
std::shared_ptr<AnalyticsManager> makeAnalyticsManager(
    AuthClient &auth, MosaSharedPreferences &preferences)
{
    return std::make_shared<AnalyticsManager>(std::make_shared<LoggingAnalyticsSink>(),
        std::make_unique<AnalyticsCollectorClient>(AnalyticsCollectorSettings::fromBuild(),
            AnalyticsCollectorSources::defaults(auth, preferences)));
}

// Photo uploads live for the whole run and report to analytics; every request asks the
// sign-in client for the current account's token. Both are registered before the service, so
// they outlive it.
std::shared_ptr<ImageUploadsService> makeImageUploadsService(
    AuthClient &auth, AnalyticsManager &analytics)
{
    ImageUploadsService::Dependencies dependencies;
    dependencies.api.apiHost = serviceAddresses().apiHost;
    // Asked for each time rather than stored, so a change of account takes effect without
    // rebuilding the service.
    dependencies.token = [&auth] { return currentIdToken(auth); };
    dependencies.clientHeaders = [] { return clientHeaders(); };
    dependencies.onUploaded
        = [&analytics](const QString &format) { analytics.hetznerPhotoUploaded(format); };
    dependencies.onUploadFailed = [&analytics](const QString &stage, const QString &statusCode) {
        bool isNumber = false;
        // The status arrives as text. "503" is reported as the number 503; an empty or other
        // non-numeric text is reported as no code.
        const int code = statusCode.toInt(&isNumber);
        analytics.hetznerPhotoUploadFailed(
            stage.isEmpty() ? std::nullopt : std::optional<QString>(stage),
            isNumber ? std::optional<int>(code) : std::nullopt);
    };
    return std::make_shared<ImageUploadsService>(std::move(dependencies));
}

} // namespace

bool isLinkArgument(const QString &argument)
{
    // The scheme must be longer than one letter because a Windows path such as "C:/a.txt" parses
    // as a URL with the scheme "c". Asking for "://" also leaves out forms like "mailto:name", and
    // a leading dash marks an option.
    const QUrl url(argument, QUrl::StrictMode);
    return !argument.startsWith(QLatin1Char('-')) && url.isValid() && url.scheme().size() > 1
        && argument.contains(QStringLiteral("://"));
}

std::optional<QString> linkArgument(const QStringList &arguments)
{
    // Element 0 is the program itself. The first link wins and later ones are ignored.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (isLinkArgument(arguments.at(i)))
            return arguments.at(i);
    }
    return std::nullopt;
}

// Only the channel registry is made here; everything that can wait or fail belongs to start().
AppRoot::AppRoot(AppRootSettings settings, QObject *parent)
    : QObject(parent)
    , settings_(std::move(settings))
    , channels_(std::make_unique<ChannelRegistry>())
{
}

AppRoot::~AppRoot()
{
    // Also runs after shutDown() has already torn everything down; resetting an empty pointer does
    // nothing, so the second pass is harmless for the members.
    tearDown();
}

void AppRoot::receiveLink(const QString &link)
{
    bringForward();
    // Before buildRootView() there is no link source yet. The link is then kept as the initial
    // one, which buildRootView() hands over, unless an earlier link already holds that place.
    if (linkSource_)
        linkSource_->deliver(link);
    else if (!settings_.initialLink)
        settings_.initialLink = link;
}

void AppRoot::bringForward()
{
    // A link can arrive before the window is built or after it has gone.
    if (!window_)
        return;
    // Clears the minimized flag alone, so a maximized window comes back maximized.
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->raise();
    window_->activateWindow();
}

QCoro::Task<> AppRoot::start()
{
    // The root may be destroyed while this coroutine waits. The pointer then reads null and the
    // coroutine ends without touching a member.
    QPointer<AppRoot> self(this);
    // The sign-in service comes first: the session it kept from the last run is read back.
    auto auth = std::make_shared<IdentityToolkitAuthClient>(
        AuthServiceSettings::fromBuild(), settings_.secrets);
    auth_ = auth;
    locator().registerSingleton<AuthClient>(auth);
    co_await auth->restoreSession();
    if (!self)
        co_return;

    CrashReporter::install(std::make_shared<FileCrashReporter>(
        QDir(settings_.dataFolder).filePath(QStringLiteral("crash-reports"))));
    CrashReporter::instance().start();
    // Made before the registrations that report to it; its key-value file is read below.
    preferences_ = std::make_shared<MosaSharedPreferences>(settings_.preferencesFile);
    // The locator owns the manager and analytics_ only points to it, so the pointer is good until
    // the locator is reset.
    analytics_ = &locator().registerSingleton(makeAnalyticsManager(*auth_, *preferences_));

    // Needs auth_, preferences_ and analytics_, which it dereferences or passes on.
    setupLocator();
    co_await locator().get<AppCheckService>().activate();
    if (!self)
        co_return;
    // The language, the theme and the collector's device id below all come from these preferences,
    // so nothing after this line may move above it.
    co_await preferences_->initialize();
    if (!self)
        co_return;
    preferences_->forgetUnreadableThemeAndLanguage();
    // The chosen language is given together with the system's list of languages. This precedes
    // buildRootView(), so the widgets are made with the language already applied.
    locator().get<LocalizationScope>().applyLanguage(
        preferences_->selectedLanguage(), QLocale::system().uiLanguages());
    preferences_->saveDefaultThemeIfUnset();
    analytics_->startCollector();
    buildRootView();
}

namespace {

// The local file of a photo, from the program's photo cache while it is there.
QCoro::Task<QString> cachedPhotoFile(QPointer<AppImageCacheManager> cache, QString url)
{
    // The caller may hold this function longer than the cache lives, so a closed cache is reported
    // as an exception. Both parameters are taken by value because the coroutine may still run when
    // the caller's own copies are gone.
    if (!cache)
        throw AppImageCacheException(
            url, std::nullopt, QStringLiteral("The photo cache is closed"));
    co_return co_await cache->getSingleFile(std::move(url));
}

} // namespace

void AppRoot::setupLocator()
{
    const PlatformCheckService platform;
    Locator &services = locator();
    // Starts loading the four colour catalogues at once; the session waits for them.
    services.emplace<ColorCodesService>();
    services.registerSingleton(makeImageUploadsService(*auth_, *analytics_));
    services.registerSingleton(preferences_);
    services.emplace<PlatformCheckService>(platform);
    services.emplace<LocalizationScope>();
    services.emplace<MigrationModeService>();
    services.emplace<DesktopAccessService>(*auth_);
    services.emplace<AppCheckService>(platform);
    services.emplace<GuestRecoveryService>();
    // A copy for the functions below, which run after this method has returned.
    const QString dataFolder = settings_.dataFolder;
    // The service gets functions instead of finished objects: one names the folder, one makes the
    // connector for a user id, one opens a database file. The sign-in client is looked up only
    // when a connector is made.
    services.registerSingleton(
        std::make_shared<SyncDatabaseService>([dataFolder] { return dataFolder; },
            [](const QString &uid) {
                return std::make_shared<MosaSyncConnector>(uid, locator().get<AuthClient>());
            },
            [](const QString &path, const SyncSchema &schema) {
                return openSqliteSyncDatabase(path, schema);
            }));
    services.registerSingleton<KitSymbolsStore>(std::make_shared<LocalKitSymbolsStore>(dataFolder));
    services.emplace<SecondTick>();
    services.emplace<PictureFolders>();
    // Downloaded photos, and the covers decoded from them that the lists draw.
    QString cacheFolder = settings_.cacheFolder;
    // An explicit folder in the settings wins; otherwise the platform's cache folder for the
    // program is used.
    if (cacheFolder.isEmpty())
        cacheFolder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // Made without a parent because the cache needs it in its constructor. Once the cache exists
    // it becomes the parent and deletes the network manager with itself.
    auto *photoNetwork = new QNetworkAccessManager();
    AppImageCacheManager::Settings cacheSettings;
    cacheSettings.folder = QDir(cacheFolder).filePath(QStringLiteral("appImageCache"));
    auto &photoCache = services.registerSingleton(
        std::make_shared<AppImageCacheManager>(photoNetwork, std::move(cacheSettings)));
    photoNetwork->setParent(&photoCache);
    // Holds the cache weakly, so the thumbnails and the kit photo loader do not keep it alive.
    const auto fromCache = [cache = QPointer<AppImageCacheManager>(&photoCache)](
                               QString url) { return cachedPhotoFile(cache, std::move(url)); };
    services.emplace<PhotoThumbnails>(fromCache);
    // This loader is set outside the locator, so resetting the locator does not remove it;
    // tearDown() clears it by itself.
    setKitPhotoLoader(fromCache);
}

void AppRoot::buildRootView()
{
    // Shared by the remote configuration, the feature flags and the update policy, which receive a
    // plain pointer. It must be made before them and released after them.
    network_ = std::make_unique<QNetworkAccessManager>();
    remoteConfigClient_ = std::make_unique<RemoteConfigClient>(
        network_.get(), serviceAddresses().remoteConfigUrl, preferences_.get());
    remoteConfig_ = std::make_unique<RemoteConfigurationCubit>(remoteConfigClient_.get());
    // Not awaited: the window appears without waiting for the network.
    finishInBackground(remoteConfig_->init(), QStringLiteral("Remote configuration: "));

    linkSource_ = std::make_unique<DeepLinkSource>();
    // Includes a link that receiveLink() stored while the program was still starting.
    linkSource_->setInitialLink(settings_.initialLink);
    deepLinks_ = std::make_unique<DeepLinksCubit>(*linkSource_, settings_.openUrl);
    deepLinks_->initialize();

    theme_ = std::make_unique<ThemeCubit>(*preferences_);
    // Without an explicit setting, a window background with a lightness below 128 of 255 counts as
    // a dark system.
    const bool systemIsDark = settings_.systemIsDark.value_or(
        QApplication::palette().color(QPalette::Window).lightness() < 128);
    AppTheme &appTheme = locator().emplace<AppTheme>(theme_->state(), systemIsDark);
    appTheme.apply();
    // The theme object is the context of the connection, so the connection ends when the locator
    // deletes it.
    connect(theme_.get(), &StateHolderBase::stateChanged, &appTheme, [this, &appTheme] {
        appTheme.setMode(theme_->state());
    });

    users_ = std::make_unique<UserRepository>(*auth_, *preferences_, *analytics_);
    pushTokens_ = std::make_unique<PushTokenSource>();
    tokens_ = std::make_unique<TokensRepository>(*auth_, *pushTokens_);
    // The repository of users is made before the tokens exist, so the hook is joined on
    // afterwards.
    users_->setTokenUnregisterHook(tokens_->unregisterHook());
    push_ = std::make_unique<FCMLayerCubit>(*users_, *tokens_, *pushTokens_);

    Locator &services = locator();
    // Takes references to most of what was built above, which is why it comes this late and why
    // tearDown() releases it ahead of those objects.
    session_ = std::make_unique<InitialCubit>(*users_,
        services.get<SyncDatabaseService>(),
        *preferences_,
        *analytics_,
        services.get<DesktopAccessService>(),
        services.get<ColorCodesService>(),
        BundleVersion {
            QString::fromUtf8(build::kAppVersion), QString::fromUtf8(build::kBuildNumber) },
        push_->sessionHooks(),
        channels_.get());
    // Lets the session wait until the account's window is really gone; see accountWindowGone().
    session_->setAccountRelease([this] { return accountWindowGone(); });
    gate_ = std::make_unique<InitialCubitGate>(*session_, *users_, *analytics_);
    // One bundle of references and pointers for all workspace pages. It owns none of the
    // referenced objects, so tearDown() drops it early.
    workspace_ = std::make_unique<WorkspaceServices>(WorkspaceServices { *preferences_,
        *analytics_,
        *users_,
        services.get<ColorCodesService>(),
        services.get<ImageUploadsService>(),
        services.get<PhotoThumbnails>(),
        services.get<SecondTick>(),
        services.find<KitSymbolsStore>(),
        services.find<PictureFolders>(),
        theme_.get(),
        &services.get<LocalizationScope>(),
        session_.get(),
        settings_.openUrl,
        QString::fromUtf8(build::kAppVersion) + QLatin1Char('.')
            + QString::fromUtf8(build::kBuildNumber),
        services.find<AuthClient>() });

    window_ = std::make_unique<MainWindow>(channels_.get());
    // Copied into the function below, which runs after this method has returned.
    FeatureFlagsSettings flags;
    flags.network = network_.get();
    flags.apiHost = serviceAddresses().flagsHost;
    flags.clientKey = QString::fromUtf8(build::kFlagsClientKey);
    flags.cacheFolder = QDir(settings_.dataFolder).filePath(QStringLiteral("feature-flags"));
    flags.appVersion = QString::fromUtf8(build::kAppVersion);
    flags.appBuild = QString::fromUtf8(build::kBuildNumber);
    flags.platform = QString::fromUtf8(build::kPlatform);
    // The page calls the function once the session is ready, so the account window is made only
    // then, from the account data it is given.
    auto *page = new InitialPage(
        *session_, *gate_, [this, flags](const InitialInitializationComplete &complete) {
            auto account = std::make_unique<AccountWindow>(complete,
                AccountWindowServices { *users_,
                    locator().get<SyncDatabaseService>(),
                    *preferences_,
                    *analytics_,
                    flags,
                    deepLinks_.get(),
                    [this](AccountScope &scope) { return workspacePages(scope); } });
            // Ownership passes to the page with the return value. What stays here only observes
            // the window, for accountWindowGone().
            accountWindow_ = account.get();
            Q_EMIT accountWindowShown(account.get());
            return std::unique_ptr<QWidget>(std::move(account));
        });
    window_->setCentralWidget(page);
    // The window's root navigator; the name of every route it shows is a screen view.
    rootNavigator_ = new Navigator(
        page,
        QStringLiteral("/"),
        [analytics = analytics_](const QString &routeName) { analytics->screenViewed(routeName); },
        window_.get());
    new SnackBarHost(page);
    // Uses the network manager, the root navigator and the window, so it cannot run earlier.
    buildUpdates();
    window_->show();
    // Started last, when the page that follows the session is in place and the window is shown.
    finishInBackground(session_->init(), QStringLiteral("Starting the session failed: "));
}

void AppRoot::buildUpdates()
{
    // Every call to the update services names the signed-in account, asked afresh each time.
    const auto userId = [this]() -> std::optional<QString> {
        // Gives no id while nobody is signed in, and also once auth_ has been released.
        if (auth_)
            if (const auto user = auth_->currentUser())
                return user->uid;
        return std::nullopt;
    };
    // Settings may bring their own timer source; otherwise the system's timers drive both cubits
    // and the prompts.
    TimerSource &timers = settings_.timers ? *settings_.timers : systemTimers();
    updater_ = std::make_unique<DesktopUpdater>(desktopUpdateFeedUrl(), channels_.get());
    updates_ = std::make_unique<DesktopUpdateCubit>(*updater_, *analytics_, userId, timers);
    updatePolicyClient_
        = std::make_unique<DesktopUpdatePolicyClient>(network_.get(), desktopUpdatePolicyUrl());
    DesktopUpdatePolicyCubit::Sources sources;
    sources.appVersion = []() -> QCoro::Task<std::optional<QString>> {
        // A blank version counts as unknown and gives none instead of an empty text.
        const QString version = QString::fromUtf8(build::kAppVersion).trimmed();
        co_return version.isEmpty() ? std::nullopt : std::optional<QString>(version);
    };
    // Shares ownership of the preferences, so they stay alive as long as this function does. The
    // id is the same one the analytics collector stores.
    sources.installationId = [preferences = preferences_]() -> QCoro::Task<QString> {
        auto id = AnalyticsCollectorClient::storedDeviceId(*preferences);
        co_return co_await std::move(id);
    };
    sources.userId = userId;
    updatePolicy_ = std::make_unique<DesktopUpdatePolicyCubit>(
        *updatePolicyClient_, *preferences_, std::move(sources), timers);
    // Over every screen, signed in or not.
    new DesktopUpdatePrompts(DesktopUpdatePromptsServices { *updates_,
                                 *updatePolicy_,
                                 timers,
                                 settings_.openUrl,
                                 QString::fromUtf8(build::kWebsite) },
        *rootNavigator_,
        window_.get());
    // Started after the prompts have been made, and in the background, so a slow or failing check
    // does not hold up the program.
    finishInBackground(updates_->start(), QStringLiteral("Starting the update checks failed: "));
    finishInBackground(
        updatePolicy_->start(), QStringLiteral("Starting the update policy failed: "));
}

DesktopShellPages AppRoot::workspacePages(AccountScope &scope)
{
    DesktopShellPages pages
        = workspaceShellPages(workspaceFeatures(), WorkspaceContext { scope, *workspace_ });
    // These functions capture the root, and the timer card also the account's scope by reference.
    // They may be called only while both exist.
    pages.restartItem
        = [this](QWidget *parent) { return makeDesktopRestartItem(*updates_, parent); };
    pages.timerCard = [this, &scope](QWidget *parent) {
        return makeDesktopTimerCard(scope, workspace_->tick, parent);
    };
    return pages;
}

QCoro::Task<> AppRoot::accountWindowGone()
{
    // The page deletes a replaced screen on a later turn of the event loop, so that the click
    // that signed out has returned first. When that turn has passed and the window is still
    // there (its deletion waits for an outer event loop), it goes now.
    QPointer<AppRoot> self(this);
    // A wait of zero still returns to the event loop once, which gives the page's own deletion its
    // turn.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // The root is tested first because accountWindow_ is its member. If the page has already
    // deleted the window, the pointer is null and the delete does nothing.
    if (self)
        delete accountWindow_.data();
}

QCoro::Task<> AppRoot::shutDown()
{
    QPointer<AppRoot> self(this);
    // A downloaded update that waits for a restart is installed as the program quits.
    if (window_)
        window_->installStagedUpdate();
    // The window goes before the databases close, so no widget is left to read from them.
    window_.reset();
    // The service is missing when start() never got as far as registering it; there is nothing to
    // close then.
    if (auto *databases = locator().find<SyncDatabaseService>())
        co_await databases->close();
    if (!self)
        co_return;
    tearDown();
}

void AppRoot::tearDown()
{
    // The window and the account's objects first, then the state holders that fed them, then
    // the program-wide services.
    window_.reset();
    workspace_.reset();
    gate_.reset();
    // All holders are closed in one pass before the first is released, while the objects they
    // refer to are still there. An entry is null when start() ended early.
    for (StateHolderBase *holder : std::initializer_list<StateHolderBase *> { session_.get(),
             push_.get(),
             theme_.get(),
             deepLinks_.get(),
             remoteConfig_.get(),
             updates_.get(),
             updatePolicy_.get() }) {
        if (holder)
            holder->close();
    }
    // From here each object goes before what it was built on: the session before the users, each
    // cubit before its updater or client, and the network manager after its clients.
    session_.reset();
    updates_.reset();
    updater_.reset();
    updatePolicy_.reset();
    updatePolicyClient_.reset();
    push_.reset();
    tokens_.reset();
    pushTokens_.reset();
    users_.reset();
    theme_.reset();
    deepLinks_.reset();
    remoteConfig_.reset();
    remoteConfigClient_.reset();
    network_.reset();
    // Released after the deep links cubit, which holds a reference to it.
    linkSource_.reset();
    setKitPhotoLoader({});
    // Drops the locator's share of the services, among them the uploads and the sync databases.
    // The root still holds its own share of the sign-in client and the preferences, so these
    // outlast the services that refer to them.
    locator().reset();
    CrashReporter::install(nullptr);
    // The manager belonged to the locator, so the plain pointer must not be used after the reset.
    analytics_ = nullptr;
    preferences_.reset();
    auth_.reset();
}

} // namespace mosalo
