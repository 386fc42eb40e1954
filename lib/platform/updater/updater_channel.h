#pragma once

#include "platform/updater/update_engine.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace mosalo {

class ChannelRegistry;

// The host's side of the updater channel "mosalo_native/updater": answers "status", "check",
// "download" and "restart" from the application by driving an update engine made on the first
// call, and sends it "downloadProgress" with each new whole percent of a download. The engine
// checks only when the application asks; an update it finds while no check waits is dismissed.
// While the engine cannot start, "status" answers {"installed": false}, "check" answers null
// (no update), and "download" and "restart" answer their own error "Updater not started".
class UpdaterChannel final : public QObject, private UpdateEngineListener {
    Q_OBJECT
public:
    using EngineFactory = std::function<std::unique_ptr<UpdateEngine>()>;

    // Registers the host handler on `channels` (removed again when this object goes).
    UpdaterChannel(ChannelRegistry *channels, EngineFactory makeEngine, QObject *parent = nullptr);
    ~UpdaterChannel() override;

    // The engine once made (null before the first call).
    [[nodiscard]] UpdateEngine *engine() const { return engine_.get(); }

private:
    struct Pending;
    struct HostCall;

    QCoro::Task<QVariant> handle(QString method, QVariant arguments);
    bool startIfPossible();
    [[nodiscard]] QVariant status() const;
    QCoro::Task<QVariant> check();
    QCoro::Task<QVariant> download();
    QVariant restart();
    void fail(const QString &message);
    void sendProgress(int percent);

    // UpdateEngineListener
    void updateFound(const QString &displayVersion, bool staged) override;
    void updateNotFound() override;
    void updaterError(const UpdateEngineError &error) override;
    void expectedContentLength(quint64 bytes) override;
    void dataReceived(quint64 bytes) override;
    void readyToInstall() override;
    void sessionEnded() override;

    QPointer<ChannelRegistry> channels_;
    EngineFactory makeEngine_;
    std::unique_ptr<UpdateEngine> engine_;
    bool started_ = false;
    std::optional<QString> feedUrl_;
    std::shared_ptr<Pending> pendingCheck_;
    std::shared_ptr<Pending> pendingDownload_;
    bool updateFoundWaiting_ = false;
    bool installWaiting_ = false;
    std::optional<QString> foundVersion_;
    std::optional<QString> stagedVersion_;
    quint64 expectedBytes_ = 0;
    quint64 receivedBytes_ = 0;
    int reportedPercent_ = -1;
};

} // namespace mosalo
