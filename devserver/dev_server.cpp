/*
 * Wires one QHttpServer, one RequestAuth and one data folder into the route groups that answer for
 * the services. The constructor creates the folder and registers the routes, so they exist before
 * the first connection. listen() then opens a loopback socket that guards request sizes, hands it
 * to the HTTP server and records the port. baseUrl() and serviceEnvironment() are built from that
 * port, so they give usable addresses only after listen() has succeeded.
 */
#include "dev_server.h"

#include "account_routes.h"
#include "auth_service.h"
#include "desktop_access_routes.h"
#include "desktop_update_routes.h"
#include "events_route.h"
#include "features_route.h"
#include "kit_check_routes.h"
#include "legend_scan_routes.h"
#include "photo_routes.h"
#include "remote_config_route.h"
#include "request_size_guard.h"
#include "sync_service_routes.h"
#include "sync_store.h"
#include "sync_upload_route.h"
#include "token_revocations.h"

#include <QDir>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QJsonObject>
#include <QtDebug>

namespace mosalo::devserver {

DevServer::DevServer(QString dataFolder, QObject *parent)
    : QObject(parent)
    , dataFolder_(std::move(dataFolder))
    , http_(std::make_unique<QHttpServer>())
    , auth_(dataFolder_)
{
    // Comes before addRoutes(), whose stores and routes are given this folder. A folder that
    // already exists is left as it is, so a restart finds its earlier data.
    QDir().mkpath(dataFolder_);
    addRoutes();
}

// Defined here because the header only forward-declares the types its unique_ptr members hold, and
// deleting them needs the complete types.
DevServer::~DevServer() = default;

quint16 DevServer::listen(quint16 port)
{
    // Bodies larger than their route takes are refused before they are read.
    auto *server = new RequestSizeGuardServer(http_.get());
    // On failure port_ keeps its earlier value and the HTTP server has not seen the socket, so
    // deleting it here is enough.
    if (!server->listen(QHostAddress::LocalHost, port)) {
        delete server;
        return 0;
    }
    // bind() expects a server that is already listening, hence the order. The port is read back
    // from the socket because a requested port of 0 lets the system choose.
    http_->bind(server);
    port_ = server->serverPort();
    return port_;
}

QString DevServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

QList<std::pair<QByteArray, QString>> DevServer::serviceEnvironment() const
{
    const QString base = baseUrl();
    return {
        { "MOSALO_API_HOST", base },
        { "MOSALO_SYNC_SERVICE_URL", base + QStringLiteral("/sync") },
        { "MOSALO_AUTH_SERVICE_URL", base + QStringLiteral("/auth/") },
        { "MOSALO_AUTH_TOKEN_URL", base + QStringLiteral("/securetoken/") },
        { "MOSALO_PHOTO_HOST", base + QStringLiteral("/photos") },
        { "MOSALO_EVENTS_HOST", base },
        { "MOSALO_FLAGS_HOST", base + QStringLiteral("/flags") },
        { "MOSALO_REMOTE_CONFIG_URL", base + QStringLiteral("/remote-config") },
        { "MOSALO_UPDATE_FEED_URL", base + QStringLiteral("/api/desktop-updates") },
    };
}

void DevServer::addRoutes()
{
    // First, so that the router tries it before any route; the listening socket refuses
    // oversized bodies before they are read, this rule any that arrive by another way.
    addRequestSizeGuard(*http_);
    http_->route(QStringLiteral("/healthz"), QHttpServerRequest::Method::Get, [] {
        return QHttpServerResponse(
            QJsonObject { { QStringLiteral("status"), QStringLiteral("ok") } });
    });
    // Must exist before the routes below: the kit-check routes take a reference to it, and others
    // are given the whole DevServer, whose syncStore() dereferences this pointer.
    syncStore_ = std::make_unique<SyncStore>(dataFolder_);
    connect(
        &auth_.revocations(), &TokenRevocations::accountDeleted, this, [this](const QString &uid) {
            // A failure is only logged, since a signal handler has no caller to report it to.
            if (!syncStore_->deleteAccount(uid))
                qWarning(
                    "The sync rows of a deleted account could not be removed: %s", qPrintable(uid));
        });
    addSyncUploadRoute(*this);
    syncService_ = std::make_unique<SyncServiceRoutes>(*this);
    addFeaturesRoute(*http_);
    addRemoteConfigRoute(*http_);
    addPhotoRoutes(*this);
    // The auth routes and the account routes get the same AuthService, so both work on one
    // instance.
    const auto accounts = std::make_shared<AuthService>(dataFolder_, auth_);
    addAuthRoutes(*http_, accounts);
    addAccountRoutes(*http_, auth_, accounts);
    addEventsRoute(*http_, dataFolder_);
    desktopAccess_ = std::make_unique<DesktopAccessRoutes>(*http_, auth_, dataFolder_);
    desktopUpdates_ = std::make_unique<DesktopUpdateRoutes>(*http_);
    legendScan_ = std::make_unique<LegendScanRoutes>(*http_, auth_);
    kitCheck_ = std::make_unique<KitCheckRoutes>(*http_, auth_, *syncStore_, dataFolder_);
}

} // namespace mosalo::devserver
