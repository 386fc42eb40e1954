#pragma once

#include "services/preference.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QTimer;

namespace mosalo {
class AuthClient;
class MosaSharedPreferences;

// The application build as the collector reports it.
struct AppBuild {
    QString version;
    QString build;
    QString osVersion;
    bool operator==(const AppBuild &) const = default;
    [[nodiscard]] QString toString() const;
    [[nodiscard]] static AppBuild fromJson(const Json &json);
    [[nodiscard]] Json toJson() const;
    // This program's version, the build's number and the operating system's version as
    // major.minor.patch (empty when it cannot be read).
    [[nodiscard]] static AppBuild current();
};

struct AnalyticsCollectorSettings {
    QString endpoint;
    // The platform word, lower case.
    QString surface;
    std::chrono::milliseconds flushDelay { 2000 };
    std::chrono::milliseconds requestTimeout { 10000 };
    std::chrono::milliseconds tokenTimeout { 10000 };

    // The build's events host with "/api/events" and the build's platform word.
    [[nodiscard]] static AnalyticsCollectorSettings fromBuild();
};

// What the collector asks its surroundings.
struct AnalyticsCollectorSources {
    // The signed-in user's ID token, absent without one.
    std::function<QCoro::Task<std::optional<QString>>()> idToken;
    std::function<QCoro::Task<QString>()> deviceId;
    std::function<AppBuild()> appBuild;
    std::function<QString()> locale;

    // The real sources: the token of `auth`'s signed-in user, the device id kept in
    // `preferences`, this build and the system's locale. Both must outlive the collector.
    [[nodiscard]] static AnalyticsCollectorSources defaults(
        AuthClient &auth, MosaSharedPreferences &preferences);
};

// Sends the application's events to the maker's own collector: an in-memory queue of at most
// 500 events, grouped into usage sessions (a new one after 30 minutes without activity) and
// posted in batches of at most 25 events of one session. Recording never fails the caller and
// nothing is written to disk; a failed batch waits for the next trigger, no retry timer runs.
class AnalyticsCollectorClient final : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxQueued = 500;
    static constexpr int kBatchSize = 25;
    static constexpr qint64 kSessionGapMs = 30 * 60 * 1000;

    AnalyticsCollectorClient(AnalyticsCollectorSettings settings,
        AnalyticsCollectorSources sources,
        QObject *parent = nullptr);
    ~AnalyticsCollectorClient() override;

    // Queues an event; `properties` is a JSON object, or null for none. An empty name is ignored.
    void track(const QString &name, const Json &properties = Json());
    // Sends what is queued; joins the drain already running, if any.
    QCoro::Task<> flush();
    // Starts following the application's state; later calls do nothing.
    void start();
    void applicationStateChanged(Qt::ApplicationState state);

    // Where storedDeviceId() keeps the id.
    static inline const Preference<std::optional<QString>> kDeviceId { QStringLiteral(
        "analytics_device_id") };
    // This installation's id ("did-" and 32 hex digits), made and stored in `preferences` on
    // first use; while they are not loaded, an id kept for this run only.
    static QCoro::Task<QString> storedDeviceId(MosaSharedPreferences &preferences);
    // `prefix` and 16 bytes from the secure random source as lower-case hexadecimal digits.
    [[nodiscard]] static QString randomId(const QString &prefix);

    // The queued records, oldest first, each with its "_sessionId".
    [[nodiscard]] const std::deque<Json> &queued() const { return queue_; }
    [[nodiscard]] const QString &sessionId() const { return sessionId_; }

Q_SIGNALS:
    // A drain has ended (everything sent, or stopped at a failed batch).
    void drained();

private:
    void touchSession();
    void enqueue(const QString &name, const Json &properties);
    void trim();
    QCoro::Task<> drain();
    QCoro::Task<bool> send(QString sessionId, std::vector<Json> records);
    QCoro::Task<std::optional<QString>> tokenWithin();

    AnalyticsCollectorSettings settings_;
    AnalyticsCollectorSources sources_;
    std::unique_ptr<QNetworkAccessManager> network_;
    QTimer *flushTimer_ = nullptr;
    std::deque<Json> queue_;
    bool draining_ = false;
    bool started_ = false;
    std::optional<AppBuild> appBuild_;
    QString sessionId_;
    std::optional<QDateTime> lastActivity_;
};

} // namespace mosalo
