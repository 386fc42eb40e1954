#pragma once

#include "dev_server.h"
#include "services/image_uploads_service.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QUuid>

#include <optional>

namespace mosalo::test {

// The stand-in started in-process on a free loopback port over a temporary folder of its own,
// whose photo storage a test fills directly. The folder also takes the test's own files (the
// stand-in keeps its data under "server"). Areas that use it link mosalo_devserver.
class PhotoStandIn final {
public:
    PhotoStandIn()
        : server_(dir_.filePath(QStringLiteral("server")))
    {
        port_ = server_.listen();
    }

    [[nodiscard]] bool isListening() const { return port_ != 0; }
    [[nodiscard]] devserver::DevServer &server() { return server_; }
    // A path in the temporary folder.
    [[nodiscard]] QString filePath(const QString &name) const { return dir_.filePath(name); }
    // The address of the stand-in's photo storage.
    [[nodiscard]] QString photoHost() const
    {
        return server_.baseUrl() + QStringLiteral("/photos");
    }

    // What an ImageUploadsService needs to send photos here, signed in with what `token` holds
    // when a request goes out (a test changes it to see refusals). `token` must outlive the
    // service; the reports and the encoder are left for the test to set.
    [[nodiscard]] ImageUploadsService::Dependencies uploadsSignedInWith(
        const std::optional<QString> &token) const
    {
        ImageUploadsService::Dependencies dependencies;
        dependencies.api.apiHost = server_.baseUrl();
        // A copy: co_return of an lvalue moves from it in this QCoro version.
        dependencies.token
            = [&token]() -> QCoro::Task<std::optional<QString>> { co_return std::optional(token); };
        return dependencies;
    }

    // Puts `bytes` into alice's photo storage as `file` (a new name when empty) and gives its
    // address.
    QString storePhoto(const QByteArray &bytes, QString file = {})
    {
        if (file.isEmpty())
            file = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".jpg");
        const QString folder = server_.dataFolder() + QStringLiteral("/photos/alice");
        QDir().mkpath(folder);
        QFile out(folder + QLatin1Char('/') + file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || out.write(bytes) != bytes.size())
            qFatal("Photo fixture not written");
        return photoHost() + QStringLiteral("/alice/") + file;
    }

private:
    QTemporaryDir dir_;
    devserver::DevServer server_;
    quint16 port_ = 0;
};

} // namespace mosalo::test
