#include "main_window.h"
#include "native_channels.h"

#include "platform/channel_registry.h"

#include <QLabel>

namespace mosalo {

MainWindow::MainWindow(ChannelRegistry *channels, QWidget *parent)
    : QMainWindow(parent)
    , channels_(channels)
{
    setWindowTitle(QStringLiteral("Mosalo"));
    setObjectName(QStringLiteral("mainWindow"));
    auto *placeholder = new QLabel(QStringLiteral("Mosalo"), this);
    placeholder->setObjectName(QStringLiteral("placeholder"));
    placeholder->setAlignment(Qt::AlignCenter);
    setCentralWidget(placeholder);
    resize(1200, 800);
    new NativeChannels(channels_, this);
}

} // namespace mosalo
