/*
 * Picks each service address by testing the environment variable's text with QUrl and falling back
 * to the address built in when the test fails. The first call of serviceAddresses() does this for
 * every field and keeps the results, so a later change to the environment has no effect while the
 * program runs.
 */
#include "service_addresses.h"

#include "build_settings.h"
#include "utils/logger.h"

#include <QUrl>

namespace mosalo {

QString serviceAddressFromEnvironment(const char *name, const char *builtIn)
{
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty())
        return QString::fromUtf8(builtIn);
    // StrictMode refuses malformed text that the tolerant mode would repair. "localhost:8080"
    // fails further down, because "localhost" is taken as the scheme and the host stays empty.
    const QUrl url(value, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        logger().w(QStringLiteral("%1 is not an http or https address and is ignored: %2")
                       .arg(QLatin1String(name), value.left(200)));
        return QString::fromUtf8(builtIn);
    }
    return value;
}

const ServiceAddresses &serviceAddresses()
{
    // The values must follow the order of the fields in ServiceAddresses: all are QStrings, so a
    // swapped pair would still compile.
    static const ServiceAddresses addresses {
        serviceAddressFromEnvironment("MOSALO_API_HOST", build::kApiHost),
        serviceAddressFromEnvironment("MOSALO_SYNC_SERVICE_URL", build::kSyncServiceUrl),
        serviceAddressFromEnvironment("MOSALO_AUTH_SERVICE_URL", build::kAuthServiceUrl),
        serviceAddressFromEnvironment("MOSALO_AUTH_TOKEN_URL", build::kAuthTokenUrl),
        serviceAddressFromEnvironment("MOSALO_PHOTO_HOST", build::kPhotoHost),
        serviceAddressFromEnvironment("MOSALO_EVENTS_HOST", build::kEventsHost),
        serviceAddressFromEnvironment("MOSALO_FLAGS_HOST", build::kFlagsHost),
        serviceAddressFromEnvironment("MOSALO_REMOTE_CONFIG_URL", build::kRemoteConfigUrl),
        serviceAddressFromEnvironment("MOSALO_UPDATE_FEED_URL", build::kUpdateFeedUrl),
    };
    return addresses;
}

} // namespace mosalo
