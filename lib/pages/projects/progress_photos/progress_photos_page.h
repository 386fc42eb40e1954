#pragma once

#include "models/project.h"
#include "widgets/image_picking.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QListView;
class QStackedWidget;

namespace mosalo {

class AnalyticsManager;
class ImageUploadsService;
class PhotoBusyOverlay;
class PhotoThumbnails;
class ProgressPhotosBloc;
struct ProgressPhotosState;
class ProjectsRepository;

struct ProgressPhotosPageServices {
    ProjectsRepository &projects;
    ImageUploadsService &images;
    AnalyticsManager &analytics;
    PhotoThumbnails &photos;
    // Picks a picture from the albums; the system's image file dialog when empty.
    ImageFileChooser chooseImage;
};

// The phone layout's page of one kit's progress photos (the desktop shows its photos pane
// instead): the kit's photos as a grid that opens the gallery, and an add button offering the
// camera or the albums. It owns the page's ProgressPhotosBloc, started at once and closed with
// the page; uploads run in the holder and the page follows them through its states, blocked by
// a progress overlay while one runs.
class ProgressPhotosPage final : public QWidget {
    Q_OBJECT
public:
    // `kit` is a stored kit.
    ProgressPhotosPage(ProgressPhotosPageServices services, Project kit, QWidget *parent = nullptr);
    ~ProgressPhotosPage() override;

    [[nodiscard]] ProgressPhotosBloc &bloc() const { return *bloc_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    class PhotosModel;

    void render(const ProgressPhotosState &state);
    void retranslate();
    void placeChildren();
    void layOutGrid();
    QCoro::Task<> addImage();
    QCoro::Task<> uploadSelectedImageFile(QString file);
    QCoro::Task<> openImage(int index);

    ProgressPhotosPageServices services_;
    std::unique_ptr<ProgressPhotosBloc> bloc_;
    QLabel *title_ = nullptr;
    QStackedWidget *body_ = nullptr;
    QListView *grid_ = nullptr;
    PhotosModel *model_ = nullptr;
    QLabel *deleted_ = nullptr;
    QWidget *add_ = nullptr;
    PhotoBusyOverlay *overlay_ = nullptr;
};

} // namespace mosalo
