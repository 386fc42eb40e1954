#include "main_window.h"
#include "quit_on_signal.h"

#include "platform/auth/auth_client.h"
#include "platform/channel_registry.h"
#include "platform/file_crash_reporter.h"
#include "platform/sync/sqlite_sync_database.h"
#include "services/mosa_shared_preferences.h"
#include "sync/mosa_sync_connector.h"
#include "sync/sync_database_service.h"
#include "utils/crash_reporter.h"
#include "utils/local_time_zone.h"
#include "utils/locator.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

#include <memory>

int main(int argc, char *argv[])
{
    mosalo::pinLocalTimeZone();
    QApplication app(argc, argv);
    mosalo::QuitOnSignal quitOnSignal;
    QObject::connect(&quitOnSignal, &mosalo::QuitOnSignal::quitRequested, &app,
                     &QApplication::quit);
    QApplication::setApplicationName(QStringLiteral("Mosalo"));
    QApplication::setOrganizationName(QStringLiteral("Mosalo"));

    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    mosalo::locator().registerSingleton<mosalo::CrashReporter>(
        std::make_shared<mosalo::FileCrashReporter>(QDir(dataFolder).filePath("crash-reports")));
    mosalo::CrashReporter::instance().start();

    auto &preferences
        = mosalo::locator().registerSingleton(std::make_shared<mosalo::MosaSharedPreferences>(
            mosalo::MosaSharedPreferences::defaultFilePath()));
    mosalo::locator().emplace<mosalo::MigrationModeService>();
    mosalo::locator().registerSingleton(std::make_shared<mosalo::SyncDatabaseService>(
        [dataFolder] { return dataFolder; },
        [](const QString &uid) {
            return std::make_shared<mosalo::MosaSyncConnector>(
                uid, mosalo::locator().get<mosalo::AuthClient>());
        },
        [](const QString &path, const mosalo::SyncSchema &schema) {
            return mosalo::openSqliteSyncDatabase(path, schema);
        }));

    mosalo::ChannelRegistry channels;
    std::unique_ptr<mosalo::MainWindow> window;
    // Every screen reads the preferences, so the first one is shown only once they are loaded.
    auto startUp = [&]() -> QCoro::Task<> {
        co_await preferences.initialize();
        preferences.saveDefaultThemeIfUnset();
        window = std::make_unique<mosalo::MainWindow>(&channels);
        window->show();
    };
    auto starting = startUp();
    const int status = QApplication::exec();
    window.reset();
    mosalo::locator().reset();
    return status;
}
