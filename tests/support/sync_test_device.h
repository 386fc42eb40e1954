#pragma once

#include "build_settings.h"
#include "dev_server.h"
#include "platform/auth/auth_client.h"
#include "platform/sync/sqlite_sync_database.h"
#include "request_auth.h"
#include "support/auth_server_fixture.h"
#include "support/await_task.h"
#include "sync/mosa_sync_connector.h"
#include "sync/sync_schema.h"
#include "sync_service_routes.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace mosalo::test {

// Runs the event loop for `duration`. Unlike QTest::qWait it never sleeps, so the sync client's
// replies and timers are handled as they come, as in the program.
inline void pauseFor(std::chrono::milliseconds duration)
{
    QEventLoop pause;
    QTimer::singleShot(duration, &pause, &QEventLoop::quit);
    pause.exec();
}

// Runs the event loop until `condition` holds or `limit` has passed; says whether it held.
inline bool eventually(const std::function<bool()> &condition,
    std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limit.count())
            return false;
        pauseFor(std::chrono::milliseconds(5));
    }
    return true;
}

// Signs in whoever the test says and hands out the stand-in's own tokens for that account, so
// that the stand-in's routes accept the requests. Areas that use it link mosalo_devserver.
class StandInAuthClient final : public AuthClient {
public:
    explicit StandInAuthClient(devserver::RequestAuth tokens)
        : tokens_(std::move(tokens))
    {
    }

    void signIn(const QString &uid)
    {
        user_ = AuthUser { uid, std::nullopt, false };
        Q_EMIT authStateChanged(user_);
    }

    [[nodiscard]] std::optional<AuthUser> currentUser() const override { return user_; }

    QCoro::Task<std::optional<IdTokenResult>> idTokenResult(bool) override
    {
        if (!user_)
            co_return std::nullopt;
        co_return IdTokenResult { tokens_.tokenFor(user_->uid), QDateTime() };
    }

private:
    devserver::RequestAuth tokens_;
    std::optional<AuthUser> user_;
};

// The stand-in for sync tests, sending keepalives often enough that a stream notices within a
// test that its client went away. Null when it could not listen.
inline std::unique_ptr<AuthServerFixture> startSyncStandIn()
{
    auto stand = std::make_unique<AuthServerFixture>();
    if (!stand->isListening())
        return nullptr;
    stand->server().syncService().setStreamSettings(
        { std::chrono::milliseconds(200), std::chrono::hours(1), std::chrono::seconds(20) });
    return stand;
}

// Delays of the sync client short enough for tests: a failed upload or a dropped stream is
// retried within a few event-loop turns.
inline SqliteSyncOptions fastSyncOptions()
{
    SqliteSyncOptions options;
    options.retryDelay = std::chrono::milliseconds(30);
    options.checksumRetryDelay = std::chrono::milliseconds(10);
    options.streamIdleTimeout = std::chrono::milliseconds(10'000);
    options.uploadThrottle = std::chrono::milliseconds(1);
    return options;
}

// The connector's addresses for a stand-in at `baseUrl`; `apiHost` replaces the stand-in's API
// (a dead port, say) while the sync service stays the stand-in's.
inline MosaSyncConnector::Options standInConnectorOptions(
    const QString &baseUrl, const std::optional<QString> &apiHost = std::nullopt)
{
    MosaSyncConnector::Options options;
    options.apiHost = apiHost.value_or(baseUrl);
    options.syncServiceUrl = baseUrl + QUrl(QString::fromUtf8(build::kSyncServiceUrl)).path();
    options.uploadTimeout = std::chrono::milliseconds(5'000);
    return options;
}

// One device of an account: the real sync client over a file in a folder of its own, the real
// connector and a sign-in client holding the account, all speaking to one stand-in.
class SyncTestDevice final {
public:
    SyncTestDevice(QString baseUrl,
        const devserver::RequestAuth &tokens,
        const QString &uid,
        SqliteSyncOptions options = fastSyncOptions())
        : baseUrl_(std::move(baseUrl))
        , uid_(uid)
        , auth_(tokens)
    {
        if (!dir_.isValid())
            throw std::runtime_error("No temporary folder for the device");
        auth_.signIn(uid);
        database_ = openSqliteSyncDatabase(
            dir_.filePath(QStringLiteral("powersync-%1.db").arg(uid)), syncSchema(), options);
        awaitTask(database_->initialize());
    }

    ~SyncTestDevice()
    {
        if (database_)
            awaitTask(database_->close());
    }

    SyncTestDevice(const SyncTestDevice &) = delete;
    SyncTestDevice &operator=(const SyncTestDevice &) = delete;

    [[nodiscard]] SyncDatabase &database() { return *database_; }
    // For repositories over the device's database.
    [[nodiscard]] const std::shared_ptr<SyncDatabase> &sharedDatabase() const { return database_; }
    [[nodiscard]] StandInAuthClient &auth() { return auth_; }

    // Connects the sync client through a new connector; its uploads go to `apiHost` when given.
    void connect(const std::optional<QString> &apiHost = std::nullopt)
    {
        auto connector = std::make_shared<MosaSyncConnector>(
            uid_, auth_, standInConnectorOptions(baseUrl_, apiHost));
        awaitTask(database_->connectSync(std::move(connector)));
    }

    void disconnect() { awaitTask(database_->disconnectSync()); }

    SqlRows query(const QString &sql, const SqlParams &params = {})
    {
        return awaitTask(database_->getAll(sql, params));
    }

    void run(const QString &sql, const SqlParams &params = {})
    {
        awaitTask(database_->execute(sql, params));
    }

    [[nodiscard]] qint64 queued() { return awaitTask(database_->uploadQueueCount()); }

private:
    QTemporaryDir dir_;
    QString baseUrl_;
    QString uid_;
    StandInAuthClient auth_;
    std::shared_ptr<SyncDatabase> database_;
};

} // namespace mosalo::test
