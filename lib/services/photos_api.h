#pragma once

#include "services/client_identification.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;
class QNetworkRequest;

namespace mosalo {
struct PhotoRenditions;

// A failed photo upload: the step that failed ("compress", "request_urls", "put",
// "put_thumbnail"), the HTTP status when there was an answer, and the cause when known.
class PhotoUploadException final : public std::runtime_error {
public:
    PhotoUploadException(
        QString stage, std::optional<int> statusCode, std::optional<QString> cause);
    [[nodiscard]] const QString &stage() const { return stage_; }
    [[nodiscard]] std::optional<int> statusCode() const { return statusCode_; }
    [[nodiscard]] const std::optional<QString> &cause() const { return cause_; }
    // "PhotoUploadException(<stage>, status: <status>, cause: <cause>)", absent values as null.
    [[nodiscard]] QString toString() const;

private:
    QString stage_;
    std::optional<int> statusCode_;
    std::optional<QString> cause_;
};

// The maker's photo API and storage: asks for one upload address per rendition, sends both
// renditions there at the same time, and releases photos no longer used. Requests go out only
// with the signed-in account's token. Must outlive the calls it runs.
class PhotosApi final {
public:
    // The signed-in account's ID token, absent when nobody is signed in.
    using TokenFunction = std::function<QCoro::Task<std::optional<QString>>()>;
    // Headers that identify the application to the maker's API.
    using ClientHeadersFunction
        = std::function<QCoro::Task<std::shared_ptr<const ClientHeaderMap>>()>;
    // Fraction of both renditions' bytes sent, 0 to 1.
    using Progress = std::function<void(double)>;

    struct Settings {
        QString apiHost;
        int requestTimeoutMs = 15'000;
        int putTimeoutMs = 120'000;
    };

    PhotosApi(QNetworkAccessManager *network,
        Settings settings,
        TokenFunction token,
        ClientHeadersFunction clientHeaders);

    // The full photo's public address. A storage that refuses an upload address (403) is
    // answered once with fresh addresses; other failures arrive as PhotoUploadException.
    QCoro::Task<QString> upload(PhotoRenditions renditions, Progress onProgress = {});
    // Never fails: a refused or failed release is logged and the photo stays stored.
    QCoro::Task<> releasePhoto(QString url);

private:
    struct UploadTarget;
    struct UploadTargets;

    QCoro::Task<std::optional<QString>> currentToken() const;
    // A request to the maker's API with the account's token and a JSON body.
    [[nodiscard]] QNetworkRequest apiRequest(const QString &path, const QString &token) const;
    QCoro::Task<QString> uploadOnce(const PhotoRenditions &renditions, const Progress &onProgress);
    QCoro::Task<UploadTargets> requestUploadTargets(const PhotoRenditions &renditions);
    QCoro::Task<UploadTargets> sendUploadTargetsRequest(const PhotoRenditions &renditions);
    QCoro::Task<int> put(const UploadTarget &target,
        QByteArray bytes,
        QString stage,
        std::function<void(qint64)> onSent);
    QCoro::Task<int> sendPut(const UploadTarget &target,
        QByteArray bytes,
        QString stage,
        std::function<void(qint64)> onSent);

    QPointer<QNetworkAccessManager> network_;
    Settings settings_;
    TokenFunction token_;
    ClientHeadersFunction clientHeaders_;
};

// The address of a photo's thumbnail: "_t" before the extension of the file name, for photos of
// the photo host at `photoHost`; any other address unchanged.
[[nodiscard]] QString thumbnailUrlFor(const QString &url, const QString &photoHost);
[[nodiscard]] QString thumbnailUrlFor(const QString &url);

} // namespace mosalo
