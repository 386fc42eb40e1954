#pragma once

#include <QMainWindow>

namespace mosalo {
class ChannelRegistry;

// The program's one window. It owns the host side of the platform channels; closing it ends
// the program.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize kMinimumSize { 1024, 640 };

    explicit MainWindow(ChannelRegistry *channels, QWidget *parent = nullptr);

private:
    ChannelRegistry *channels_ = nullptr;
};

} // namespace mosalo
