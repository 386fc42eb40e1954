#include "main_window.h"
#include "quit_on_signal.h"

#include "l10n/localization_scope.h"
#include "platform/auth/auth_client.h"
#include "platform/auth/identity_toolkit_auth_client.h"
#include "platform/auth/secret_store.h"
#include "platform/channel_registry.h"
#include "platform/file_crash_reporter.h"
#include "platform/sync/sqlite_sync_database.h"
#include "services/analytics_collector.h"
#include "services/analytics_manager.h"
#include "services/analytics_sink.h"
#include "services/client_identification.h"
#include "services/image_uploads_service.h"
#include "services/mosa_shared_preferences.h"
#include "styles/app_theme.h"
#include "sync/mosa_sync_connector.h"
#include "sync/sync_database_service.h"
#include "utils/allocator_tuning.h"
#include "utils/crash_reporter.h"
#include "utils/local_time_zone.h"
#include "utils/locator.h"
#include "utils/second_tick.h"
#include "utils/service_addresses.h"
#include "widgets/navigator.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QPalette>
#include <QStandardPaths>

#include <memory>

namespace {

// The one analytics manager of the run: the logging sink and the build's collector, which
// sends with the signed-in account's token and the device id kept in the preferences.
std::shared_ptr<mosalo::AnalyticsManager> makeAnalyticsManager(
    mosalo::AuthClient &auth, mosalo::MosaSharedPreferences &preferences)
{
    return std::make_shared<mosalo::AnalyticsManager>(
        std::make_shared<mosalo::LoggingAnalyticsSink>(),
        std::make_unique<mosalo::AnalyticsCollectorClient>(
            mosalo::AnalyticsCollectorSettings::fromBuild(),
            mosalo::AnalyticsCollectorSources::defaults(auth, preferences)));
}

// Photo uploads live for the whole run and report to analytics; every request asks the
// sign-in client for the current account's token. Both are registered before the service, so
// they outlive it.
std::shared_ptr<mosalo::ImageUploadsService> makeImageUploadsService(
    mosalo::AuthClient &auth, mosalo::AnalyticsManager &analytics)
{
    mosalo::ImageUploadsService::Dependencies dependencies;
    dependencies.api.apiHost = mosalo::serviceAddresses().apiHost;
    dependencies.token = [&auth] { return mosalo::currentIdToken(auth); };
    dependencies.clientHeaders = [] { return mosalo::clientHeaders(); };
    dependencies.onUploaded
        = [&analytics](const QString &format) { analytics.hetznerPhotoUploaded(format); };
    dependencies.onUploadFailed = [&analytics](const QString &stage, const QString &statusCode) {
        bool isNumber = false;
        const int code = statusCode.toInt(&isNumber);
        analytics.hetznerPhotoUploadFailed(
            stage.isEmpty() ? std::nullopt : std::optional<QString>(stage),
            isNumber ? std::optional<int>(code) : std::nullopt);
    };
    return std::make_shared<mosalo::ImageUploadsService>(std::move(dependencies));
}

} // namespace

int main(int argc, char *argv[])
{
    mosalo::restartWithAllocatorTuning(argv);
    mosalo::AnalyticsManager::sinceAppStart().start();
    mosalo::pinLocalTimeZone();
    QApplication app(argc, argv);
    mosalo::QuitOnSignal quitOnSignal;
    QObject::connect(
        &quitOnSignal, &mosalo::QuitOnSignal::quitRequested, &app, &QApplication::quit);
    QApplication::setApplicationName(QStringLiteral("Mosalo"));
    QApplication::setOrganizationName(QStringLiteral("Mosalo"));

    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    mosalo::locator().registerSingleton<mosalo::CrashReporter>(
        std::make_shared<mosalo::FileCrashReporter>(QDir(dataFolder).filePath("crash-reports")));
    mosalo::CrashReporter::instance().start();

    const auto authClient = std::make_shared<mosalo::IdentityToolkitAuthClient>(
        mosalo::AuthServiceSettings::fromBuild(), std::make_shared<mosalo::KeychainSecretStore>());
    mosalo::locator().registerSingleton<mosalo::AuthClient>(authClient);
    auto &preferences
        = mosalo::locator().registerSingleton(std::make_shared<mosalo::MosaSharedPreferences>(
            mosalo::MosaSharedPreferences::defaultFilePath()));
    // Made once its sources exist and destroyed before them; nothing else makes one.
    auto &analytics
        = mosalo::locator().registerSingleton(makeAnalyticsManager(*authClient, preferences));
    mosalo::locator().registerSingleton(makeImageUploadsService(*authClient, analytics));
    mosalo::locator().emplace<mosalo::MigrationModeService>();
    mosalo::locator().registerSingleton(
        std::make_shared<mosalo::SyncDatabaseService>([dataFolder] { return dataFolder; },
            [](const QString &uid) {
                return std::make_shared<mosalo::MosaSyncConnector>(
                    uid, mosalo::locator().get<mosalo::AuthClient>());
            },
            [](const QString &path, const mosalo::SyncSchema &schema) {
                return mosalo::openSqliteSyncDatabase(path, schema);
            }));

    mosalo::ChannelRegistry channels;
    std::unique_ptr<mosalo::MainWindow> window;
    std::unique_ptr<mosalo::Navigator> rootNavigator;
    // Every screen reads the preferences, so the first one is shown only once they are loaded.
    auto startUp = [&]() -> QCoro::Task<> {
        co_await preferences.initialize();
        preferences.saveDefaultThemeIfUnset();
        mosalo::locator().emplace<mosalo::LocalizationScope>().applyLanguage(
            preferences.selectedLanguage(), QLocale::system().uiLanguages());
        const bool systemIsDark = QApplication::palette().color(QPalette::Window).lightness() < 128;
        mosalo::locator()
            .emplace<mosalo::AppTheme>(mosalo::themeModeFromStoredName(preferences.themeMode())
                                           .value_or(mosalo::ThemeMode::system),
                systemIsDark)
            .apply();
        mosalo::locator().emplace<mosalo::SecondTick>();
        analytics.startCollector();
        co_await authClient->restoreSession();
        window = std::make_unique<mosalo::MainWindow>(&channels);
        // The window's root navigator; the name of every route it shows is a screen view.
        rootNavigator = std::make_unique<mosalo::Navigator>(window.get(),
            QStringLiteral("Desktop Shell"),
            [&analytics](const QString &routeName) { analytics.screenViewed(routeName); });
        window->show();
    };
    auto starting = startUp();
    const int status = QApplication::exec();
    rootNavigator.reset();
    window.reset();
    mosalo::locator().reset();
    return status;
}
