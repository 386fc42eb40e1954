/*
 * Shows one kit's photos as a grid under a title bar and draws everything from the holder's state.
 * The constructor builds the widgets, connects the holder and the thumbnail cache, starts the
 * following and renders once by hand; later states come in through render(). Pictures take another
 * path: the delegate asks the cache for one while painting, and the cache's signal returns through
 * the model as a change of the matching rows. Adding a photo is a chain of coroutines, from the
 * choice sheet over the file and its title to the upload, and the page may be gone after a wait.
 */
#include "pages/projects/progress_photos/progress_photos_page.h"

#include "l10n/texts/projects_texts.h"
#include "pages/projects/progress_photos/ask_image_title.h"
#include "pages/projects/progress_photos/gallery_photo_view_wrapper.h"
#include "pages/projects/progress_photos/photo_busy_overlay.h"
#include "pages/projects/progress_photos/photo_choice_rows.h"
#include "pages/projects/progress_photos/progress_photos_bloc.h"
#include "services/analytics_manager.h"
#include "styles/app_theme.h"
#include "utils/logger.h"
#include "widgets/bottom_sheet_route.h"
#include "widgets/icon.h"
#include "widgets/navigator.h"
#include "widgets/photo_thumbnails.h"
#include "widgets/rounded_frame.h"

#include <QAbstractButton>
#include <QAbstractListModel>
#include <QEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace mosalo {

namespace {

// Code points of the icons font.
constexpr char16_t kCameraIcon = 0xE412;
constexpr char16_t kAlbumsIcon = 0xE413;

constexpr int kGridMargin = 8;
constexpr int kCellSpacing = 10;
// An upper limit, not the usual width: layOutGrid() adds columns until a cell is no wider than
// this.
constexpr int kMaxCellWidth = 300;
constexpr int kPhotosBarHeight = 56;
constexpr int kAddSize = 56;
constexpr int kAddMargin = 16;
constexpr qreal kPhotosRingRadius = 18;
constexpr int kDeletedTextSize = 18;

// Numbered above Qt::UserRole, so that they cannot collide with Qt's own roles. PhotosModel
// answers them and PhotoCellDelegate reads them, so both must change together.
constexpr int kUrlRole = Qt::UserRole + 1;
constexpr int kTitleRole = Qt::UserRole + 2;

enum class AddSource { camera, albums };

// A cell: the photo over ten parts of the height (a ring while it loads, an error icon when it
// fails), 10 px of space, the title over one part.
class PhotoCellDelegate final : public QStyledItemDelegate {
public:
    // The view becomes the delegate's parent and deletes it. The cache is held by reference and
    // has to outlive the view.
    PhotoCellDelegate(PhotoThumbnails &photos, QListView *view)
        : QStyledItemDelegate(view)
        , photos_(photos)
        , view_(view)
    {
    }

    // Storing the size does not make the view lay out again; layOutGrid() sets the grid size right
    // afterwards, which does.
    void setCellSize(QSize size) { cell_ = size; }

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return cell_;
    }

    void paint(QPainter *painter,
        const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        const ThemeData &t = AppTheme::of(view_).app();
        const QRect cell = option.rect;
        // The gap is taken off first and the rest is split 10 to 1. A cell 256 px high has 246 px
        // to share: the photo gets 2460 / 11 = 223 and the title the remaining 23. The lower bound
        // of 0 covers cells smaller than the gap.
        const int parts = std::max(0, cell.height() - kCellSpacing);
        const int photoHeight = parts * 10 / 11;
        const QRect photoBox(cell.left(), cell.top(), cell.width(), photoHeight);
        // QRect::bottom() is the last row inside the box, not the one after it, hence the + 1. In
        // the 256 px cell the photo ends at row 222, the title starts at 233 and takes 255 - 222 -
        // 10 = 23 px.
        const QRect titleBox(cell.left(),
            photoBox.bottom() + 1 + kCellSpacing,
            cell.width(),
            cell.bottom() - photoBox.bottom() - kCellSpacing);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The box is given in logical pixels with the screen's ratio beside it. While there is no
        // pixmap yet, this paint shows the ring, and photoLoaded() brings the cell back here
        // later.
        const auto image = photos_.thumbnail(index.data(kUrlRole).toString(),
            photoBox.size(),
            view_->devicePixelRatioF(),
            PhotoThumbnails::Fit::contain);
        if (!image.pixmap.isNull()) {
            // A pixmap counts device pixels, so they are divided by its ratio before fitting. One
            // of 400 x 200 pixels at ratio 2 is 200 x 100 logical, which in a box of 256 x 223
            // grows to 256 x 128: small pictures are enlarged too, and the proportions stay.
            QSizeF shown = QSizeF(image.pixmap.size()) / image.pixmap.devicePixelRatio();
            shown.scale(QSizeF(photoBox.size()), Qt::KeepAspectRatio);
            const QRectF at(
                QPointF(photoBox.center()) - QPointF(shown.width(), shown.height()) / 2, shown);
            painter->drawPixmap(at, image.pixmap, QRectF(image.pixmap.rect()));
        } else if (image.status == PhotoThumbnails::Status::failed) {
            Icon::paint(*painter,
                QRectF(QPointF(photoBox.center()) - QPointF(16, 16), QSizeF(32, 32)),
                Icons::error,
                t.scheme.error);
        } else {
            // Everything that is neither a picture nor a failure counts as loading. Qt measures
            // arcs in sixteenths of a degree, counterclockwise from three o'clock, so this one
            // starts at twelve and leaves the upper right quarter open.
            painter->setPen(QPen(t.scheme.primary, 4, Qt::SolidLine, Qt::RoundCap));
            const QPointF c = QRectF(photoBox).center();
            painter->drawArc(QRectF(c.x() - kPhotosRingRadius,
                                 c.y() - kPhotosRingRadius,
                                 2 * kPhotosRingRadius,
                                 2 * kPhotosRingRadius),
                90 * 16,
                270 * 16);
        }
        // The font is set before the text is shortened, because fontMetrics() measures with the
        // painter's current font. A title wider than the cell ends in an ellipsis.
        painter->setPen(t.scheme.onSurface);
        painter->setFont(t.text.bodyMedium.font());
        painter->drawText(titleBox,
            Qt::AlignHCenter | Qt::AlignTop,
            painter->fontMetrics().elidedText(
                index.data(kTitleRole).toString(), Qt::ElideRight, titleBox.width()));
        painter->restore();
    }

private:
    PhotoThumbnails &photos_;
    QListView *view_ = nullptr;
    QSize cell_ { 100, 100 };
};

// The floating add button: a white "add photo" icon on the primary colour.
class AddButton final : public QAbstractButton {
public:
    explicit AddButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("progressPhotosAdd"));
        setCursor(Qt::PointingHandCursor);
        setFixedSize(kAddSize, kAddSize);
    }

protected:
    // QAbstractButton brings the press handling but no looks, so the pressed state has to be drawn
    // here: the fill turns darker while the button is held down.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = AppTheme::of(this).app().scheme.primary;
        if (isDown())
            fill = fill.darker(115);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 16, 16);
        // Centred by hand for the fixed size: (56 - 24) / 2 = 16. Changing kAddSize means changing
        // this offset as well.
        Icon::paint(painter, QRectF(16, 16, 24, 24), Icons::addPhoto, Qt::white);
    }
};

} // namespace

// The kit's photos in its order, replaced only when the list changed.
class ProgressPhotosPage::PhotosModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // render() calls this for every state, progress reports included. Without the comparison, the
    // whole grid would be reset with each report of a running upload.
    void setPhotos(const QList<ProgressImageRecord> &photos)
    {
        if (photos == photos_)
            return;
        beginResetModel();
        photos_ = photos;
        endResetModel();
    }
    // The loop does not stop at the first match, since the same picture address may stand in
    // several rows and each of them has to be repainted.
    void photoLoaded(const QString &url)
    {
        for (int row = 0; row < photos_.size(); ++row) {
            if (photos_.at(row).imageUrl == url)
                Q_EMIT dataChanged(index(row), index(row));
        }
    }

    // A flat list: the photos hang under the invalid root index, and a photo has no children.
    [[nodiscard]] int rowCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : int(photos_.size());
    }
    // Rows beyond the list and roles not handled here give an empty QVariant, which Qt takes as
    // "no value".
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= photos_.size())
            return {};
        const ProgressImageRecord &photo = photos_.at(index.row());
        if (role == kUrlRole)
            return photo.imageUrl.toString();
        if (role == kTitleRole || role == Qt::DisplayRole)
            return photo.title;
        return {};
    }

private:
    QList<ProgressImageRecord> photos_;
};

// bloc_ is built from services_, which works because the header declares services_ first and
// members are initialised in that order. The label, the grid and the stack start without a parent
// and get one from the layouts below; the add button and the overlay belong to the page from the
// start and stay outside its layout.
ProgressPhotosPage::ProgressPhotosPage(
    ProgressPhotosPageServices services, Project kit, QWidget *parent)
    : QWidget(parent)
    , services_(std::move(services))
    , bloc_(std::make_unique<ProgressPhotosBloc>(
          std::move(kit), services_.projects, services_.images, services_.analytics))
    , title_(new QLabel)
    , body_(new QStackedWidget)
    , grid_(new QListView)
    , model_(new PhotosModel(this))
    , deleted_(new QLabel)
    , add_(new AddButton(this))
    // Grey over the page while an upload runs, its ring showing the upload's progress.
    , overlay_(new PhotoBusyOverlay(
          QStringLiteral("progressPhotosUploadOverlay"), PhotoBusyOverlay::Ring::primary, this))
{
    setObjectName(QStringLiteral("progressPhotosPage"));
    useAppRoles(this);
    setAutoFillBackground(true);
    title_->setObjectName(QStringLiteral("progressPhotosTitle"));
    // A kit's name is shown as typed, even where it looks like markup.
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(AppTheme::of(this).app().appBarTitle.font());
    title_->setFixedHeight(kPhotosBarHeight);
    title_->setContentsMargins(16, 0, 16, 0);

    grid_->setObjectName(QStringLiteral("progressPhotosGrid"));
    grid_->setViewMode(QListView::IconMode);
    grid_->setMovement(QListView::Static);
    grid_->setResizeMode(QListView::Adjust);
    // All cells share the delegate's one size, so the view need not ask for the size of every
    // photo.
    grid_->setUniformItemSizes(true);
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    grid_->setFrameShape(QFrame::NoFrame);
    grid_->setModel(model_);
    grid_->setItemDelegate(new PhotoCellDelegate(services_.photos, grid_));
    // The columns depend on the viewport's width, which also changes when the scroll bar comes or
    // goes while the page keeps its size.
    grid_->viewport()->installEventFilter(this);
    // This box carries the margins and becomes the grid's parent through its layout. It is the
    // stack's page, and render() reaches it as grid_->parentWidget(), so the grid must stay its
    // direct child.
    auto *gridBox = new QWidget;
    auto *gridLayout = new QVBoxLayout(gridBox);
    gridLayout->setContentsMargins(kGridMargin, kGridMargin, kGridMargin, kGridMargin);
    gridLayout->addWidget(grid_);

    deleted_->setObjectName(QStringLiteral("progressPhotosDeleted"));
    deleted_->setAlignment(Qt::AlignCenter);
    deleted_->setWordWrap(true);
    QFont deletedFont = font();
    deletedFont.setPixelSize(kDeletedTextSize);
    deleted_->setFont(deletedFont);

    body_->addWidget(gridBox);
    body_->addWidget(deleted_);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(title_);
    column->addWidget(body_, 1);

    // QCoro starts a task at once and lets it run on after its handle is gone, so dropping the
    // handle at the end of the slot does not cancel the opening.
    connect(grid_, &QListView::clicked, this, [this](const QModelIndex &index) {
        [[maybe_unused]] auto opening = openImage(index.row());
    });
    // add_ is declared as a plain QWidget because its class exists only in this source file; the
    // cast gives connect() the button's signal.
    connect(static_cast<QAbstractButton *>(add_), &QAbstractButton::clicked, this, [this] {
        [[maybe_unused]] auto adding = addImage();
    });
    // The model is the receiver, so the connection ends with it although the cache lives on.
    connect(&services_.photos, &PhotoThumbnails::changed, model_, &PhotosModel::photoLoaded);
    // Connected before watchAll(), so that a state published while the following starts is not
    // missed. The render() at the end of the constructor covers the case where none was.
    connect(
        bloc_.get(), &ProgressPhotosBloc::stateChanged, this, [this] { render(bloc_->state()); });
    bloc_->watchAll();
    retranslate();
    render(bloc_->state());
}

// Closes the holder while the page's widgets still exist. It is destroyed after this body, and the
// child widgets only after that.
ProgressPhotosPage::~ProgressPhotosPage()
{
    bloc_->close();
}

void ProgressPhotosPage::render(const ProgressPhotosState &state)
{
    const bool gone = !state.syncedProject.has_value();
    // The cast gives both branches one pointer type.
    body_->setCurrentWidget(gone ? static_cast<QWidget *>(deleted_) : grid_->parentWidget());
    title_->setText(gone ? QString() : (*state.syncedProject)->projectName.value_or(QString()));
    add_->setVisible(!gone);
    model_->setPhotos(state.progressImages);
    // Once the kit is gone the overlay is switched off even if an upload still runs, so that it
    // does not cover the message about the deleted kit.
    overlay_->setActive(!gone && state.isUploadInProgress, state.uploadProgress);
}

void ProgressPhotosPage::retranslate()
{
    deleted_->setText(ProjectsTexts::of(this).projectDeleted());
}

// The button and the overlay are outside the layout and have to be placed after every resize. On a
// page of 400 x 700 the button's corner goes to 400 - 16 - 56 = 328 and 700 - 16 - 56 = 628. The
// button is raised before the overlay, so a visible overlay covers it and blocks a second upload
// from here.
void ProgressPhotosPage::placeChildren()
{
    add_->move(width() - kAddMargin - kAddSize, height() - kAddMargin - kAddSize);
    add_->raise();
    overlay_->setGeometry(rect());
    if (overlay_->isVisible())
        overlay_->raise();
}

void ProgressPhotosPage::layOutGrid()
{
    // Columns at most 300 px wide, 10 px apart; square cells.
    // Each grid place holds a cell and the space after it, so that the places fill the width.
    // The view keeps room for its scroll bar while laying out rows, even before it shows.
    const int scrollBar = grid_->verticalScrollBar()->isVisible()
        ? 0
        : grid_->style()->pixelMetric(
            QStyle::PM_ScrollBarExtent, nullptr, grid_->verticalScrollBar());
    // A viewport not laid out yet may be narrower than the scroll bar; the bounds of 1 here and
    // below keep the sizes positive.
    const int width = std::max(1, grid_->viewport()->width() - scrollBar);
    const int place = kMaxCellWidth + kCellSpacing;
    // Rounded up, so a cell never exceeds its maximum. With 800 px usable, the place is 310 and
    // (800 + 309) / 310 gives 3 columns; each cell is 799 / 3 - 10 = 256, and three places of 266
    // fill 798 px. At 310 px there is one column, at 311 already two.
    const int columns = std::max(1, (width + place - 1) / place);
    // One pixel to spare: the view wraps a row that would fill its width exactly.
    const int cell = std::max(1, (width - 1) / columns - kCellSpacing);
    // The cast relies on the constructor having set a PhotoCellDelegate. The delegate gets the
    // size first, because setting the grid size makes the view lay out its cells.
    static_cast<PhotoCellDelegate *>(grid_->itemDelegate())->setCellSize(QSize(cell, cell));
    grid_->setGridSize(QSize(cell + kCellSpacing, cell + kCellSpacing));
}

void ProgressPhotosPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

// It only listens: the event is passed on, so the viewport still handles its own resize.
bool ProgressPhotosPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == grid_->viewport() && event->type() == QEvent::Resize)
        layOutGrid();
    return QWidget::eventFilter(watched, event);
}

void ProgressPhotosPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

// Ends quietly when there is no navigator, when the sheet closes without a choice or when no file
// was picked. The sheet can stay open for long, so `self` is tested before any member is touched
// again.
QCoro::Task<> ProgressPhotosPage::addImage()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    QPointer<ProgressPhotosPage> self(this);
    // The add-photo sheet: "Take Photo" and "Choose from albums".
    auto *sheet = new PhotoChoiceRows<AddSource>(QStringLiteral("progressPhotosAddSheet"),
        { QMargins(0, 8, 0, 16), 56, 24 },
        { { QStringLiteral("progressPhotosTakePhoto"),
              kCameraIcon,
              &ProjectsTexts::takePhoto,
              AddSource::camera },
            { QStringLiteral("progressPhotosChooseFromAlbums"),
                kAlbumsIcon,
                &ProjectsTexts::chooseFromAlbums,
                AddSource::albums } });
    auto *frame = new RoundedFrame(sheet, [](const ThemeData &t) {
        return RoundedFrame::Look { t.bottomSheet, {}, 16, true };
    });
    useAppRoles(frame);
    Route::Options options;
    options.name = QStringLiteral("Add Progress Photo");
    options.barrierColor = AppTheme::of(this).app().barrier;
    auto choosing = navigator->push(RouteHandle<AddSource>(new BottomSheetRoute(frame, options)));
    const std::optional<AddSource> source = co_await std::move(choosing);
    if (!self || !source)
        co_return;
    std::optional<QString> file;
    if (*source == AddSource::camera) {
        file = takeImageFromCamera();
    } else {
        const ImageFileChooser chooser
            = services_.chooseImage ? services_.chooseImage : systemImageFileChooser(this);
        file = selectImageFileFromGalleryWithResult(chooser).file;
        logger().t(QStringLiteral("Image selected: ") + file.value_or(QStringLiteral("null")));
    }
    if (file)
        co_await uploadSelectedImageFile(*file);
}

// The file name is taken by value, so that it lives in the coroutine while the title dialog is
// open. Without a title, nothing is uploaded.
QCoro::Task<> ProgressPhotosPage::uploadSelectedImageFile(QString file)
{
    QPointer<ProgressPhotosPage> self(this);
    logger().t(QStringLiteral("Showing the Title dialog"));
    auto asking = askImageTitle(this, proposedPhotoTitle(ProjectsTexts::of(this), file));
    const std::optional<QString> title = co_await std::move(asking);
    if (!self || !title)
        co_return;
    // The page follows the upload through the holder's states.
    [[maybe_unused]] auto uploading = bloc_->uploadSelectedFile(file, *title);
}

// `index` is a model row and fits the state's list, since render() hands that same list to the
// model. The reference to the state is read only before the wait, as later states may replace what
// it shows.
QCoro::Task<> ProgressPhotosPage::openImage(int index)
{
    const ProgressPhotosState &state = bloc_->state();
    if (!state.syncedProject)
        co_return;
    auto showing = showProgressPhotosGallery(this,
        { services_.projects, services_.images, services_.analytics, services_.photos },
        state.progressImages,
        index,
        (*state.syncedProject)->documentID.value_or(QString()));
    co_await std::move(showing);
}

} // namespace mosalo
