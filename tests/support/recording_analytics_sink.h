#pragma once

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

} // namespace mosalo::test
