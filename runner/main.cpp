#include "app_root.h"
#include "quit_on_signal.h"

#include "platform/auth/secret_store.h"
#include "services/analytics_manager.h"
#include "services/mosa_shared_preferences.h"
#include "utils/allocator_tuning.h"
#include "utils/local_time_zone.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QStandardPaths>

int main(int argc, char *argv[])
{
    mosalo::restartWithAllocatorTuning(argv);
    // The "ms" of the ready event counts from here.
    mosalo::AnalyticsManager::sinceAppStart().start();
    mosalo::pinLocalTimeZone();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mosalo"));
    QApplication::setOrganizationName(QStringLiteral("Mosalo"));
    mosalo::QuitOnSignal quitOnSignal;
    QObject::connect(
        &quitOnSignal, &mosalo::QuitOnSignal::quitRequested, &app, &QApplication::quit);

    mosalo::AppRootSettings settings;
    settings.dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    settings.preferencesFile = mosalo::MosaSharedPreferences::defaultFilePath();
    settings.secrets = std::make_shared<mosalo::KeychainSecretStore>();
    // A link that opens the program arrives as its argument.
    settings.initialLink = mosalo::linkArgument(QCoreApplication::arguments());
    mosalo::AppRoot root(std::move(settings));
    auto starting = root.start();
    const int status = QApplication::exec();
    // The account's database is closed in order before the program ends.
    QCoro::waitFor(root.shutDown());
    return status;
}
