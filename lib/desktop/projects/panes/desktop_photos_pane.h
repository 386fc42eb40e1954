#pragma once

#include "models/progress_image_record.h"
#include "models/project.h"
#include "widgets/image_picking.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace mosalo {

class AnalyticsManager;
class ImageUploadsService;
class PhotoThumbnails;
class ProgressPhotosBloc;
class ProjectsRepository;
struct ProgressPhotosState;

namespace photos_pane {
class PhotosFrame;
class PhotosGrid;
class UploadStrip;
} // namespace photos_pane

// Opens the gallery of a kit's photos at `index` of `photos`, over `caller`'s window.
using PhotosGalleryOpener = std::function<void(
    QWidget *caller, const QList<ProgressImageRecord> &photos, int index, const QString &kitId)>;

struct DesktopPhotosPaneServices {
    ProjectsRepository &projects;
    ImageUploadsService &images;
    AnalyticsManager &analytics;
    PhotoThumbnails &photos;
    // The picker behind "Add photo"; empty: the system's file dialog.
    ImageFileChooser chooseImage;
    // Empty: the program's gallery (showProgressPhotosGallery), not waited for.
    PhotosGalleryOpener openGallery;
    // Where the system's file dialog opens; null: the Pictures folder every time.
    PictureFolders *pictureFolders = nullptr;
};

// The inspector's photos tab: one kit's progress photos, newest first, after an "Add photo"
// tile, in as many columns as the width holds (2 to 8). Photos come in by the picker, by
// pasting (Ctrl+V while no text field is being edited) or by dropping image files; one file
// asks for its title first, several are uploaded one after the other titled with their file
// dates. A click on a photo opens the gallery. One pane per kit.
//
// The tiles are painted by one scrolling view from the decoded-photo cache, so scrolling costs
// a paint of the tiles in sight and never decodes a picture.
class DesktopPhotosPane final : public QWidget {
    Q_OBJECT
public:
    DesktopPhotosPane(DesktopPhotosPaneServices services, Project kit, QWidget *parent = nullptr);
    ~DesktopPhotosPane() override;

    [[nodiscard]] ProgressPhotosBloc &model() const { return *model_; }
    // The grid's columns for a width inside the pane's side insets.
    [[nodiscard]] static int columnsFor(int width);

    // Where a tile lies in the grid view's viewport: 0 is the "Add photo" tile, 1 the newest
    // photo, and so on; empty for a tile that does not exist.
    [[nodiscard]] QRect tileRect(int tile) const;
    // Where the text of a kit without photos lies in the grid view's viewport; empty while the
    // kit has photos.
    [[nodiscard]] QRect emptyTextRect() const;
    // The view the tiles are painted in.
    [[nodiscard]] QWidget *gridViewport() const;
    // Whether files handed to the pane now would be added: no upload or title question runs.
    [[nodiscard]] bool acceptsFiles() const;

protected:
    void changeEvent(QEvent *event) override; // language and theme changes
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void retranslate();
    void render(const ProgressPhotosState &state);
    void addPhoto();
    QCoro::Task<> pasteImage();
    QCoro::Task<> addFiles(QStringList files);
    void openImage(int index);
    void showSnackBar(const QString &text);

    DesktopPhotosPaneServices services_;
    ProgressPhotosBloc *model_ = nullptr;
    photos_pane::PhotosFrame *frame_ = nullptr;
    photos_pane::UploadStrip *strip_ = nullptr;
    photos_pane::PhotosGrid *grid_ = nullptr;
    // A title question or a run of uploads of files handed over together is under way.
    bool addingFiles_ = false;
};

} // namespace mosalo
