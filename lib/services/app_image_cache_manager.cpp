#include "services/app_image_cache_manager.h"

#include "platform/json_reply.h"
#include "services/run_off_thread.h"
#include "utils/clock.h"
#include "utils/logger.h"
#include "utils/private_files.h"
#include "utils/timeout_error.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroSignal>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

namespace mosalo {

namespace {
// Error texts quote at most this much of an address that came from a record.
constexpr qsizetype kQuotedUrlLength = 200;

QString quoted(const QString &url)
{
    return url.size() <= kQuotedUrlLength ? url
                                          : url.left(kQuotedUrlLength) + QStringLiteral("...");
}

// Entry files are named by the SHA-256 of their address, in hex; nothing else in the folder is
// an entry (a half-written file of QSaveFile, for one).
bool isEntryName(const QString &name)
{
    if (name.size() != 64)
        return false;
    return std::all_of(name.cbegin(), name.cend(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
    });
}

// Marks an entry as used now; the modification time is the entry's last use.
bool touchFile(const QString &path, const QDateTime &when)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.setFileTime(when, QFileDevice::FileModificationTime);
}

// Writes the body atomically: a reader sees the old file or the whole new one, never a part.
bool writeEntry(const QString &folder, const QString &path, const QByteArray &body, QDateTime now)
{
    // Photos are for the person's eyes only.
    if (!makePrivateFolder(folder))
        return false;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(kPrivateFilePermissions)
        || out.write(body) != body.size() || !out.commit())
        return false;
    touchFile(path, now);
    return true;
}

// One pass over the folder: stale entries go, then the least recently used beyond `maxEntries`.
// Gives the number of entries left.
int trimFolder(const QString &folder, int maxEntries, QDateTime staleBefore)
{
    struct Found {
        QString path;
        QDateTime lastUse;
    };
    std::vector<Found> kept;
    const QFileInfoList files
        = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &info : files) {
        if (!isEntryName(info.fileName()))
            continue;
        const QDateTime lastUse = info.lastModified();
        if (lastUse < staleBefore)
            QFile::remove(info.filePath());
        else
            kept.push_back({ info.filePath(), lastUse });
    }
    if (kept.size() <= size_t(std::max(0, maxEntries)))
        return int(kept.size());
    std::sort(kept.begin(), kept.end(), [](const Found &a, const Found &b) {
        return a.lastUse > b.lastUse;
    });
    int left = int(kept.size());
    for (size_t i = size_t(std::max(0, maxEntries)); i < kept.size(); ++i) {
        // An entry used since the listing stays: it is no longer among the oldest.
        if (QFileInfo(kept[i].path).lastModified() != kept[i].lastUse)
            continue;
        if (QFile::remove(kept[i].path))
            --left;
    }
    return left;
}

struct FetchSettings {
    qint64 maxFileBytes = 0;
    std::chrono::milliseconds timeout {};
};

// GETs the address and gives the body. Touches nothing but its arguments, so it may outlive
// the cache that started it.
QCoro::Task<QByteArray> fetchBody(
    QPointer<QNetworkAccessManager> network, QString url, FetchSettings settings)
{
    if (!network)
        throw AppImageCacheException(url, std::nullopt, QStringLiteral("no network access"));
    QNetworkRequest request { QUrl(url) };
    request.setTransferTimeout(int(settings.timeout.count()));
    ReplyPtr reply(network->get(request));
    bool tooLarge = false;
    // Stops as soon as the announced or received size passes the limit, so that no more than
    // the limit is ever held. (downloadProgress is not emitted before the end for a body of
    // unannounced length, readyRead is.)
    const qint64 limit = settings.maxFileBytes;
    auto checkSize = [reply = reply.get(), &tooLarge, limit] {
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (!tooLarge
            && (reply->bytesAvailable() > limit
                || (announced.isValid() && announced.toLongLong() > limit))) {
            tooLarge = true;
            reply->abort();
        }
    };
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(), checkSize);
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), checkSize);
    co_await reply.get();
    if (tooLarge)
        throw AppImageCacheException(
            url, std::nullopt, QStringLiteral("larger than %1 bytes").arg(settings.maxFileBytes));
    const int status = httpStatusOf(*reply);
    if (status != 0 && status != 200)
        throw AppImageCacheException(url, status, QStringLiteral("answered %1").arg(status));
    // A 200 whose body stopped early is a failure too: never store a part of a photo.
    if (reply->error() == QNetworkReply::OperationCanceledError)
        throw AppImageCacheException(url,
            std::nullopt,
            QStringLiteral("timed out after %1 ms without data").arg(settings.timeout.count()));
    if (reply->error() != QNetworkReply::NoError || status != 200)
        throw AppImageCacheException(url, std::nullopt, reply->errorString());
    QByteArray body = reply->readAll();
    if (body.size() > settings.maxFileBytes)
        throw AppImageCacheException(
            url, std::nullopt, QStringLiteral("larger than %1 bytes").arg(settings.maxFileBytes));
    co_return body;
}
} // namespace

AppImageCacheException::AppImageCacheException(
    QString url, std::optional<int> statusCode, const QString &reason)
    : std::runtime_error(
        QStringLiteral("Photo not loaded from %1: %2").arg(quoted(url), reason).toStdString())
    , url_(std::move(url))
    , statusCode_(statusCode)
{
}

struct AppImageCacheManager::Download {
    std::optional<QString> path;
    std::exception_ptr failure;
    bool done = false;
    detail::TaskFinished notifier;
};

AppImageCacheManager::AppImageCacheManager(
    QNetworkAccessManager *network, Settings settings, QObject *parent)
    : QObject(parent)
    , network_(network)
    , settings_(std::move(settings))
    , alive_(std::make_shared<bool>(true))
{
    // Entries that went stale while the program was not running go at the start.
    scheduleTrim();
}

AppImageCacheManager::~AppImageCacheManager()
{
    *alive_ = false;
}

QString AppImageCacheManager::filePathFor(const QString &url) const
{
    const QByteArray hash = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256);
    return QDir(settings_.folder).filePath(QString::fromLatin1(hash.toHex()));
}

QCoro::Task<QString> AppImageCacheManager::getSingleFile(QString url)
{
    const QUrl address(url, QUrl::StrictMode);
    const QString scheme = address.scheme();
    if (!address.isValid() || address.host().isEmpty()
        || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")))
        throw AppImageCacheException(url, std::nullopt, QStringLiteral("not an http(s) address"));

    if (const auto running = downloads_.constFind(url); running != downloads_.constEnd()) {
        std::shared_ptr<Download> shared = *running;
        if (!shared->done)
            co_await qCoro(&shared->notifier, &detail::TaskFinished::finished);
        if (shared->failure)
            std::rethrow_exception(shared->failure);
        // A copy: co_return of an lvalue moves from it in this QCoro version, which would leave
        // the next waiter of the same download an empty path.
        const QString file = *shared->path;
        co_return file;
    }

    const QString path = filePathFor(url);
    const QDateTime now = appClock().now();
    const QFileInfo cached(path);
    if (cached.exists()
        && cached.lastModified() >= now.addSecs(-settings_.staleAfter.count() * 3600)) {
        // Recording the use is a file open and a time stamp: done on a worker, unawaited.
        [[maybe_unused]] QFuture<bool> touching = QtConcurrent::run(touchFile, path, now);
        co_return path;
    }

    auto shared = std::make_shared<Download>();
    downloads_.insert(url, shared);
    const std::shared_ptr<bool> alive = alive_;
    const QString folder = settings_.folder;
    const FetchSettings fetch { settings_.maxFileBytes, settings_.requestTimeout };
    try {
        auto fetching = fetchBody(network_, url, fetch);
        const QByteArray body = co_await fetching;
        std::function<bool()> write
            = [folder, path, body, now] { return writeEntry(folder, path, body, now); };
        auto writing = runOffThread<bool>(std::move(write));
        const bool written = co_await writing;
        if (!written)
            throw AppImageCacheException(
                url, std::nullopt, QStringLiteral("not stored in the cache"));
        shared->path = path;
    } catch (...) {
        shared->failure = std::current_exception();
    }
    shared->done = true;
    if (*alive) {
        downloads_.remove(url);
        if (shared->path) {
            ++stored_;
            if (++entryCount_ > settings_.maxEntries)
                scheduleTrim();
        }
    }
    Q_EMIT shared->notifier.finished();
    if (shared->failure) {
        try {
            std::rethrow_exception(shared->failure);
        } catch (const std::exception &error) {
            logger().w(QStringLiteral("Photo download failed: %1").arg(error.what()));
        }
        std::rethrow_exception(shared->failure);
    }
    co_return path;
}

QCoro::Task<> AppImageCacheManager::trim()
{
    const std::shared_ptr<bool> alive = alive_;
    const QString folder = settings_.folder;
    const int maxEntries = settings_.maxEntries;
    const QDateTime staleBefore
        = appClock().now().addSecs(-qint64(settings_.staleAfter.count()) * 3600);
    std::function<int()> work
        = [folder, maxEntries, staleBefore] { return trimFolder(folder, maxEntries, staleBefore); };
    const int storedBefore = stored_;
    auto trimming = runOffThread<int>(std::move(work));
    const int left = co_await trimming;
    // What was stored while the folder was listed may be missing from `left`; counting it twice
    // costs at most one trim more.
    if (*alive)
        entryCount_ = left + (stored_ - storedBefore);
}

void AppImageCacheManager::scheduleTrim()
{
    if (trimRunning_) {
        trimAgain_ = true;
        return;
    }
    trimRunning_ = true;
    const std::shared_ptr<bool> alive = alive_;
    auto run = [](AppImageCacheManager *self, std::shared_ptr<bool> alive) -> QCoro::Task<> {
        do {
            self->trimAgain_ = false;
            auto trimming = self->trim();
            co_await trimming;
            if (!*alive)
                co_return;
        } while (self->trimAgain_);
        self->trimRunning_ = false;
    };
    [[maybe_unused]] auto running = run(this, alive);
}

} // namespace mosalo
