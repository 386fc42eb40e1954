#pragma once

#include <QString>

namespace mosalo {

// The addresses of the maker's services the program talks to. Each is a build setting
// (build_settings.h) that an environment variable of the same name replaces at run time, so
// that the program can follow a stand-in on another port without a rebuild.
struct ServiceAddresses {
    QString apiHost; // MOSALO_API_HOST
    QString syncServiceUrl; // MOSALO_SYNC_SERVICE_URL
    QString authServiceUrl; // MOSALO_AUTH_SERVICE_URL
    QString authTokenUrl; // MOSALO_AUTH_TOKEN_URL: the sign-in service's token renewals
    QString photoHost; // MOSALO_PHOTO_HOST
    QString eventsHost; // MOSALO_EVENTS_HOST
    QString flagsHost; // MOSALO_FLAGS_HOST
    QString remoteConfigUrl; // MOSALO_REMOTE_CONFIG_URL
    QString updateFeedUrl; // MOSALO_UPDATE_FEED_URL
};

// Read from the environment once, on the first call.
[[nodiscard]] const ServiceAddresses &serviceAddresses();

// The value of the environment variable `name` when it is set and an http or https address
// with a host; otherwise `builtIn`. A value that is set but not such an address is logged as a
// warning and ignored.
[[nodiscard]] QString serviceAddressFromEnvironment(const char *name, const char *builtIn);

} // namespace mosalo
