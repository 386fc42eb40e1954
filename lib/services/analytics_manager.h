#pragma once

#include "services/analytics_events.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace mosalo {
class AnalyticsCollectorClient;
class AnalyticsSink;

// The shared parameters of the three export events.
struct ExportEventContext {
    QString kind;
    QString source;
    QString platform;
    bool guest = false;
    bool operator==(const ExportEventContext &) const = default;
    [[nodiscard]] QString toString() const;
    // "kind", "source", "platform", "guest", in this order.
    [[nodiscard]] Json parameters() const;
};

// Measures the time since the program started; read through appClock().
class AppStopwatch final {
public:
    void start();
    [[nodiscard]] bool isRunning() const { return startMs_ >= 0; }
    [[nodiscard]] qint64 elapsedMs() const;

private:
    qint64 startMs_ = -1;
};

// The one entry point for usage analytics: every feature records what the user did through
// one event method, which hands the event to the platform analytics sink (names, keys and
// values lower-cased texts) and, unchanged, to the application's own collector. Recording an
// event never fails its caller. Start-up makes the one manager and registers it; code below
// the pages is handed it through its constructor.
class AnalyticsManager final : public AnalyticsEvents {
public:
    AnalyticsManager(
        std::shared_ptr<AnalyticsSink> sink, std::unique_ptr<AnalyticsCollectorClient> collector);
    ~AnalyticsManager();
    AnalyticsManager(const AnalyticsManager &) = delete;
    AnalyticsManager &operator=(const AnalyticsManager &) = delete;

    // Started as the first step of main.
    static AppStopwatch &sinceAppStart();

    [[nodiscard]] AnalyticsCollectorClient &collector() { return *collector_; }

    void startCollector();
    // Sends what is queued, waiting at most `limit`.
    QCoro::Task<> flushCollector(std::chrono::milliseconds limit = std::chrono::seconds(3));
    void setAnalyticsUserId(const QString &uid);
    void setSyncMode(const QString &mode);
    // Reports a page or dialog shown under its route name.
    void screenViewed(const QString &routeName);

    // The identifiers of a secondary analytics client. This build has none, so both are absent
    // and the view mode is not recorded.
    struct SecondaryIds {
        std::optional<QString> deviceId;
        std::optional<QString> userId;
        bool operator==(const SecondaryIds &) const = default;
    };
    [[nodiscard]] SecondaryIds savedAmplitudeIds() const { return {}; }
    void switchedViewModeInProjectsTab(const QString &) { }

    // The events whose parameters are computed here; every other event is a method of
    // AnalyticsEvents, generated from assets/analytics/events.tsv.
    void appReady(bool firstLaunch, bool direct, const QString &syncMode);
    void loginSuccess(const QString &uid);
    void signupSuccess();
    void logPlatformNativeEvent(const QString &name, const std::optional<QString> &details);
    void desktopUpdateFailed(const QString &stage, const QString &error);
    void addFormOpened(bool isWishList, const QString &source, bool firstKit = false);
    void hetznerPhotoUploadFailed(
        const std::optional<QString> &stage, const std::optional<int> &statusCode);
    // Sent with the build's platform word, as every other request names the platform.
    void canvasSizesShaderFailed(const QString &error);

    // Export and catalogue.
    struct ExportCounts {
        qint64 projectCount = 0;
        qint64 wishlistCount = 0;
        qint64 photoCount = 0;
        qint64 stockCount = 0;
        qint64 customColorCount = 0;
        qint64 sizeBytes = 0;
        qint64 durationMs = 0;
    };
    void exportStarted(const ExportEventContext &context);
    void exportCompleted(const ExportEventContext &context,
        const ExportCounts &counts,
        const QString &outcome,
        qint64 photosMissing);
    void exportFailed(
        const ExportEventContext &context, const QString &stage, const QString &reason);

protected:
    // Hands the event to the sink and the collector.
    void record(const QString &name, const Json &parameters) override;

private:
    std::shared_ptr<AnalyticsSink> sink_;
    std::unique_ptr<AnalyticsCollectorClient> collector_;
};

} // namespace mosalo
