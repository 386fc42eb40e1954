#include "main_window.h"

#include "platform/channel_registry.h"
#include "platform/file_crash_reporter.h"
#include "utils/crash_reporter.h"
#include "utils/locator.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mosalo"));
    QApplication::setOrganizationName(QStringLiteral("Mosalo"));

    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    mosalo::locator().registerSingleton<mosalo::CrashReporter>(
        std::make_shared<mosalo::FileCrashReporter>(QDir(dataFolder).filePath("crash-reports")));
    mosalo::CrashReporter::instance().start();

    mosalo::ChannelRegistry channels;
    int status = 0;
    {
        mosalo::MainWindow window(&channels);
        window.show();
        status = QApplication::exec();
    }
    mosalo::locator().reset();
    return status;
}
