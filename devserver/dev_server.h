#pragma once

#include "request_auth.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QHttpServer;

namespace mosalo::devserver {

class DesktopAccessRoutes;
class DesktopUpdateRoutes;
class KitCheckRoutes;
class LegendScanRoutes;
class SyncStore;
class SyncServiceRoutes;

// The local stand-in of the maker's services. Tests start it in-process on a free loopback
// port; mosalo-devserver serves it on the build's default port. Its data lives in the folder
// it is given, never only in memory. Every route takes a body of a bounded size
// (request_size_guard.h), and a deleted account's data goes with it.
class DevServer final : public QObject {
    Q_OBJECT
public:
    explicit DevServer(QString dataFolder, QObject *parent = nullptr);
    ~DevServer() override;

    // Listens on 127.0.0.1; port 0 picks a free one. Returns the port, or 0 on failure.
    quint16 listen(quint16 port = 0);
    [[nodiscard]] quint16 port() const { return port_; }
    [[nodiscard]] QString baseUrl() const;
    // The program's address settings (its MOSALO_* environment variables) pointing at this
    // stand-in, for a program started against it.
    [[nodiscard]] QList<std::pair<QByteArray, QString>> serviceEnvironment() const;
    [[nodiscard]] const QString &dataFolder() const { return dataFolder_; }
    [[nodiscard]] QHttpServer &http() { return *http_; }
    [[nodiscard]] const RequestAuth &auth() const { return auth_; }
    [[nodiscard]] SyncStore &syncStore() { return *syncStore_; }
    [[nodiscard]] SyncServiceRoutes &syncService() { return *syncService_; }
    [[nodiscard]] DesktopAccessRoutes &desktopAccess() { return *desktopAccess_; }
    [[nodiscard]] DesktopUpdateRoutes &desktopUpdates() { return *desktopUpdates_; }
    [[nodiscard]] LegendScanRoutes &legendScan() { return *legendScan_; }
    [[nodiscard]] KitCheckRoutes &kitCheck() { return *kitCheck_; }

private:
    void addRoutes();

    QString dataFolder_;
    std::unique_ptr<QHttpServer> http_;
    RequestAuth auth_;
    quint16 port_ = 0;
    // Declared last so that open streams end before the store and the HTTP server go.
    std::unique_ptr<SyncStore> syncStore_;
    std::unique_ptr<SyncServiceRoutes> syncService_;
    std::unique_ptr<DesktopAccessRoutes> desktopAccess_;
    std::unique_ptr<DesktopUpdateRoutes> desktopUpdates_;
    std::unique_ptr<LegendScanRoutes> legendScan_;
    std::unique_ptr<KitCheckRoutes> kitCheck_;
};

} // namespace mosalo::devserver
