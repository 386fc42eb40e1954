#pragma once

#include "services/photo_encoder.h"
#include "services/photos_api.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace mosalo {

// The one entry point for storing and releasing kit and progress photos: encodes a picture
// into a photo and a thumbnail, uploads both and reports the outcome to analytics. Lives for
// the whole run; every request asks for the current account's token.
class ImageUploadsService final : public QObject {
    Q_OBJECT
public:
    // Analytics reports: the uploaded format ("jpeg"), or the failed stage and status code text.
    using UploadedReport = std::function<void(const QString &format)>;
    using FailedReport = std::function<void(const QString &stage, const QString &statusCode)>;

    struct Dependencies {
        PhotosApi::Settings api;
        PhotosApi::TokenFunction token;
        PhotosApi::ClientHeadersFunction clientHeaders;
        UploadedReport onUploaded;
        FailedReport onUploadFailed;
        PhotoEncoder encoder;
    };

    explicit ImageUploadsService(Dependencies dependencies, QObject *parent = nullptr);
    ~ImageUploadsService() override;

    // The full photo's public address. Progress goes from 0.1 (started) over 0.3 (encoded) to
    // 1.0 (both renditions sent). Failures arrive as PhotoUploadException.
    QCoro::Task<QString> compressAndUploadImageFile(
        QString path, PhotosApi::Progress onProgress = {});
    // Start a release and return at once; an absent address does nothing.
    void releasePhoto(const std::optional<QString> &url);
    void releaseDeletedProgressPhoto(const std::optional<QString> &url);

private:
    QCoro::Task<QString> uploadFile(QString path, PhotosApi::Progress onProgress);

    std::unique_ptr<QNetworkAccessManager> network_;
    PhotoEncoder encoder_;
    std::unique_ptr<PhotosApi> api_;
    UploadedReport onUploaded_;
    FailedReport onUploadFailed_;
};

} // namespace mosalo
