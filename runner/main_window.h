#pragma once

#include <QMainWindow>

namespace mosalo {
class ChannelRegistry;

// The program's one window. It owns the host side of the platform channels.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(ChannelRegistry *channels, QWidget *parent = nullptr);

private:
    ChannelRegistry *channels_ = nullptr;
};

} // namespace mosalo
