#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace mosalo {
class AuthClient;

// How requests to the maker's API say which client sent them and for whom. The package
// information and the header map are read once per process and shared by every caller.

// The running build's version and build number texts.
struct PackageInfo {
    QString version;
    QString buildNumber;
    bool operator==(const PackageInfo &) const = default;
};

// Header name and value pairs in the order they are sent.
using ClientHeaderMap = std::vector<std::pair<QString, QString>>;

// "x-mosalo-platform" with the build's platform word, then "x-mosalo-build" with the build
// number when one is known. Every call gives the same map object; callers copy from it.
QCoro::Task<std::shared_ptr<const ClientHeaderMap>> clientHeaders();
// "<version>+<build number>", the version alone without a build number, "unknown" when the
// package information could not be read.
QCoro::Task<QString> clientAppVersion();
// The platform word of the build ("linux", "macos").
[[nodiscard]] QString clientPlatform();
// The signed-in account's ID token as `auth` has it (renewed by the client when it has
// expired); absent when nobody is signed in. A failure of the token request is passed on.
QCoro::Task<std::optional<QString>> currentIdToken(AuthClient &auth);

// Where the package information comes from; absent or a throw means it could not be read.
using PackageInfoSource = std::function<QCoro::Task<std::optional<PackageInfo>>()>;

// For tests only: forgets what was read and reads from `source` next time (the build's own
// information when it is empty). The application never calls it: the information is read once.
void resetClientIdentificationForTests(PackageInfoSource source = {});

} // namespace mosalo
