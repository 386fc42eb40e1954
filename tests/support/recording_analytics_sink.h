#pragma once

#include "services/analytics_collector.h"
#include "services/analytics_sink.h"

#include <QStringList>

namespace mosalo::test {

// Keeps what reaches the platform analytics service, one text per call.
class RecordingAnalyticsSink final : public AnalyticsSink {
public:
    void logEvent(const QString &name, const Parameters &parameters) override
    {
        QStringList pairs;
        for (const auto &[key, value] : parameters)
            pairs << key + QLatin1Char('=') + value;
        calls << name + QLatin1Char('(') + pairs.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    void logLogin(const QString &method) override { calls << "login(method=" + method + ")"; }
    void logSignUp(const QString &method) override { calls << "sign_up(method=" + method + ")"; }
    void logScreenView(const QString &screenName) override { calls << "screen:" + screenName; }
    void setUserId(const QString &userId) override { calls << "user:" + userId; }
    void setUserProperty(const QString &name, const QString &value) override
    {
        calls << "property:" + name + "=" + value;
    }

    QStringList calls;
};

// Collector sources for tests that do not look at what is sent: no token, a fixed device id,
// this build and a fixed locale.
inline AnalyticsCollectorSources offlineCollectorSources()
{
    AnalyticsCollectorSources sources;
    sources.idToken = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    sources.deviceId = []() -> QCoro::Task<QString> { co_return QStringLiteral("did-test"); };
    sources.appBuild = [] { return AppBuild::current(); };
    sources.locale = [] { return QStringLiteral("en-US"); };
    return sources;
}

// A collector that sends nothing by itself (an hour before a flush) and whose flush reaches
// a local port nobody listens on, so it ends at once.
inline AnalyticsCollectorSettings quietCollectorSettings()
{
    AnalyticsCollectorSettings settings;
    settings.endpoint = QStringLiteral("http://127.0.0.1:9/api/events");
    settings.surface = QStringLiteral("linux");
    settings.flushDelay = std::chrono::hours(1);
    return settings;
}

} // namespace mosalo::test
