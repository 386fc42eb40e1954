/*
 * Swaps a kit's cover for a new picture in a fixed order: upload the file, write its address into
 * the kit, then release the photo that lost its place. A failed upload or write is logged and
 * becomes false, so it does not reach the caller as an exception. One process-wide loader serves
 * kitPhotoFile, which takes whatever setKitPhotoLoader last put in.
 */
#include "pages/projects/kit_photo.h"

#include "pages/projects/failure_text.h"
#include "repos/projects_repository.h"
#include "services/app_image_cache_manager.h"
#include "services/image_uploads_service.h"
#include "utils/logger.h"

#include <QPointer>

#include <exception>
#include <memory>
#include <optional>

namespace mosalo {

namespace {

KitPhotoLoader &replacedLoader()
{
    // Built on first use and empty until a loader is set, which kitPhotoFile tests for.
    static KitPhotoLoader loader;
    return loader;
}

} // namespace

void setKitPhotoLoader(KitPhotoLoader loader)
{
    replacedLoader() = std::move(loader);
}

QCoro::Task<QString> kitPhotoFile(QString url)
{
    // A copy: a loader put in while this one runs must not be destroyed under it.
    const KitPhotoLoader loader = replacedLoader();
    if (!loader)
        throw AppImageCacheException(url, std::nullopt, QStringLiteral("No photo cache is open"));
    auto loading = loader(std::move(url));
    co_return co_await loading;
}

QCoro::Task<bool> replaceKitPhoto(
    QString file, QString kitId, ProjectsRepository &projects, ImageUploadsService &images)
{
    // Either service may be destroyed while this coroutine waits, so after the upload both are
    // reached through these guards.
    QPointer<ProjectsRepository> repository(&projects);
    QPointer<ImageUploadsService> uploads(&images);
    QString url;
    std::exception_ptr failure;
    try {
        auto uploading = images.compressAndUploadImageFile(file);
        url = co_await uploading;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logger().e(
            QStringLiteral("Uploading the cropped photo of a kit failed: ") + failureText(failure));
        co_return false;
    }
    const auto release = [&uploads](const std::optional<QString> &address) {
        if (uploads)
            uploads->releasePhoto(address);
    };

    // The cover is set on the kit as the store holds it; the one it replaces there goes after.
    auto previous = std::make_shared<std::optional<QString>>();
    // Stays false when the repository went away during the upload, which then ends like a missing
    // kit: the new photo is released.
    bool stored = false;
    if (repository) {
        try {
            // The callback shares ownership of `previous`, so writing to it does not depend on
            // this coroutine's frame.
            auto writing = repository->changeProject(
                kitId, [url, previous](const Project &kit) -> std::optional<Project> {
                    *previous = kit->imageUrl;
                    Project next = kit;
                    next.edit().imageUrl = url;
                    return next;
                });
            stored = co_await writing;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!failure && !stored) {
        logger().w(QStringLiteral(
                       "The kit was gone when its cropped photo arrived; the photo is released: ")
            + kitId);
        release(url);
        co_return false;
    }
    if (failure) {
        logger().e(
            QStringLiteral("Storing the cropped photo of a kit failed: ") + failureText(failure));
        // The kit keeps the cover it had; the new photo belongs to nobody.
        release(url);
        co_return false;
    }
    // Releasing an old address equal to the new one would drop the photo the kit now shows.
    if (*previous && !(*previous)->isEmpty() && **previous != url)
        release(*previous);
    co_return true;
}

} // namespace mosalo
