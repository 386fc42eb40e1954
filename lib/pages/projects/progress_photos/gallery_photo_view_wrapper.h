#pragma once

#include "models/progress_image_record.h"
#include "widgets/full_screen_image.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

namespace mosalo {

class AnalyticsManager;
class ImageUploadsService;
class PhotoBusyOverlay;
class PhotoThumbnails;
class ProjectsRepository;

struct ProgressPhotosGalleryServices {
    ProjectsRepository &projects;
    ImageUploadsService &images;
    AnalyticsManager &analytics;
    PhotoThumbnails &photos;
};

// The full-screen gallery of one kit's progress photos: pages through them, zooms, is dragged
// away, and edits a photo's title or deletes it. Each change is applied to the kit's photo list
// as the repository holds it at that moment (matched by the photo's address), so photos added
// or changed elsewhere while the gallery is open are kept.
// The shown photo is a FullScreenImage page (zoom, drag-away, close control); the gallery adds
// the paging, the edit menu and the busy state around it. While a change is being saved the
// gallery takes no input and cannot be dragged away or closed with Escape.
class GalleryPhotoViewWrapper final : public QWidget {
    Q_OBJECT
public:
    GalleryPhotoViewWrapper(ProgressPhotosGalleryServices services,
        QList<ProgressImageRecord> galleryItems,
        int index,
        QString kitId,
        QWidget *parent = nullptr);
    ~GalleryPhotoViewWrapper() override;

    [[nodiscard]] int currentIndex() const { return currentIndex_; }
    [[nodiscard]] const QList<ProgressImageRecord> &galleryItems() const { return galleryItems_; }
    // A title change or a deletion is being saved.
    [[nodiscard]] bool isBusy() const { return busy_; }
    // The shown photo is not at its first scale.
    [[nodiscard]] bool isZoomed() const;
    // The page of the shown photo; none while the list is empty.
    [[nodiscard]] FullScreenImage *page() const { return page_; }

    // Pages to the photo at `index`, shown at its first scale; nothing outside the list or while
    // busy.
    void showPhoto(int index);

Q_SIGNALS:
    // The gallery is done (dragged away, closed, or its last photo deleted).
    void closed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The change of the kit's stored list that a title edit or a deletion makes: the list
    // changed, or none when the photo is not in it.
    using PhotosChange = std::function<std::optional<QList<ProgressImageRecord>>(
        const QList<ProgressImageRecord> &)>;
    struct SaveFailure;

    void turnTo(int index);
    void makePage();
    void placeChildren();
    void updateControls();
    void retranslate();
    void setBusy(bool busy);
    void closeGallery();
    QCoro::Task<> openEditMenu();
    QCoro::Task<> editTitle();
    void confirmDelete();
    QCoro::Task<> deleteShown();
    // Writes `change` of the kit's list as the repository holds it now; none when saved.
    QCoro::Task<std::optional<SaveFailure>> saveChange(PhotosChange change);
    // After a failed save: puts back in memory what the write did not store (`undo`), says so,
    // and shows the kit's list as the repository holds it, on the changed photo (`photoUrl`)
    // when the list has it.
    QCoro::Task<> recover(SaveFailure failure, PhotosChange undo, QString photoUrl);
    void takeStoredList(const QString &photoUrl);

    ProgressPhotosGalleryServices services_;
    QList<ProgressImageRecord> galleryItems_;
    int currentIndex_ = 0;
    QString kitId_;
    bool busy_ = false;
    QPointer<FullScreenImage> page_;
    // The address the page shows, so that a changed list rebuilds it only when needed.
    QString pageUrl_;
    QAbstractButton *previous_ = nullptr;
    QAbstractButton *next_ = nullptr;
    PhotoBusyOverlay *busyOverlay_ = nullptr;
    // A drag on the page: paging once it went sideways, the page's own drag-away otherwise.
    std::optional<QPointF> pressedAt_;
    bool swiping_ = false;
    bool swipeDecided_ = false;
};

// Shows the gallery over `caller`'s window at `index`, on a clear route named "Progress Photos
// Gallery"; completes when it is closed. Nothing is shown when `caller` has no navigator or
// there is no photo.
QCoro::Task<> showProgressPhotosGallery(QWidget *caller,
    ProgressPhotosGalleryServices services,
    QList<ProgressImageRecord> galleryItems,
    int index,
    QString kitId);

} // namespace mosalo
