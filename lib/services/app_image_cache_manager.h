#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;

namespace mosalo {

// A photo the cache could not deliver: the address is not http(s), the server answered other
// than 200, the connection failed or timed out, the body was larger than allowed, or the file
// could not be written. `statusCode` is the HTTP status when there was an answer.
class AppImageCacheException final : public std::runtime_error {
public:
    AppImageCacheException(QString url, std::optional<int> statusCode, const QString &reason);
    [[nodiscard]] const QString &url() const { return url_; }
    [[nodiscard]] std::optional<int> statusCode() const { return statusCode_; }

private:
    QString url_;
    std::optional<int> statusCode_;
};

// The app-wide cache of downloaded photos, store "appImageCache": files fetched by a plain GET,
// an entry unused for 30 days removed, at most 1000 entries (oldest use goes first).
//
// Each entry is a file named after a hash of its address; the time of its last use is the
// file's modification time, so eviction and staleness hold across runs. Lives on the UI
// thread; every file operation beyond a stat runs on a worker.
class AppImageCacheManager final : public QObject {
    Q_OBJECT
public:
    struct Settings {
        QString folder;
        int maxEntries = 1000;
        std::chrono::hours staleAfter { 24 * 30 };
        qint64 maxFileBytes = 32 * 1024 * 1024;
        // A download that receives nothing for this long fails.
        std::chrono::milliseconds requestTimeout { 30'000 };
    };

    AppImageCacheManager(
        QNetworkAccessManager *network, Settings settings, QObject *parent = nullptr);
    ~AppImageCacheManager() override;

    // The local file of the address, downloading it first when not cached; fails (an exception
    // the header declares) when it cannot be fetched. Concurrent asks for one address share one
    // download. Failures arrive as AppImageCacheException; only http and https addresses are
    // fetched. An entry last used longer ago than staleAfter is fetched again.
    QCoro::Task<QString> getSingleFile(QString url);

    // The file an address is kept under (whether or not it is cached now).
    [[nodiscard]] QString filePathFor(const QString &url) const;
    // Removes stale entries and, past maxEntries, the least recently used ones. Runs on its own
    // at construction and after a download takes the cache past maxEntries; callers await it
    // when they need the folder settled. Files in the folder that are not entries stay.
    QCoro::Task<> trim();

private:
    struct Download;

    void scheduleTrim();

    QPointer<QNetworkAccessManager> network_;
    Settings settings_;
    // Downloads in flight by address; every ask for the same address awaits the same one.
    QHash<QString, std::shared_ptr<Download>> downloads_;
    // Entries in the folder as the last trim left them, plus those stored since.
    int entryCount_ = 0;
    // Entries stored in this run, so that a trim can count those stored while it listed.
    int stored_ = 0;
    bool trimRunning_ = false;
    bool trimAgain_ = false;
    std::shared_ptr<bool> alive_;
};

} // namespace mosalo
