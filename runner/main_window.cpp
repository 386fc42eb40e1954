#include "main_window.h"
#include "native_channels.h"
#include "program_restart.h"

#include "build_settings.h"
#include "platform/channel_registry.h"
#include "platform/updater/linux_update_engine.h"
#include "platform/updater/updater_channel.h"

#include <QCoreApplication>

namespace mosalo {

std::unique_ptr<UpdateEngine> makeProgramUpdateEngine()
{
    LinuxUpdateEngineSettings settings;
    settings.programFolder = QCoreApplication::applicationDirPath();
    settings.platform = QString::fromUtf8(build::kPlatform);
    settings.runningVersion = QString::fromUtf8(build::kAppVersion);
    settings.publicKey = QString::fromUtf8(build::kUpdatePublicKey);
    // The restart only notes the updated program: it starts once this one has closed the
    // account's database and stopped taking later starts.
    settings.launch = [](const QString &program, const QStringList &arguments) {
        programRestart().request(program, arguments);
        return true;
    };
    // The engine makes its own network access once it starts.
    return std::make_unique<LinuxUpdateEngine>(std::move(settings));
}

MainWindow::MainWindow(ChannelRegistry *channels, QWidget *parent)
    : QMainWindow(parent)
    , channels_(channels)
{
    setWindowTitle(QStringLiteral("Mosalo"));
    setObjectName(QStringLiteral("mainWindow"));
    setMinimumSize(kMinimumSize);
    resize(1200, 800);
    new NativeChannels(channels_, this);
    updater_ = new UpdaterChannel(channels_, makeProgramUpdateEngine, this);
}

void MainWindow::installStagedUpdate()
{
    if (updater_ && updater_->engine())
        updater_->engine()->installOnQuit();
}

} // namespace mosalo
