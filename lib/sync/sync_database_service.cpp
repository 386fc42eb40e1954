#include "sync/sync_database_service.h"

#include "platform/sync/sync_database.h"
#include "sync/sync_schema.h"
#include "utils/clock.h"
#include "utils/logger.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QRegularExpression>
#include <QTimer>

#include <array>
#include <exception>
#include <stdexcept>

namespace mosalo {

namespace {

// User ids end up in file names: only these characters can never leave the folder.
const QRegularExpression kUserIdPattern(QStringLiteral("^[A-Za-z0-9_-]{1,128}$"));

// Companions SQLite keeps beside the database file, the file itself first.
constexpr std::array<const char *, 4> kFileSuffixes { "", "-journal", "-wal", "-shm" };

void requireSafeUserId(const QString &uid)
{
    if (!kUserIdPattern.match(uid).hasMatch()) {
        throw std::invalid_argument(
            QStringLiteral("Not a user id a database file can be named after: \"%1\"")
                .arg(uid.left(200))
                .toStdString());
    }
}

// A promise that can be settled once and awaited through its future.
std::shared_ptr<QPromise<void>> startedPromise()
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    return promise;
}

QString storedNameOf(MigrationMode mode)
{
    switch (mode) {
    case MigrationMode::powersync:
        return QStringLiteral("powersync");
    case MigrationMode::firestore:
        return QStringLiteral("firestore");
    }
    return QStringLiteral("powersync");
}

} // namespace

QString toStoredName(MigrationMode mode)
{
    return storedNameOf(mode);
}

template <>
MigrationMode fromStoredName<MigrationMode>(const QString &name)
{
    for (const MigrationMode mode : { MigrationMode::powersync, MigrationMode::firestore }) {
        if (storedNameOf(mode) == name)
            return mode;
    }
    throw std::invalid_argument(QStringLiteral(
        "No MigrationMode is stored as \"%1\". Supported values: powersync, firestore")
                                    .arg(name)
                                    .toStdString());
}

// Holds the service's turn for one open, close or delete, and passes it on when that ends,
// also by an exception.
class SyncDatabaseService::Turn final {
public:
    explicit Turn(SyncDatabaseService &service)
        : service_(&service)
    {
    }
    ~Turn()
    {
        if (service_)
            service_->passTurn();
    }
    Turn(const Turn &) = delete;
    Turn &operator=(const Turn &) = delete;

private:
    QPointer<SyncDatabaseService> service_;
};

SyncDatabaseService::SyncDatabaseService(DirectoryFunction directory,
    ConnectorFactory connectorFactory,
    DatabaseFactory databaseFactory,
    SyncDatabaseTiming timing,
    QObject *parent)
    : QObject(parent)
    , directory_(std::move(directory))
    , connectorFactory_(std::move(connectorFactory))
    , databaseFactory_(std::move(databaseFactory))
    , timing_(timing)
{
}

SyncDatabaseService::~SyncDatabaseService()
{
    // Waiting operations wake up to a cancelled turn and give up (they check that the service
    // still exists).
    waiting_.clear();
}

std::shared_ptr<SyncDatabase> SyncDatabaseService::database() const
{
    if (!database_)
        throw std::logic_error("Sync database is not open");
    return database_;
}

QString SyncDatabaseService::databasePath(const QString &uid) const
{
    requireSafeUserId(uid);
    return directory_() + QStringLiteral("/powersync-") + uid + QStringLiteral(".db");
}

QCoro::Task<> SyncDatabaseService::takeTurn()
{
    if (!busy_) {
        busy_ = true;
        co_return;
    }
    auto promise = startedPromise();
    const QFuture<void> turn = promise->future();
    waiting_.push_back(std::move(promise));
    QPointer<SyncDatabaseService> self(this);
    co_await turn;
    if (!self)
        throw std::logic_error("The sync database service was shut down");
}

void SyncDatabaseService::passTurn()
{
    if (waiting_.empty()) {
        busy_ = false;
        return;
    }
    const auto next = waiting_.front();
    waiting_.pop_front();
    next->finish(); // busy_ stays set: the turn goes straight to the next operation
}

QCoro::Task<std::shared_ptr<SyncDatabase>> SyncDatabaseService::open(QString uid)
{
    requireSafeUserId(uid);
    QPointer<SyncDatabaseService> self(this);
    co_await takeTurn();
    Turn turn(*this);

    // A second open for the same user waited for the first and finds its database here.
    if (database_ && uid_ == uid) {
        // A copy: co_return of a member moves out of it, which would leave the service without
        // its open database.
        std::shared_ptr<SyncDatabase> alreadyOpen = database_;
        co_return alreadyOpen;
    }
    co_await closeOpenDatabase();
    if (!self)
        throw std::logic_error("The sync database service was shut down");

    const QString directory = directory_();
    QDir().mkpath(directory);
    std::shared_ptr<SyncDatabase> opened = databaseFactory_(databasePath(uid), syncSchema());
    std::exception_ptr failure;
    try {
        co_await opened->initialize();
        co_await opened->connectSync(connectorFactory_(uid));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Release the file; the caller hears of the first failure, not of this one.
        try {
            co_await opened->close();
        } catch (const std::exception &error) {
            logger().w(QStringLiteral("Closing a sync database that failed to open failed: %1")
                           .arg(QString::fromUtf8(error.what())));
        }
        std::rethrow_exception(failure);
    }
    if (!self)
        throw std::logic_error("The sync database service was shut down");
    database_ = opened;
    uid_ = uid;
    co_return opened;
}

QCoro::Task<> SyncDatabaseService::closeOpenDatabase()
{
    // Cleared before the wait, so that calls made meanwhile see no open database.
    const std::shared_ptr<SyncDatabase> closing = std::move(database_);
    database_.reset();
    uid_.reset();
    if (closing)
        co_await closing->close();
}

QCoro::Task<> SyncDatabaseService::close()
{
    co_await takeTurn();
    Turn turn(*this);
    co_await closeOpenDatabase();
}

QCoro::Task<> SyncDatabaseService::deleteLocalDatabase(QString uid)
{
    const QString path = databasePath(uid);
    co_await takeTurn();
    Turn turn(*this);
    if (uid_ == uid)
        co_await closeOpenDatabase();
    for (const char *suffix : kFileSuffixes) {
        QFile file(path + QLatin1String(suffix));
        if (file.exists() && !file.remove()) {
            logger().e(QStringLiteral("Failed to delete sync db file %1: %2")
                           .arg(file.fileName(), file.errorString()));
        }
    }
}

QCoro::Task<> SyncDatabaseService::waitForFirstSync()
{
    const std::shared_ptr<SyncDatabase> watched = database();
    const auto promise = startedPromise();
    const QFuture<void> settled = promise->future();
    bool isSettled = false;
    std::optional<QString> failure;
    const auto settle = [&](std::optional<QString> error) {
        if (isSettled)
            return;
        isSettled = true;
        failure = std::move(error);
        promise->finish();
    };
    const auto check = [&](const SyncStatus &status) {
        if (status.hasSynced.value_or(false))
            settle(std::nullopt);
        else if (status.downloadError)
            settle(status.downloadError);
    };

    // Both connections end with `listening` when the wait ends, however it ends.
    QObject listening;
    connect(watched.get(), &SyncDatabase::statusChanged, &listening, check);
    const QString timedOut = QStringLiteral("The first sync did not complete within %1 ms")
                                 .arg(timing_.firstSyncLimit.count());
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &listening, [&] { settle(timedOut); });
    check(watched->currentStatus());
    if (!isSettled)
        limit.start(timing_.firstSyncLimit);
    co_await settled;
    if (failure)
        throw std::runtime_error(failure->toStdString());
}

QCoro::Task<qint64> SyncDatabaseService::drainUploadQueue()
{
    if (!database_)
        co_return 0;
    // The service does not upload: the sync client's upload loop empties the queue meanwhile.
    // Everything the loop needs is copied, so it never reaches back into the service.
    const std::shared_ptr<SyncDatabase> draining = database_;
    const QDateTime deadline = appClock().now().addMSecs(timing_.drainLimit.count());
    const std::chrono::milliseconds pollInterval = timing_.drainPollInterval;
    for (;;) {
        const qint64 queued = co_await draining->uploadQueueCount();
        if (queued == 0 || appClock().now() >= deadline)
            co_return queued;
        co_await QCoro::sleepFor(pollInterval);
    }
}

} // namespace mosalo
