#include "app_root.h"
#include "paint_report.h"
#include "program_restart.h"
#include "quit_on_signal.h"
#include "single_instance.h"
#include "start_watch.h"

#include "platform/auth/secret_store.h"
#include "services/analytics_manager.h"
#include "services/mosa_shared_preferences.h"
#include "utils/allocator_tuning.h"
#include "utils/local_time_zone.h"
#include "utils/logger.h"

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
    mosalo::reportLibraryPaintWhenAsked(app);

    // A link that opens the program arrives as its argument. While the program runs, a later
    // start hands its link to it and ends.
    const std::optional<QString> link = mosalo::linkArgument(QCoreApplication::arguments());
    mosalo::SingleInstance instance;
    switch (instance.handOver(link)) {
    case mosalo::HandOver::taken:
        return 0;
    case mosalo::HandOver::unanswered:
        mosalo::logger().e("Mosalo runs already but did not answer; this start ends");
        return 1;
    case mosalo::HandOver::noneRunning:
        break;
    }
    instance.listen();

    mosalo::QuitOnSignal quitOnSignal;
    QObject::connect(
        &quitOnSignal, &mosalo::QuitOnSignal::quitRequested, &app, &QApplication::quit);

    mosalo::AppRootSettings settings;
    settings.dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    settings.preferencesFile = mosalo::MosaSharedPreferences::defaultFilePath();
    settings.secrets = std::make_shared<mosalo::KeychainSecretStore>();
    settings.initialLink = link;
    mosalo::AppRoot root(std::move(settings));
    QObject::connect(
        &instance, &mosalo::SingleInstance::linkReceived, &root, &mosalo::AppRoot::receiveLink);
    QObject::connect(
        &instance, &mosalo::SingleInstance::showRequested, &root, &mosalo::AppRoot::bringForward);
    // A start that fails is logged and shown, and ends the program with a non-zero code.
    auto starting = mosalo::watchStart(root.start());
    const int status = QApplication::exec();
    // The account's database is closed in order before the program ends, and an updated
    // program starts only after that.
    QCoro::waitFor(
        mosalo::endRun([&root] { return root.shutDown(); }, instance, mosalo::programRestart()));
    return status;
}
