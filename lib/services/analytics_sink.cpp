/*
 * Writes each analytics call as one debug line to the shared log and keeps no state between calls.
 */
#include "services/analytics_sink.h"

#include "utils/logger.h"

#include <QStringList>

namespace mosalo {

void LoggingAnalyticsSink::logEvent(const QString &name, const Parameters &parameters)
{
    QStringList pairs;
    // Pairs keep the order of the list: kind=pdf and guest=false end the line as "kind=pdf,
    // guest=false". Without parameters the line ends after the name and a space.
    for (const auto &[key, value] : parameters)
        pairs << key + QLatin1Char('=') + value;
    logger().d("Analytics event: " + name + QLatin1Char(' ') + pairs.join(QLatin1String(", ")));
}

void LoggingAnalyticsSink::logLogin(const QString &method)
{
    logger().d("Analytics login: " + method);
}

void LoggingAnalyticsSink::logSignUp(const QString &method)
{
    logger().d("Analytics sign-up: " + method);
}

void LoggingAnalyticsSink::logScreenView(const QString &screenName)
{
    logger().d("Analytics screen view: " + screenName);
}

void LoggingAnalyticsSink::setUserId(const QString &userId)
{
    logger().d("Analytics user id: " + userId);
}

void LoggingAnalyticsSink::setUserProperty(const QString &name, const QString &value)
{
    logger().d("Analytics user property: " + name + " = " + value);
}

} // namespace mosalo
