#include "pages/projects/progress_photos/gallery_photo_view_wrapper.h"

#include "l10n/app_localizations.h"
#include "pages/projects/failure_text.h"
#include "pages/projects/progress_photos/ask_image_title.h"
#include "pages/projects/progress_photos/photo_busy_overlay.h"
#include "pages/projects/progress_photos/photo_choice_rows.h"
#include "repos/projects_repository.h"
#include "services/analytics_manager.h"
#include "services/image_uploads_service.h"
#include "styles/app_theme.h"
#include "styles/icon_codes.h"
#include "utils/logger.h"
#include "widgets/full_screen_image.h"
#include "widgets/icon.h"
#include "widgets/message_dialog.h"
#include "widgets/navigator.h"
#include "widgets/rounded_frame.h"
#include "widgets/snack_bar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

namespace mosalo {

namespace {

// Code points of the icons font.
constexpr char16_t kPreviousIcon = 0xE5CB;
constexpr char16_t kNextIcon = 0xE5CC;

constexpr int kControlSize = RoundPhotoButton::kSide;
constexpr int kControlMargin = 16;
// A drag decides between paging and dragging away once it went this far, and pages when it
// went this far sideways.
constexpr qreal kDecideDistance = 10;
constexpr qreal kSwipeDistance = 60;
constexpr int kMenuWidth = 200;

// A control over the photo. The gallery keeps the keyboard for its arrows; the controls are for
// the pointer.
RoundPhotoButton *galleryControl(char16_t glyph, QWidget *parent = nullptr)
{
    auto *control = new RoundPhotoButton(glyph, parent);
    control->setFocusPolicy(Qt::NoFocus);
    return control;
}

enum class EditChoice { editTitle, remove };

// The menu just under its anchor, its right edge at the anchor's, kept inside the window; a
// click outside or Escape closes it without a choice.
class EditMenuRoute final : public Route {
public:
    EditMenuRoute(QWidget *content, QRect anchor)
        : Route(content, options())
        , anchor_(anchor)
    {
    }
    [[nodiscard]] QRect contentGeometry(const QSize &overlay) const override
    {
        const QSize size = content()->sizeHint().expandedTo(QSize(kMenuWidth, 0));
        const int x
            = std::clamp(anchor_.right() + 1 - size.width(), 8, overlay.width() - size.width() - 8);
        const int y = std::clamp(
            anchor_.bottom() + 4, 8, std::max(8, overlay.height() - size.height() - 8));
        return { QPoint(x, y), size };
    }

private:
    static Options options()
    {
        Options options;
        options.name = QStringLiteral("Progress Photo Menu");
        return options;
    }
    QRect anchor_;
};

// Covers the whole window over a clear barrier, like the single photo's page, so that the
// screen below shows while the photo is dragged away. Escape closes it unless a change is
// being saved.
class GalleryRoute final : public FullWindowRoute {
public:
    explicit GalleryRoute(GalleryPhotoViewWrapper *gallery)
        : FullWindowRoute(gallery, QStringLiteral("Progress Photos Gallery"))
        , gallery_(gallery)
    {
    }

protected:
    void escapePressed() override
    {
        if (gallery_ && gallery_->isBusy())
            return;
        FullWindowRoute::escapePressed();
    }

private:
    QPointer<GalleryPhotoViewWrapper> gallery_;
};

// The list with the title of the photo at `url` changed; none when the list has no such photo.
std::optional<QList<ProgressImageRecord>> withTitle(
    QList<ProgressImageRecord> photos, const QString &url, const QString &title)
{
    bool found = false;
    for (ProgressImageRecord &photo : photos) {
        if (photo.imageUrl == url) {
            photo.title = title;
            found = true;
        }
    }
    if (!found)
        return std::nullopt;
    return photos;
}

} // namespace

struct GalleryPhotoViewWrapper::SaveFailure {
    // The kit is no longer stored; nothing was written.
    bool kitGone = false;
    // A write was attempted and refused, so the repository may show what it did not store.
    bool written = false;
    QString text;
};

GalleryPhotoViewWrapper::GalleryPhotoViewWrapper(ProgressPhotosGalleryServices services,
    QList<ProgressImageRecord> galleryItems,
    int index,
    QString kitId,
    QWidget *parent)
    : QWidget(parent)
    , services_(services)
    , galleryItems_(std::move(galleryItems))
    , currentIndex_(
          galleryItems_.isEmpty() ? 0 : std::clamp(index, 0, int(galleryItems_.size()) - 1))
    , kitId_(std::move(kitId))
    , previous_(galleryControl(kPreviousIcon, this))
    , next_(galleryControl(kNextIcon, this))
    , busyOverlay_(new PhotoBusyOverlay(
          QStringLiteral("galleryBusyOverlay"), PhotoBusyOverlay::Ring::white, this))
{
    setObjectName(QStringLiteral("progressPhotosGallery"));
    setFocusPolicy(Qt::StrongFocus);
    previous_->setObjectName(QStringLiteral("galleryPrevious"));
    next_->setObjectName(QStringLiteral("galleryNext"));
    connect(previous_, &QAbstractButton::clicked, this, [this] { showPhoto(currentIndex_ - 1); });
    connect(next_, &QAbstractButton::clicked, this, [this] { showPhoto(currentIndex_ + 1); });
    turnTo(currentIndex_);
}

GalleryPhotoViewWrapper::~GalleryPhotoViewWrapper() = default;

bool GalleryPhotoViewWrapper::isZoomed() const
{
    return page_ && page_->photoView()->isZoomed();
}

void GalleryPhotoViewWrapper::showPhoto(int index)
{
    if (busy_ || index < 0 || index >= galleryItems_.size() || index == currentIndex_)
        return;
    turnTo(index);
}

void GalleryPhotoViewWrapper::turnTo(int index)
{
    currentIndex_ = index;
    const bool within = index >= 0 && index < galleryItems_.size();
    const bool focused = hasFocus() || isAncestorOf(QApplication::focusWidget());
    const QString url = within ? galleryItems_.at(index).imageUrl.toString() : QString();
    if (page_ && (!within || url != pageUrl_)) {
        // Every photo is shown at its first scale when paged to; the old page goes with its zoom.
        page_->photoView()->reset();
        page_->removeEventFilter(this);
        page_->hide();
        page_->deleteLater();
        page_ = nullptr;
        pageUrl_.clear();
    }
    if (within && !page_) {
        makePage();
        if (focused)
            setFocus(Qt::OtherFocusReason);
    }
    if (page_)
        page_->setTitle(galleryItems_.at(index).title);
    pressedAt_.reset();
    swiping_ = false;
    swipeDecided_ = false;
    updateControls();
}

void GalleryPhotoViewWrapper::makePage()
{
    const ProgressImageRecord &photo = galleryItems_.at(currentIndex_);
    page_ = new FullScreenImage(services_.photos, photo.imageUrl, photo.title, this);
    pageUrl_ = photo.imageUrl;
    auto *edit = galleryControl(Icons::edit);
    edit->setObjectName(QStringLiteral("galleryEdit"));
    page_->addBarAction(edit);
    connect(edit, &QAbstractButton::clicked, this, [this] {
        [[maybe_unused]] auto opening = openEditMenu();
    });
    connect(page_, &FullScreenImage::dragProgressChanged, this, [this] { updateControls(); });
    // Arrow keys page also while the page's close control has the focus.
    for (QAbstractButton *button : page_->findChildren<QAbstractButton *>())
        button->installEventFilter(this);
    page_->installEventFilter(this);
    page_->setGeometry(rect());
    page_->show();
    previous_->raise();
    next_->raise();
    busyOverlay_->raise();
    retranslate();
}

void GalleryPhotoViewWrapper::placeChildren()
{
    if (page_)
        page_->setGeometry(rect());
    const int y = (height() - kControlSize) / 2;
    previous_->move(kControlMargin, y);
    next_->move(width() - kControlMargin - kControlSize, y);
    busyOverlay_->setGeometry(rect());
}

void GalleryPhotoViewWrapper::updateControls()
{
    const bool resting = !page_ || page_->dragProgress() <= 0;
    previous_->setVisible(resting && page_ && currentIndex_ > 0);
    next_->setVisible(resting && page_ && currentIndex_ + 1 < galleryItems_.size());
    placeChildren();
}

void GalleryPhotoViewWrapper::retranslate()
{
    if (!page_)
        return;
    if (auto *edit = page_->findChild<QWidget *>(QStringLiteral("galleryEdit")))
        edit->setToolTip(AppLocalizations::of(this).edit());
}

void GalleryPhotoViewWrapper::setBusy(bool busy)
{
    busy_ = busy;
    busyOverlay_->setActive(busy);
}

void GalleryPhotoViewWrapper::closeGallery()
{
    if (Route *route = Route::of(this))
        route->dismiss();
    else
        Q_EMIT closed();
}

void GalleryPhotoViewWrapper::keyPressEvent(QKeyEvent *event)
{
    if (busy_ && event->key() == Qt::Key_Escape) {
        event->accept(); // the save ends first
        return;
    }
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        event->accept();
        showPhoto(currentIndex_ + (event->key() == Qt::Key_Left ? -1 : 1));
        return;
    }
    QWidget::keyPressEvent(event);
}

void GalleryPhotoViewWrapper::resizeEvent(QResizeEvent *event)
{
    placeChildren();
    QWidget::resizeEvent(event);
}

void GalleryPhotoViewWrapper::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

bool GalleryPhotoViewWrapper::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != page_) {
        // The page's close control: arrows page instead of moving the focus.
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Left || key == Qt::Key_Right) {
                keyPressEvent(static_cast<QKeyEvent *>(event));
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }
    // The page sees the pointer only while its photo is at its first scale (a zoomed photo
    // moves instead): a drag that goes sideways first pages, any other drags the page away.
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            pressedAt_ = mouse->position();
            swiping_ = false;
            swipeDecided_ = false;
        }
        break;
    }
    case QEvent::MouseMove: {
        if (!pressedAt_)
            break;
        const QPointF moved = static_cast<QMouseEvent *>(event)->position() - *pressedAt_;
        if (!swipeDecided_ && moved.manhattanLength() >= kDecideDistance) {
            swipeDecided_ = true;
            swiping_ = std::abs(moved.x()) > std::abs(moved.y());
        }
        if (swiping_)
            return true; // the page stays where it is
        break;
    }
    case QEvent::MouseButtonRelease: {
        if (!pressedAt_ || static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            break;
        const qreal sideways = static_cast<QMouseEvent *>(event)->position().x() - pressedAt_->x();
        const bool swiped = swiping_ && std::abs(sideways) >= kSwipeDistance;
        pressedAt_.reset();
        swiping_ = false;
        swipeDecided_ = false;
        if (swiped) {
            // After the page has taken its release: paging replaces the page.
            const int target = currentIndex_ + (sideways < 0 ? 1 : -1);
            QTimer::singleShot(0, this, [this, target] { showPhoto(target); });
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<> GalleryPhotoViewWrapper::openEditMenu()
{
    if (busy_ || !page_)
        co_return;
    Navigator *navigator = Navigator::of(this);
    auto *anchor = page_->findChild<QWidget *>(QStringLiteral("galleryEdit"));
    if (!navigator || !anchor)
        co_return;
    QPointer<GalleryPhotoViewWrapper> self(this);
    // The edit action's small menu: "Edit Title", and "Delete" in the error colour.
    auto *menu = new PhotoChoiceRows<EditChoice>(QStringLiteral("galleryEditMenu"),
        { QMargins(0, 6, 0, 6), 44, 22 },
        { { QStringLiteral("galleryEditTitle"),
              Icons::edit,
              &AppLocalizations::editTitle,
              EditChoice::editTitle },
            { QStringLiteral("galleryDelete"),
                Icons::trash,
                &AppLocalizations::delete_,
                EditChoice::remove,
                true } });
    menu->setFixedWidth(kMenuWidth);
    auto *frame = new RoundedFrame(menu, [](const ThemeData &t) {
        return RoundedFrame::Look {
            t.scheme.surfaceContainerHigh, t.scheme.outlineVariant, 12, false
        };
    });
    useAppRoles(frame);
    const QRect anchorRect(
        navigator->host()->mapFromGlobal(anchor->mapToGlobal(QPoint(0, 0))), anchor->size());
    auto choosing = navigator->push(RouteHandle<EditChoice>(new EditMenuRoute(frame, anchorRect)));
    const std::optional<EditChoice> choice = co_await std::move(choosing);
    if (!self || !choice)
        co_return;
    if (*choice == EditChoice::editTitle) {
        auto editing = editTitle();
        co_await std::move(editing);
    } else {
        confirmDelete();
    }
}

QCoro::Task<> GalleryPhotoViewWrapper::editTitle()
{
    if (busy_ || currentIndex_ < 0 || currentIndex_ >= galleryItems_.size())
        co_return;
    QPointer<GalleryPhotoViewWrapper> self(this);
    const ProgressImageRecord shown = galleryItems_.at(currentIndex_);
    auto asking = askEditedImageTitle(this, shown.title);
    const std::optional<QString> title = co_await std::move(asking);
    if (!self || !title || *title == shown.title || busy_)
        co_return;

    setBusy(true);
    const QString url = shown.imageUrl;
    const QString before = shown.title;
    const QString after = *title;
    if (auto renamed = withTitle(galleryItems_, url, after))
        galleryItems_ = *renamed;
    if (page_ && pageUrl_ == url)
        page_->setTitle(after);
    AnalyticsManager *analytics = &services_.analytics;
    auto saving = saveChange([url, after](const QList<ProgressImageRecord> &photos) {
        return withTitle(photos, url, after);
    });
    const std::optional<SaveFailure> failure = co_await std::move(saving);
    if (!failure)
        analytics->progressPhotoEdited();
    if (!self)
        co_return;
    if (failure) {
        // Only a title this edit set is put back.
        const PhotosChange undo = [url, before, after](const QList<ProgressImageRecord> &photos) {
            for (const ProgressImageRecord &photo : photos) {
                if (photo.imageUrl == url && photo.title == after)
                    return withTitle(photos, url, before);
            }
            return std::optional<QList<ProgressImageRecord>>();
        };
        // Busy until the stored list is shown again, so that no edit starts on the refused one.
        auto recovering = recover(*failure, undo, url);
        co_await std::move(recovering);
        if (!self)
            co_return;
    }
    setBusy(false);
}

void GalleryPhotoViewWrapper::confirmDelete()
{
    if (busy_ || currentIndex_ < 0 || currentIndex_ >= galleryItems_.size())
        return;
    QuestionDialog question { .name = QStringLiteral("galleryDeleteQuestion"),
        .routeName = QStringLiteral("Delete Progress Photo Dialog"),
        .title = LocalizedText(&AppLocalizations::confirmDeleteImage),
        .cancelLabel = LocalizedText(&AppLocalizations::cancel),
        .confirmLabel = LocalizedText(&AppLocalizations::yes) };
    QPointer<GalleryPhotoViewWrapper> self(this);
    showQuestionDialog(this, question, [self] {
        if (self) [[maybe_unused]]
            auto deleting = self->deleteShown();
    });
}

QCoro::Task<> GalleryPhotoViewWrapper::deleteShown()
{
    if (busy_ || currentIndex_ < 0 || currentIndex_ >= galleryItems_.size())
        co_return;
    QPointer<GalleryPhotoViewWrapper> self(this);
    services_.analytics.progressPhotoDeleted();
    const int index = currentIndex_;
    const ProgressImageRecord removed = galleryItems_.at(index);
    const QString url = removed.imageUrl;

    setBusy(true);
    galleryItems_.removeAt(index);
    turnTo(galleryItems_.isEmpty() ? 0 : std::min(index, int(galleryItems_.size()) - 1));

    QPointer<ImageUploadsService> images(&services_.images);
    auto saving = saveChange([url](const QList<ProgressImageRecord> &photos) {
        QList<ProgressImageRecord> without = photos;
        if (without.removeIf([&url](const ProgressImageRecord &p) { return p.imageUrl == url; })
            == 0)
            return std::optional<QList<ProgressImageRecord>>();
        return std::optional(without);
    });
    const std::optional<SaveFailure> failure = co_await std::move(saving);
    // The storage lets the photo go only once no stored kit names it.
    if (!failure && images)
        images->releaseDeletedProgressPhoto(url);
    if (!self)
        co_return;
    if (failure) {
        // The photo goes back where it was, unless the kit has it again.
        const PhotosChange undo = [removed, index](const QList<ProgressImageRecord> &photos) {
            for (const ProgressImageRecord &photo : photos) {
                if (photo.imageUrl == removed.imageUrl)
                    return std::optional<QList<ProgressImageRecord>>();
            }
            QList<ProgressImageRecord> with = photos;
            with.insert(std::min(index, int(with.size())), removed);
            return std::optional(with);
        };
        auto recovering = recover(*failure, undo, url);
        co_await std::move(recovering);
        if (self)
            setBusy(false);
        co_return;
    }
    setBusy(false);
    if (galleryItems_.isEmpty())
        closeGallery();
}

QCoro::Task<std::optional<GalleryPhotoViewWrapper::SaveFailure>>
GalleryPhotoViewWrapper::saveChange(PhotosChange change)
{
    QPointer<ProjectsRepository> projects(&services_.projects);
    const QString kitId = kitId_;
    // The kit as the repository holds it now, not the list the gallery was opened with: a
    // photo added or changed meanwhile (here or on another device) stays.
    const std::optional<Project> kit = projects->projectByDocumentId(kitId);
    if (!kit)
        co_return SaveFailure { .kitGone = true, .text = QStringLiteral("the kit is gone") };
    if (!change((*kit)->progressImages))
        co_return SaveFailure { .text = QStringLiteral("the photo is no longer in the kit") };
    // The change is made to the photos the store holds when it writes.
    std::exception_ptr refused;
    bool stored = false;
    try {
        auto writing = projects->changeProgressImages(kitId, std::move(change));
        stored = co_await writing;
    } catch (...) {
        refused = std::current_exception();
    }
    if (refused)
        co_return SaveFailure { .written = true, .text = failureText(refused) };
    if (!stored)
        co_return SaveFailure { .kitGone = true, .text = QStringLiteral("the kit is gone") };
    co_return std::nullopt;
}

QCoro::Task<> GalleryPhotoViewWrapper::recover(
    SaveFailure failure, PhotosChange undo, QString photoUrl)
{
    logger().e(QStringLiteral("Saving a change of a progress photo failed: ") + failure.text);
    QPointer<GalleryPhotoViewWrapper> self(this);
    if (SnackBarHost *snackBars = SnackBarHost::of(this)) {
        const AppLocalizations &l10n = AppLocalizations::of(this);
        SnackBarMessage message;
        message.text = failure.kitGone ? l10n.projectDeleted() : l10n.projectSaveFailed();
        snackBars->showMessage(std::move(message));
    }
    if (failure.written) {
        // The repository shows a change before it is stored: put back what the refused write
        // did not store, so that what it shows is the stored list again.
        QPointer<ProjectsRepository> projects(&services_.projects);
        std::exception_ptr refused;
        try {
            auto writing = projects->changeProgressImages(kitId_, std::move(undo));
            co_await writing;
        } catch (...) {
            refused = std::current_exception();
        }
        if (refused)
            logger().w(QStringLiteral("Putting back a progress photo change that was not "
                                      "stored failed: ")
                + failureText(refused));
    }
    if (self)
        takeStoredList(photoUrl);
}

void GalleryPhotoViewWrapper::takeStoredList(const QString &photoUrl)
{
    const std::optional<Project> kit = services_.projects.projectByDocumentId(kitId_);
    QList<ProgressImageRecord> stored = kit ? (*kit)->progressImages : QList<ProgressImageRecord>();
    if (stored.isEmpty()) {
        galleryItems_.clear();
        turnTo(0);
        closeGallery();
        return;
    }
    // Back on the photo the change was for when the stored list has it, else on the one shown.
    galleryItems_ = std::move(stored);
    int index = std::min(currentIndex_, int(galleryItems_.size()) - 1);
    for (const QString &url : { pageUrl_, photoUrl }) {
        for (int i = 0; i < galleryItems_.size(); ++i) {
            if (galleryItems_.at(i).imageUrl == url)
                index = i;
        }
    }
    turnTo(index);
}

QCoro::Task<> showProgressPhotosGallery(QWidget *caller,
    ProgressPhotosGalleryServices services,
    QList<ProgressImageRecord> galleryItems,
    int index,
    QString kitId)
{
    Navigator *navigator = caller ? Navigator::of(caller) : nullptr;
    if (!navigator || galleryItems.isEmpty())
        co_return;
    auto *gallery
        = new GalleryPhotoViewWrapper(services, std::move(galleryItems), index, std::move(kitId));
    auto *route = new GalleryRoute(gallery);
    QObject::connect(route, &Route::popped, gallery, [gallery] { Q_EMIT gallery->closed(); });
    auto showing = navigator->push(RouteHandle<void>(route));
    // The arrows page from the start.
    gallery->setFocus(Qt::OtherFocusReason);
    co_await std::move(showing);
}

} // namespace mosalo
