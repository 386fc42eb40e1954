#include "main_window.h"
#include "native_channels.h"

#include "platform/channel_registry.h"

namespace mosalo {

MainWindow::MainWindow(ChannelRegistry *channels, QWidget *parent)
    : QMainWindow(parent)
    , channels_(channels)
{
    setWindowTitle(QStringLiteral("Mosalo"));
    setObjectName(QStringLiteral("mainWindow"));
    setMinimumSize(kMinimumSize);
    resize(1200, 800);
    new NativeChannels(channels_, this);
}

} // namespace mosalo
