#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace mosalo {

class ChannelRegistry;

// The name of the channel between the application and the host's updater.
inline const QString kUpdaterChannel = QStringLiteral("mosalo_native/updater");

// The update feed of this build: the maker's API host (MOSALO_UPDATE_FEED_URL) followed by
// "/<platform word>/appcast.xml".
[[nodiscard]] QString desktopUpdateFeedUrl();

struct DesktopUpdaterStatus {
    // The host's updater is present and started.
    bool installed = false;
    // The running version as the host reports it; kept, not used further.
    std::optional<QString> currentVersion;
    bool operator==(const DesktopUpdaterStatus &) const = default;
};

// The application's side of the host's updater: four calls on the updater channel and the
// host's progress reports. Every call sends {"feedUrl": the feed, "headers": {"X-Mosalo-Uid":
// uid} or {} when `uid` is none}. Errors of the host (ChannelCallError with the code "check",
// "download" or "restart") reach the caller unchanged.
class DesktopUpdater final : public QObject {
    Q_OBJECT
public:
    // Installs the handler of the host's calls ("downloadProgress") on `channels`.
    DesktopUpdater(QString feedUrl, ChannelRegistry *channels, QObject *parent = nullptr);
    ~DesktopUpdater() override;

    [[nodiscard]] const QString &feedUrl() const { return feedUrl_; }

    QCoro::Task<DesktopUpdaterStatus> status(std::optional<QString> uid);
    // The version of an available update (downloaded or not); none when there is none.
    QCoro::Task<std::optional<QString>> check(std::optional<QString> uid);
    // Completes when the update is downloaded and ready to install. `progress` gets each whole
    // percent the host reports while this call runs.
    QCoro::Task<> download(std::function<void(int)> progress, std::optional<QString> uid);
    // On success the host installs the update and the program quits and starts again.
    QCoro::Task<> restart(std::optional<QString> uid);

private:
    QCoro::Task<QVariant> handleHostCall(QString method, QVariant arguments);
    [[nodiscard]] QVariantMap arguments(const std::optional<QString> &uid) const;

    QString feedUrl_;
    ChannelRegistry *channels_;
    std::function<void(int)> progress_;
};

} // namespace mosalo
