#pragma once

#include <QMainWindow>
#include <QPointer>

#include <memory>

namespace mosalo {
class ChannelRegistry;
class UpdateEngine;
class UpdaterChannel;

// The program's update engine: our Linux engine for the folder the program runs from, with the
// build's feed platform, version and release key.
[[nodiscard]] std::unique_ptr<UpdateEngine> makeProgramUpdateEngine();

// The program's one window. It owns the host side of the platform channels (the updater's
// among them); closing it ends the program.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize kMinimumSize { 1024, 640 };

    explicit MainWindow(ChannelRegistry *channels, QWidget *parent = nullptr);

    // At a normal quit: installs an update that is downloaded and waits for a restart.
    void installStagedUpdate();

private:
    ChannelRegistry *channels_ = nullptr;
    QPointer<UpdaterChannel> updater_;
};

} // namespace mosalo
