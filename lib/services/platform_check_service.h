#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace mosalo {

// What kind of device the program runs on. This build is the desktop one: every choice between
// the phone and the desktop behaviour takes the desktop side.
struct PlatformCheckService {
    bool isIos = false;
    bool isAndroid = false;
    bool isDesktop = true;
    bool isWeb = false;
};

// The app attestation of the maker's services. The desktop has none: activation does nothing
// and there is never a token to offer.
class AppCheckService final {
public:
    explicit AppCheckService(PlatformCheckService platform)
        : platform_(platform)
    {
    }

    [[nodiscard]] const PlatformCheckService &platform() const { return platform_; }
    QCoro::Task<> activate() { co_return; }
    [[nodiscard]] std::optional<QString> recoveryToken() const { return std::nullopt; }

private:
    PlatformCheckService platform_;
};

} // namespace mosalo
