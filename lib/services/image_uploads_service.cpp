/*
 * Turns a picture file into renditions, uploads them and returns the photo's address, reporting
 * progress and outcome through callbacks. compressAndUploadImageFile() wraps uploadFile(): the
 * inner coroutine encodes, uploads and reports success, the outer one logs and reports a failure
 * and then rethrows it. Releasing a photo is separate and is not waited for.
 */
#include "services/image_uploads_service.h"

#include "utils/logger.h"

#include <QNetworkAccessManager>

#include <exception>

namespace mosalo {

// api_ receives the raw pointer of network_, so network_ has to stay declared before it: it is
// then built first and destroyed last.
ImageUploadsService::ImageUploadsService(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , network_(std::make_unique<QNetworkAccessManager>())
    , encoder_(std::move(dependencies.encoder))
    , api_(std::make_unique<PhotosApi>(network_.get(),
          std::move(dependencies.api),
          std::move(dependencies.token),
          std::move(dependencies.clientHeaders)))
    , onUploaded_(std::move(dependencies.onUploaded))
    , onUploadFailed_(std::move(dependencies.onUploadFailed))
{
}

ImageUploadsService::~ImageUploadsService() = default;

QCoro::Task<QString> ImageUploadsService::compressAndUploadImageFile(
    QString path, PhotosApi::Progress onProgress)
{
    // These two texts are what the failure report carries when the exception is not a
    // PhotoUploadException; the status also stays "none" when that exception has no code.
    QString stage = QStringLiteral("unknown");
    QString statusCode = QStringLiteral("none");
    try {
        co_return co_await uploadFile(path, onProgress);
    } catch (const PhotoUploadException &error) {
        logger().e(QStringLiteral("Hetzner photo upload failed: %1").arg(error.toString()));
        stage = error.stage();
        if (error.statusCode())
            statusCode = QString::number(*error.statusCode());
        if (onUploadFailed_)
            onUploadFailed_(stage, statusCode);
        throw;
    } catch (const std::exception &error) {
        logger().e(QStringLiteral("Hetzner photo upload failed: %1").arg(error.what()));
        if (onUploadFailed_)
            onUploadFailed_(stage, statusCode);
        throw;
    }
}

QCoro::Task<QString> ImageUploadsService::uploadFile(QString path, PhotosApi::Progress onProgress)
{
    // The lambdas here hold references to one another and to onProgress. All of them live in this
    // coroutine's frame, which lasts until the upload has been awaited.
    auto report = [&onProgress](double fraction) {
        if (onProgress)
            onProgress(fraction);
    };
    report(0.1);
    PhotoRenditions renditions;
    // Encoder failures get the stage "compress" and no status code, so the caller can tell them
    // from upload failures.
    try {
        renditions = co_await encoder_.encodeRenditions(path);
    } catch (const PhotoEncodingException &error) {
        throw PhotoUploadException(QStringLiteral("compress"), std::nullopt, error.toString());
    } catch (const std::exception &error) {
        throw PhotoUploadException(
            QStringLiteral("compress"), std::nullopt, QString::fromUtf8(error.what()));
    }
    report(0.3);
    // Copied now because renditions is moved into the upload.
    const QString contentType = renditions.contentType;
    // Named, not a temporary of the awaited expression: GCC 12 destroys those twice.
    PhotosApi::Progress uploadProgress = [&report](double sent) { report(0.3 + 0.7 * sent); };
    // Upload progress fills the range left after encoding: half sent is reported as 0.3 + 0.7 *
    // 0.5 = 0.65.
    QString url = co_await api_->upload(std::move(renditions), uploadProgress);
    // The part after the last slash is reported, "jpeg" for "image/jpeg".
    if (onUploaded_)
        onUploaded_(contentType.section(QLatin1Char('/'), -1));
    co_return url;
}

void ImageUploadsService::releasePhoto(const std::optional<QString> &url)
{
    if (!url)
        return;
    // Unattended: the coroutine keeps itself alive until the answer is logged.
    [[maybe_unused]] auto releasing = api_->releasePhoto(*url);
}

void ImageUploadsService::releaseDeletedProgressPhoto(const std::optional<QString> &url)
{
    releasePhoto(url);
}

} // namespace mosalo
