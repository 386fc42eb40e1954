#pragma once

#include "blocs/state_holder.h"
#include "models/progress_image_record.h"
#include "models/project.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace mosalo {

class AnalyticsEvents;
class ImageUploadsService;
class ProjectsRepository;
class SingleProjectStream;

// Why the last upload attempt added no photo: the file is no picture that can be read, it could
// not be sent to the photo storage, or the kit could not be stored with it (or was gone).
enum class ProgressPhotoUploadFailure { unreadable, notSent, notStored };
// "ProgressPhotoUploadFailure.notSent".
[[nodiscard]] QString toString(ProgressPhotoUploadFailure failure);

struct ProgressPhotosState {
    // The followed kit's photos in the kit's order; empty once the kit left the store.
    QList<ProgressImageRecord> progressImages;
    // The running upload's last reported progress (0 to 1); none before the first report.
    std::optional<double> uploadProgress;
    bool isUploadInProgress = false;
    // The kit as last published; none once it left the store.
    std::optional<Project> syncedProject;
    // Set when an attempt ends without adding its photo, cleared when the next one starts.
    std::optional<ProgressPhotoUploadFailure> uploadFailure;

    // The kit's photos, nothing running.
    [[nodiscard]] static ProgressPhotosState initial(const Project &kit);
    // "ProgressPhotosState(progressImages: [...], uploadProgress: 0.3, isUploadInProgress: true,
    // syncedProject: ...)", with ", uploadFailure: notSent" before the ")" after a failure.
    [[nodiscard]] QString toString() const;
    bool operator==(const ProgressPhotosState &) const = default;
};

// The progress photos of one kit for the photos pane and page: follows the kit's photo list
// through the repository and uploads new photos, appending each to the kit's list as the
// repository holds it when the upload ends. It never edits the list in its state itself: the
// list shown is always the stored one. Renames and deletions go straight to the repository.
class ProgressPhotosBloc final : public StateHolder<ProgressPhotosState> {
    Q_OBJECT
public:
    // `kit` is a stored kit: it carries its id.
    ProgressPhotosBloc(Project kit,
        ProjectsRepository &repository,
        ImageUploadsService &images,
        AnalyticsEvents &analytics,
        QObject *parent = nullptr);
    ~ProgressPhotosBloc() override;

    // Starts (or restarts) following the kit. The views call it right after making the holder.
    void watchAll();

    // Uploads the picture file as a new progress photo titled `title`, dated now, and appends
    // it to the kit. Ends when the photo was added or the attempt failed (logged, and told by
    // the state's uploadFailure); a photo uploaded for a kit that could not be stored with it is
    // released again. A pasted temporary file (isPastedImageFile) is deleted once its upload
    // ended; a file the person picked is left alone. An upload started before close() or the
    // holder's end still adds its photo.
    QCoro::Task<> uploadSelectedFile(QString file, QString title);

    void close() override;

private:
    void takeKit(const std::optional<Project> &kit);
    // Publishes the state with the progress and the running flag of `runningUploads_`.
    void publishUploadState(std::optional<double> progress,
        std::optional<ProgressPhotoUploadFailure> failure,
        bool changeFailure);

    ProjectsRepository &repository_;
    ImageUploadsService &images_;
    AnalyticsEvents &analytics_;
    QString kitId_;
    std::unique_ptr<SingleProjectStream> kitStream_;
    // Uploads of this holder that have not ended; the state is in progress while any runs.
    int runningUploads_ = 0;
};

} // namespace mosalo
