#pragma once

#include "build_settings.h"
#include "dev_server.h"
#include "platform/auth/identity_toolkit_auth_client.h"
#include "platform/auth/secret_store.h"

#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace mosalo::test {

// The stand-in started in-process on a free loopback port, and sign-in clients that speak to
// it. Areas that use it link mosalo_devserver.
class AuthServerFixture final {
public:
    AuthServerFixture()
    {
        // The interactive hashing cost would make every sign-up and sign-in of a test slow.
        qputenv("MOSALO_DEVSERVER_FAST_PASSWORD_HASHING", "1");
        server_ = std::make_unique<devserver::DevServer>(dir_.filePath(QStringLiteral("data")));
        port_ = server_->listen();
    }

    [[nodiscard]] bool isListening() const { return port_ != 0; }
    [[nodiscard]] devserver::DevServer &server() { return *server_; }
    [[nodiscard]] QString baseUrl() const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(port_);
    }
    // The build setting `address` moved to this stand-in's host and port.
    [[nodiscard]] QString onStandIn(const char *address) const
    {
        return baseUrl() + QUrl(QString::fromUtf8(address)).path();
    }
    [[nodiscard]] AuthServiceSettings authSettings() const
    {
        AuthServiceSettings settings;
        settings.accountsUrl = onStandIn(build::kAuthServiceUrl);
        settings.tokenUrl = onStandIn(build::kAuthTokenUrl);
        settings.apiKey = QStringLiteral("test-key");
        return settings;
    }
    [[nodiscard]] std::unique_ptr<IdentityToolkitAuthClient> makeClient(
        std::shared_ptr<SecretStore> secrets = std::make_shared<MemorySecretStore>()) const
    {
        return std::make_unique<IdentityToolkitAuthClient>(authSettings(), std::move(secrets));
    }
    // Stops answering: the port is closed, requests fail as when the network is down.
    void stop() { server_.reset(); }
    [[nodiscard]] QString dataFolder() const { return dir_.filePath(QStringLiteral("data")); }

private:
    QTemporaryDir dir_;
    std::unique_ptr<devserver::DevServer> server_;
    quint16 port_ = 0;
};

} // namespace mosalo::test
