/*
 * Holds the state of one kit's progress photos, follows the kit in the repository and uploads new
 * pictures. After the initial state the photo list changes only in takeKit, fed by the stream that
 * watchAll opens. An upload therefore never edits the list in the state: it sends the picture,
 * then writes the new record through the repository, and the photo comes back with the next kit
 * the stream gives. Uploads may overlap and share one running count, one progress value and one
 * failure in the state.
 */
#include "pages/projects/progress_photos/progress_photos_bloc.h"

#include "pages/projects/failure_text.h"
#include "repos/projects_repository.h"
#include "services/analytics_events.h"
#include "services/image_uploads_service.h"
#include "services/photo_encoder.h"
#include "services/photos_api.h"
#include "utils/clock.h"
#include "utils/logger.h"
#include "widgets/image_drop_target.h"

#include <QFile>
#include <QPointer>
#include <QStringList>

#include <exception>

namespace mosalo {

namespace {

QString photosText(const QList<ProgressImageRecord> &photos)
{
    QStringList texts;
    texts.reserve(photos.size());
    for (const ProgressImageRecord &photo : photos)
        texts << photo.toString();
    return QLatin1Char('[') + texts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Rethrows the stored exception to sort it by type. An upload exception from the "compress" stage
// counts as unreadable, like an encoding failure; one from another stage, or of an unknown type,
// counts as not sent.
ProgressPhotoUploadFailure uploadFailureOf(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const PhotoEncodingException &) {
        return ProgressPhotoUploadFailure::unreadable;
    } catch (const PhotoUploadException &error) {
        return error.stage() == QStringLiteral("compress") ? ProgressPhotoUploadFailure::unreadable
                                                           : ProgressPhotoUploadFailure::notSent;
    } catch (...) {
        return ProgressPhotoUploadFailure::notSent;
    }
}

// The pasted picture was a temporary file of the program; once sent (or refused) nobody needs it.
void removeIfPasted(const QString &file, bool pasted)
{
    // A failed removal is worth a warning only if the file is still there; one that is already
    // gone needs nothing more.
    if (pasted && !QFile::remove(file) && QFile::exists(file))
        logger().w(QStringLiteral("A pasted picture could not be deleted: ") + file);
}

} // namespace

QString toString(ProgressPhotoUploadFailure failure)
{
    switch (failure) {
    case ProgressPhotoUploadFailure::unreadable:
        return QStringLiteral("ProgressPhotoUploadFailure.unreadable");
    case ProgressPhotoUploadFailure::notSent:
        return QStringLiteral("ProgressPhotoUploadFailure.notSent");
    case ProgressPhotoUploadFailure::notStored:
        return QStringLiteral("ProgressPhotoUploadFailure.notStored");
    }
    // Reached only by a value outside the enumerators. With no default label, the compiler can
    // warn when a new enumerator is not handled above.
    return {};
}

ProgressPhotosState ProgressPhotosState::initial(const Project &kit)
{
    ProgressPhotosState state;
    state.progressImages = kit->progressImages;
    // Remembering the starting kit lets takeKit drop a first publication that equals it. The kit
    // is dereferenced here, so it must not be null.
    state.syncedProject = kit;
    return state;
}

QString ProgressPhotosState::toString() const
{
    QString text = QStringLiteral("ProgressPhotosState(progressImages: ")
        + photosText(progressImages) + QStringLiteral(", uploadProgress: ")
        + (uploadProgress ? QString::number(*uploadProgress) : QStringLiteral("null"))
        + QStringLiteral(", isUploadInProgress: ")
        + (isUploadInProgress ? QStringLiteral("true") : QStringLiteral("false"))
        + QStringLiteral(", syncedProject: ")
        + (syncedProject ? syncedProject->toString() : QStringLiteral("null"));
    // The qualified name is needed because the member toString hides the free function of that
    // name.
    if (uploadFailure)
        text += QStringLiteral(", uploadFailure: ") + mosalo::toString(*uploadFailure);
    return text + QLatin1Char(')');
}

ProgressPhotosBloc::ProgressPhotosBloc(Project kit,
    ProjectsRepository &repository,
    ImageUploadsService &images,
    AnalyticsEvents &analytics,
    QObject *parent)
    : StateHolder(ProgressPhotosState::initial(kit), parent)
    , repository_(repository)
    , images_(images)
    , analytics_(analytics)
    , kitId_(kit->documentID.value_or(QString()))
{
}

ProgressPhotosBloc::~ProgressPhotosBloc() = default;

void ProgressPhotosBloc::watchAll()
{
    if (isClosed())
        return;
    // A second call replaces the stream followed before.
    kitStream_ = repository_.createSingleProjectStream(kitId_);
    connectTo(kitStream_.get(), &SingleProjectStream::projectChanged, [this](const auto &kit) {
        takeKit(kit);
    });
}

void ProgressPhotosBloc::takeKit(const std::optional<Project> &kit)
{
    // Every publication of any kit gives this one again, mostly unchanged.
    if (kit == state().syncedProject)
        return;
    logger().t(QStringLiteral("The followed kit's photos: ")
        + (kit ? QString::number((*kit)->progressImages.size()) : QStringLiteral("null")));
    ProgressPhotosState next = state();
    // A kit that is gone empties the list. The upload fields stay as they were, since the new
    // state starts as a copy of the current one.
    next.progressImages = kit ? (*kit)->progressImages : QList<ProgressImageRecord>();
    next.syncedProject = kit;
    emitState(std::move(next));
}

// Derives the upload fields from runningUploads_, so the count must be changed before this is
// called. A null failure clears the old one when changeFailure is true; when it is false, the
// failure in the state stays. If one of two uploads ends, the count goes from 2 to 1: the state
// still says uploading, with no progress until the other reports again.
void ProgressPhotosBloc::publishUploadState(std::optional<double> progress,
    std::optional<ProgressPhotoUploadFailure> failure,
    bool changeFailure)
{
    ProgressPhotosState next = state();
    next.isUploadInProgress = runningUploads_ > 0;
    next.uploadProgress = next.isUploadInProgress ? progress : std::nullopt;
    if (changeFailure)
        next.uploadFailure = failure;
    emitState(std::move(next));
}

QCoro::Task<> ProgressPhotosBloc::uploadSelectedFile(QString file, QString title)
{
    const bool pasted = isPastedImageFile(file);
    // No upload will run on a closed holder, so the pasted file has to be removed here.
    if (isClosed()) {
        removeIfPasted(file, pasted);
        co_return;
    }
    // The upload outlives the holder when its view goes: what it needs afterwards is held here.
    QPointer<ProgressPhotosBloc> self(this);
    const LifeGuard guard(this);
    QPointer<ProjectsRepository> repository(&repository_);
    QPointer<ImageUploadsService> images(&images_);
    AnalyticsEvents *analytics = &analytics_;
    const QString kitId = kitId_;
    // Capturing by reference is fine across the waits below, because a coroutine's locals live in
    // its frame until it ends.
    const auto finish = [&self](std::optional<ProgressPhotoUploadFailure> failure) {
        if (self)
            self->publishUploadState(std::nullopt, failure, true);
    };

    ++runningUploads_;
    publishUploadState(std::nullopt, std::nullopt, true);
    // Progress may be reported after the holder is gone, so the callback carries its own copy of
    // the guard and asks it before touching any member.
    PhotosApi::Progress onProgress = [this, guard](double progress) {
        if (!guard.alive())
            return;
        logger().t(QStringLiteral("Progress Updated: ") + QString::number(progress));
        publishUploadState(progress, std::nullopt, false);
    };
    QString url;
    std::exception_ptr failure;
    try {
        auto uploading = images_.compressAndUploadImageFile(file, std::move(onProgress));
        url = co_await uploading;
    } catch (...) {
        failure = std::current_exception();
    }
    // Runs after success and failure alike, and even when the holder is gone.
    removeIfPasted(file, pasted);
    if (self) {
        // The sending is over, but the outcome is not known until the record is stored, so the
        // progress ends here and the failure is left alone.
        --self->runningUploads_;
        self->publishUploadState(std::nullopt, std::nullopt, false);
    }
    if (failure) {
        logger().w(QStringLiteral("Uploading a progress photo failed: ") + failureText(failure));
        finish(uploadFailureOf(failure));
        co_return;
    }
    const auto release = [&images, &url] {
        if (images)
            images->releasePhoto(url);
    };

    // Appended to the photos the store holds when the write runs, so that a photo added
    // meanwhile (here or on another device) stays.
    const ProgressImageRecord record { url, title, Instant(appClock().now()) };
    // Stays false when the repository went away during the upload as well as when the write
    // reports false; both then lead to releasing the photo.
    bool stored = false;
    if (repository) {
        try {
            auto writing = repository->changeProgressImages(kitId,
                [record](const QList<ProgressImageRecord> &photos)
                    -> std::optional<QList<ProgressImageRecord>> {
                    QList<ProgressImageRecord> with = photos;
                    with.append(record);
                    return with;
                });
            stored = co_await writing;
        } catch (...) {
            // The exception is only kept here, because C++ allows no co_await inside a catch
            // handler and the withdrawal below has to wait.
            failure = std::current_exception();
        }
    }
    // The photo is counted in analytics only once its record is stored, not when the picture has
    // merely been sent.
    if (!failure && stored) {
        analytics->progressPhotoAdded();
        finish(std::nullopt);
        co_return;
    }
    // The write ended without an exception but stored nothing, so there is no record to take back
    // and releasing the picture is enough.
    if (!failure) {
        logger().w(QStringLiteral("The kit was gone when its progress photo arrived; the photo is "
                                  "released: ")
            + kitId);
        release();
        finish(ProgressPhotoUploadFailure::notStored);
        co_return;
    }

    logger().e(QStringLiteral("Storing a progress photo failed, the photo is released: ")
        + failureText(failure));
    release();
    // The repository shows a change before it is stored: take the released photo out of what
    // it shows, so that no view keeps a photo the storage no longer has.
    if (repository) {
        try {
            auto withdrawing = repository->changeProgressImages(kitId,
                [url](const QList<ProgressImageRecord> &photos)
                    -> std::optional<QList<ProgressImageRecord>> {
                    QList<ProgressImageRecord> without = photos;
                    // Matched by address rather than by the whole record, so a title changed
                    // meanwhile does not keep the photo in the list. If nothing was removed, no
                    // list is returned and there is no change to write.
                    if (without.removeIf([&url](const ProgressImageRecord &photo) {
                            return photo.imageUrl == url;
                        })
                        == 0)
                        return std::nullopt;
                    return without;
                });
            co_await withdrawing;
        } catch (...) {
            // A failed withdrawal is only logged; the caller's outcome is still the notStored
            // published below.
            logger().w(QStringLiteral("Taking back a progress photo that was not stored "
                                      "failed: ")
                + failureText(std::current_exception()));
        }
    }
    finish(ProgressPhotoUploadFailure::notStored);
}

void ProgressPhotosBloc::close()
{
    // Dropping the stream first keeps further kits from reaching a closed holder. A running upload
    // is not cancelled here; its coroutine goes on to store or release its photo.
    kitStream_.reset();
    StateHolder::close();
}

} // namespace mosalo
