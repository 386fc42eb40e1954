#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace mosalo {

// The platform analytics service. Names, keys and values reach it already lower-cased texts.
class AnalyticsSink {
public:
    using Parameters = QList<std::pair<QString, QString>>;

    virtual ~AnalyticsSink() = default;
    virtual void logEvent(const QString &name, const Parameters &parameters) = 0;
    // The standard login and sign-up events.
    virtual void logLogin(const QString &method) = 0;
    virtual void logSignUp(const QString &method) = 0;
    virtual void logScreenView(const QString &screenName) = 0;
    virtual void setUserId(const QString &userId) = 0;
    virtual void setUserProperty(const QString &name, const QString &value) = 0;
};

// The desktop has no platform analytics service: events are written to the log at debug level.
class LoggingAnalyticsSink final : public AnalyticsSink {
public:
    void logEvent(const QString &name, const Parameters &parameters) override;
    void logLogin(const QString &method) override;
    void logSignUp(const QString &method) override;
    void logScreenView(const QString &screenName) override;
    void setUserId(const QString &userId) override;
    void setUserProperty(const QString &name, const QString &value) override;
};

} // namespace mosalo
