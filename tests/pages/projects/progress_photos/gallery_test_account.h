#pragma once

#include "../project_editor_fixture.h"
#include "pages/projects/progress_photos/gallery_photo_view_wrapper.h"
#include "services/analytics_manager.h"
#include "widgets/photo_thumbnails.h"

#include <QImage>
#include <QPainter>
#include <QThreadPool>

#include <memory>

namespace mosalo::test {

// An account whose kit "k" has progress photos in the stand-in's storage, with the decoded
// photo cache every gallery page reads through. Every address loads as one real picture, so
// pages can be zoomed; the storage holds a file per photo, so releases can be seen.
class GalleryTestAccount final {
public:
    GalleryTestAccount()
    {
        QImage picture(QSize(640, 400), QImage::Format_RGB32);
        picture.fill(QColor(40, 110, 170));
        QPainter painter(&picture);
        painter.fillRect(QRect(0, 260, 640, 140), QColor(220, 170, 60));
        painter.end();
        picture_ = fixture_.picture(QStringLiteral("photo.jpg"));
        picture.save(picture_, "JPEG");
        const QString file = picture_;
        photos_ = std::make_unique<PhotoThumbnails>(
            [file](QString) -> QCoro::Task<QString> { co_return file; });
    }
    ~GalleryTestAccount()
    {
        photos_.reset();
        QThreadPool::globalInstance()->waitForDone();
    }
    GalleryTestAccount(const GalleryTestAccount &) = delete;
    GalleryTestAccount &operator=(const GalleryTestAccount &) = delete;

    [[nodiscard]] ProjectEditorFixture &fixture() { return fixture_; }
    [[nodiscard]] PhotoThumbnails &photos() const { return *photos_; }
    [[nodiscard]] const QString &picture() const { return picture_; }

    // Stores kit "k" with one photo per title (in the storage, in that order) and opens the
    // repository; gives the photos.
    QList<ProgressImageRecord> start(const QStringList &titles)
    {
        QList<ProgressImageRecord> photos;
        for (const QString &title : titles)
            photos << photo(title);
        if (!fixture_.start({ kitWith(
                QStringLiteral("k"), [&](ProjectFields &kit) { kit.progressImages = photos; }) }))
            qWarning("The test account did not open");
        return photos;
    }
    // A new photo in the storage.
    ProgressImageRecord photo(const QString &title)
    {
        return ProgressImageRecord {
            fixture_.storedPhoto(), title, Instant::fromMSecsSinceEpoch(1'700'000'000'000)
        };
    }

    [[nodiscard]] ProgressPhotosGalleryServices services()
    {
        return { fixture_.projects(), fixture_.images(), fixture_.account().analytics(), *photos_ };
    }

    // The kit's photos as its row holds them.
    [[nodiscard]] QList<ProgressImageRecord> storedPhotos() const
    {
        const auto kit = fixture_.storedRow(QStringLiteral("k"));
        return kit ? (*kit)->progressImages : QList<ProgressImageRecord>();
    }
    // The kit's photos as the repository shows them.
    [[nodiscard]] QList<ProgressImageRecord> shownPhotos() const
    {
        const auto kit = fixture_.projects().projectByDocumentId(QStringLiteral("k"));
        return kit ? (*kit)->progressImages : QList<ProgressImageRecord>();
    }

    // Every later write of a kit's row is refused by the store.
    void refuseKitWrites()
    {
        awaitTask(fixture_.account().database()->execute(
            QStringLiteral("CREATE TRIGGER refuse_kit_updates BEFORE UPDATE ON ps_data__projects "
                           "BEGIN SELECT RAISE(ABORT, 'updates refused'); END")));
    }

private:
    ProjectEditorFixture fixture_;
    std::unique_ptr<PhotoThumbnails> photos_;
    QString picture_;
};

} // namespace mosalo::test
