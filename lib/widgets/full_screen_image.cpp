/*
 * Shows one photo on a black page, with zooming and panning inside the photo view and
 * drag-to-close on the page around it. The two split the mouse by ignoring events: the view
 * refuses a left press until it is zoomed, and the page then receives it as the parent. The page
 * loads and decodes the photo in a coroutine that ends by giving the view either an image or a
 * failure. A drag sets the signed distance first and then the progress, from which the page
 * derives its geometry, corner radius, bar visibility and background opacity. A drag released too
 * early is animated back through that same path.
 */
#include "widgets/full_screen_image.h"

#include "l10n/app_localizations.h"
#include "services/run_off_thread.h"
#include "styles/icon_codes.h"
#include "styles/roles_of.h"
#include "widgets/icon.h"
#include "widgets/navigator.h"
#include "widgets/photo_thumbnails.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace mosalo {

namespace {

// Both limits are factors on scales computed from the view's present size, so they move when the
// view is resized.
constexpr qreal kMinimumOfContained = 0.8;
constexpr qreal kMaximumOfCovered = 1.1;
// One notch of the wheel zooms by a fifth.
constexpr qreal kWheelStep = 1.2;
// The photo is decoded at most this large along its longer side: more than the largest zoom
// shows on any screen this program runs on, and a bounded amount of memory.
constexpr int kLongestSide = 4096;

// The drag-away page: a drag counts at this share of the pointer's way; at the full drag the
// page is this small, its corners this round, and it has moved at most this share of its height.
constexpr qreal kDragSensitivity = 0.7;
// At progress 0.5 the page is drawn at 1 - 0.15 * 0.5 = 0.925 of its size.
constexpr qreal kMinimumPageScale = 0.85;
constexpr qreal kRestingRadius = 7;
constexpr qreal kDraggedRadius = 30;
constexpr qreal kMaximumShift = 0.4;
constexpr int kSpringBackMs = 200;

// Used for the bar's geometry and for the shade's middle colour stop, which have to agree.
constexpr int kBarHeight = 56;
constexpr qreal kFullScreenSpinnerRadius = 18;
// The shade behind the bar reaches this far below it, so that it ends without an edge.
constexpr int kScrimFade = 40;

// The shade behind the bar's white title and controls, so that they stay readable on a light
// photo: black at 60 % along the top, still 45 % at the bar's bottom, clear further down.
// Pointers go through it to the photo.
class BarScrim final : public QWidget {
public:
    explicit BarScrim(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("fullScreenImageScrim"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient shade(0, 0, 0, height());
        shade.setColorAt(0, QColor(0, 0, 0, 153));
        // The stop is a share of the shade's height: 56 / 96, about 0.58, which falls on the bar's
        // lower edge as long as the widget is kBarHeight + kScrimFade high.
        shade.setColorAt(double(kBarHeight) / (kBarHeight + kScrimFade), QColor(0, 0, 0, 115));
        shade.setColorAt(1, QColor(0, 0, 0, 0));
        painter.fillRect(rect(), shade);
    }
};

// Runs on a worker thread, so it must touch no widget. A file that can't be read gives a null
// image, which the caller treats as a failure.
QImage decodeFullPhoto(const QString &file)
{
    QImageReader reader(file);
    // Applies the orientation stored in the file, so that a photo taken sideways is shown upright.
    reader.setAutoTransform(true);
    const QSize source = reader.size();
    const int longest = std::max(source.width(), source.height());
    // An image of 8000 x 6000 gets the factor 0.512 and is read as 4096 x 3072. If the format
    // reports no size beforehand, the image is read unscaled.
    if (source.isValid() && longest > kLongestSide) {
        const double factor = double(kLongestSide) / longest;
        // The lower bound of 1 keeps a very thin image from rounding to an empty size: 20000 x 1
        // would otherwise get a height of 0.
        reader.setScaledSize(QSize(std::max(1, int(std::lround(source.width() * factor))),
            std::max(1, int(std::lround(source.height() * factor)))));
    }
    return reader.read();
}

void paintSpinner(QPainter &painter, QPointF centre, qreal degrees, const QColor &color)
{
    painter.setPen(QPen(color, 4, Qt::SolidLine, Qt::RoundCap));
    // Qt takes arc angles in sixteenths of a degree, counted anticlockwise. The negated start
    // makes the ring turn clockwise, and the 270 degree span leaves a quarter open so that the
    // turning shows.
    painter.drawArc(QRectF(centre.x() - kFullScreenSpinnerRadius,
                        centre.y() - kFullScreenSpinnerRadius,
                        2 * kFullScreenSpinnerRadius,
                        2 * kFullScreenSpinnerRadius),
        int(-degrees * 16),
        270 * 16);
}

QVariantAnimation *makeSpinner(QWidget *owner)
{
    auto *spinner = new QVariantAnimation(owner);
    spinner->setStartValue(0.0);
    spinner->setEndValue(360.0);
    spinner->setDuration(1000);
    // Loops until stopped, requesting a repaint of the owner at each step, so the view stops it
    // once loading has ended either way.
    spinner->setLoopCount(-1);
    QObject::connect(
        spinner, &QVariantAnimation::valueChanged, owner, [owner] { owner->update(); });
    return spinner;
}

} // namespace

// ZoomablePhotoView

ZoomablePhotoView::ZoomablePhotoView(QWidget *parent)
    : QWidget(parent)
    , spinner_(makeSpinner(this))
{
    setObjectName(QStringLiteral("zoomablePhotoView"));
    spinner_->start();
}

// A null image counts as a failed load. The photo has to be stored before reset(), which derives
// the first scale from it.
void ZoomablePhotoView::setPhoto(const QImage &photo)
{
    photo_ = photo;
    failed_ = photo.isNull();
    spinner_->stop();
    reset();
}

void ZoomablePhotoView::setFailed()
{
    photo_ = QImage();
    failed_ = true;
    spinner_->stop();
    reset();
}

qreal ZoomablePhotoView::initialScale() const
{
    // With no photo or no area there is nothing to divide by, so the scale is a neutral 1.
    if (photo_.isNull() || size().isEmpty())
        return 1;
    // The smaller ratio makes both sides fit. A 4000 x 3000 photo in a 1000 x 1000 view gives
    // min(0.25, 0.333) = 0.25, so the lowest zoom is 0.2.
    return std::min(qreal(width()) / photo_.width(), qreal(height()) / photo_.height());
}

qreal ZoomablePhotoView::minimumScale() const
{
    return kMinimumOfContained * initialScale();
}

qreal ZoomablePhotoView::maximumScale() const
{
    if (photo_.isNull() || size().isEmpty())
        return 1;
    // The larger ratio leaves no side uncovered. For 4000 x 3000 in 1000 x 1000 it is 0.333, which
    // puts the upper limit at about 0.367.
    const qreal covered
        = std::max(qreal(width()) / photo_.width(), qreal(height()) / photo_.height());
    return kMaximumOfCovered * covered;
}

void ZoomablePhotoView::zoomAt(QPointF at, qreal factor)
{
    // Written as a negation so that a NaN factor is refused along with zero and negative ones.
    if (photo_.isNull() || !(factor > 0))
        return;
    setScale(scale_ * factor, at);
}

// Also ends a pan in progress. The signal is sent only if the view was zoomed, so listeners hear
// of real changes alone.
void ZoomablePhotoView::reset()
{
    scale_ = initialScale();
    offset_ = {};
    panning_ = false;
    if (zoomed_) {
        zoomed_ = false;
        Q_EMIT zoomedChanged(false);
    }
    update();
}

void ZoomablePhotoView::setCornerRadius(qreal radius)
{
    // qFuzzyCompare is unreliable next to zero, which is the usual radius here, so both sides are
    // shifted by one.
    if (qFuzzyCompare(radius + 1, cornerRadius_ + 1))
        return;
    cornerRadius_ = radius;
    update();
}

// Callers make sure there is a photo; its scale is then positive and can be divided by.
void ZoomablePhotoView::setScale(qreal scale, QPointF keptAt)
{
    const qreal next = std::clamp(scale, minimumScale(), maximumScale());
    const QPointF centre = QRectF(rect()).center();
    // The photo's point under `keptAt`, in photo pixels from its centre, stays under it.
    const QPointF point = (keptAt - centre - offset_) / scale_;
    scale_ = next;
    // With the centre at x 500, the pointer at 700 and a scale going from 0.25 to 0.3, the point
    // is 800 photo pixels out and the offset becomes 200 - 240 = -40. The point is drawn at 460 +
    // 240 = 700 again.
    offset_ = keptAt - centre - point * scale_;
    // Clamping comes last and wins over the kept point: near an edge, or where the photo is
    // narrower than the view, the point may slide.
    clampOffset();
    // The tolerance is relative to the initial scale, so rounding in the multiplications doesn't
    // leave a fully zoomed-out photo marked as zoomed.
    const bool zoomed = std::abs(scale_ - initialScale()) > 1e-9 * initialScale();
    if (zoomed != zoomed_) {
        zoomed_ = zoomed;
        Q_EMIT zoomedChanged(zoomed_);
    }
    update();
}

void ZoomablePhotoView::clampOffset()
{
    const QSizeF drawn = QSizeF(photo_.size()) * scale_;
    auto clampAxis = [](qreal offset, qreal photo, qreal view) {
        if (photo <= view)
            return 0.0;
        // Half the overhang on either side: a photo drawn 1200 wide in a view of 1000 may move by
        // at most 100 each way.
        const qreal limit = (photo - view) / 2;
        return std::clamp(offset, -limit, limit);
    };
    offset_ = { clampAxis(offset_.x(), drawn.width(), width()),
        clampAxis(offset_.y(), drawn.height(), height()) };
}

QRectF ZoomablePhotoView::photoRect() const
{
    const QSizeF drawn = QSizeF(photo_.size()) * scale_;
    const QPointF centre = QRectF(rect()).center() + offset_;
    return { centre.x() - drawn.width() / 2,
        centre.y() - drawn.height() / 2,
        drawn.width(),
        drawn.height() };
}

void ZoomablePhotoView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre = QRectF(rect()).center();
    // Tested before the missing photo, because a failed view has no photo either and would
    // otherwise show the progress ring.
    if (failed_) {
        Icon::paint(painter,
            QRectF(centre.x() - 24, centre.y() - 24, 48, 48),
            Icons::brokenImage,
            QColor(255, 255, 255, 200));
        return;
    }
    if (photo_.isNull()) {
        paintSpinner(painter, centre, spinner_->currentValue().toDouble(), Qt::white);
        return;
    }
    const QRectF shown = photoRect();
    if (cornerRadius_ > 0) {
        QPainterPath clip;
        // The clip follows the visible part of the photo, so the corners are round at the photo's
        // edge when it is smaller than the view and at the view's edge when it is larger.
        clip.addRoundedRect(shown.intersected(QRectF(rect())), cornerRadius_, cornerRadius_);
        painter.setClipPath(clip);
    }
    painter.drawImage(shown, photo_);
}

void ZoomablePhotoView::resizeEvent(QResizeEvent *event)
{
    // A zoomed photo keeps its scale as far as the new bounds allow, while an unzoomed one is
    // fitted afresh. The latter also makes the photo shrink with the view while the page is
    // dragged away.
    if (zoomed_) {
        scale_ = std::clamp(scale_, minimumScale(), maximumScale());
        clampOffset();
    } else {
        scale_ = initialScale();
        offset_ = {};
    }
    QWidget::resizeEvent(event);
}

void ZoomablePhotoView::wheelEvent(QWheelEvent *event)
{
    // Qt reports 120 units for a usual wheel notch. Finer devices send less, and the power turns
    // half a notch into a factor of about 1.095, so two halves equal one whole.
    const qreal steps = event->angleDelta().y() / 120.0;
    if (photo_.isNull() || steps == 0) {
        // Purely horizontal scrolling and wheel turns without a photo are left to the parent.
        event->ignore();
        return;
    }
    zoomAt(event->position(), std::pow(kWheelStep, steps));
    event->accept();
}

void ZoomablePhotoView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (photo_.isNull() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    if (zoomed_) {
        reset();
        return;
    }
    const qreal covered
        = std::max(qreal(width()) / photo_.width(), qreal(height()) / photo_.height());
    // The covered scale is within the bounds, as the maximum is 1.1 times it. A photo with the
    // view's proportions is already covered when contained, so nothing changes then.
    setScale(covered, event->position());
}

void ZoomablePhotoView::mousePressEvent(QMouseEvent *event)
{
    // At the first scale the page around takes the drag (to move itself away).
    if (!zoomed_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    panning_ = true;
    lastPan_ = event->position();
    setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void ZoomablePhotoView::mouseMoveEvent(QMouseEvent *event)
{
    if (!panning_) {
        event->ignore();
        return;
    }
    // Movement is added step by step from the last position, after which the offset is clamped.
    // Pointer travel beyond an edge is therefore not stored up, and the photo follows at once when
    // the pointer turns back.
    offset_ += event->position() - lastPan_;
    lastPan_ = event->position();
    clampOffset();
    update();
    event->accept();
}

void ZoomablePhotoView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!panning_) {
        event->ignore();
        return;
    }
    panning_ = false;
    unsetCursor();
    event->accept();
}

// FullScreenImage

RoundPhotoButton::RoundPhotoButton(char16_t glyph, QWidget *parent)
    : QAbstractButton(parent)
    , glyph_(glyph)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(kSide, kSide);
}

void RoundPhotoButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int alpha = isDown() ? 170 : underMouse() ? 140 : 100;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, alpha));
    // Inset by half a pixel so that the antialiased rim isn't cut off at the widget's border.
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    Icon::paint(painter, QRectF(8, 8, 24, 24), glyph_, Qt::white);
    if (hasFocus() && keyboardFocus_) {
        painter.setPen(QPen(QColor(255, 255, 255, 180), 1.5, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
    }
}

void RoundPhotoButton::enterEvent(QEnterEvent *event)
{
    // The disc's shade depends on underMouse(), so entering and leaving each need a repaint.
    update();
    QAbstractButton::enterEvent(event);
}

void RoundPhotoButton::leaveEvent(QEvent *event)
{
    update();
    QAbstractButton::leaveEvent(event);
}

void RoundPhotoButton::focusInEvent(QFocusEvent *event)
{
    // Recorded at each focus gain, so focus by click or from code clears a ring left by an earlier
    // Tab.
    keyboardFocus_
        = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

// Siblings created later lie on top, so the order view, shade, bar puts the controls above the
// shade and the shade above the photo. The bar must also exist before the title and the close
// button, which are its children.
FullScreenImage::FullScreenImage(
    PhotoThumbnails &photos, QString imageUrl, QString title, QWidget *parent)
    : QWidget(parent)
    , view_(new ZoomablePhotoView(this))
    , scrim_(new BarScrim(this))
    , bar_(new QWidget(this))
    , title_(new QLabel(bar_))
    , close_(new RoundPhotoButton(Icons::close, bar_))
    , springBack_(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("fullScreenImage"));
    bar_->setObjectName(QStringLiteral("fullScreenImageBar"));
    title_->setObjectName(QStringLiteral("fullScreenImageTitle"));
    close_->setObjectName(QStringLiteral("fullScreenImageClose"));
    title_->setText(title);
    // Keeps a title containing markup characters from being read as rich text.
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(rolesOf(this).appBarTitle.font());
    // White on the black page whatever the theme gives labels.
    title_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));

    auto *row = new QHBoxLayout(bar_);
    row->setContentsMargins(12, 8, 16, 8);
    row->setSpacing(12);
    row->addWidget(close_);
    row->addWidget(title_, 1);

    connect(close_, &QAbstractButton::clicked, this, [this] { closePage(); });
    springBack_->setDuration(kSpringBackMs);
    springBack_->setEasingCurve(QEasingCurve::OutCubic);
    // The distance is set before the progress, as in a mouse move, because setProgress() places
    // the view from both.
    connect(springBack_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        dragged_ = value.toDouble();
        setProgress(height() > 0 ? std::min(1.0, std::abs(dragged_) / height()) : 0.0);
    });
    retranslate();
    // Started last because the coroutine runs at once up to its first suspension and needs the
    // view in place. Dropping the returned task doesn't stop it.
    [[maybe_unused]] auto loading = load(photos, std::move(imageUrl));
}

QCoro::Task<> FullScreenImage::load(PhotoThumbnails &photos, QString imageUrl)
{
    // The page can be closed and deleted during either wait, so the members are reached only after
    // this pointer has been checked.
    QPointer<FullScreenImage> self(this);
    // The loader is copied out before the first suspension, so the photo cache is not used after
    // it.
    const PhotoThumbnails::FileLoader loader = photos.fileLoader();
    QImage photo;
    try {
        if (!loader)
            throw std::runtime_error("No photo loader");
        auto loading = loader(imageUrl); // named: GCC 12 mishandles temporaries of awaited
                                         // expressions
        const QString file = co_await loading;
        auto decoding = runOffThread<QImage>([file] { return decodeFullPhoto(file); });
        photo = co_await decoding;
    } catch (const std::exception &) {
        photo = QImage();
    }
    if (!self)
        co_return;
    if (photo.isNull())
        view_->setFailed();
    else
        view_->setPhoto(photo);
}

void FullScreenImage::closePage()
{
    if (Route *route = Route::of(this))
        route->dismiss();
}

void FullScreenImage::setTitle(const QString &title)
{
    title_->setText(title);
}

void FullScreenImage::addBarAction(QWidget *action)
{
    bar_->layout()->addWidget(action);
}

void FullScreenImage::setProgress(qreal progress)
{
    // Compared with one added, since progress rests at zero. The layout is refreshed even when the
    // progress is equal, because the drag distance may have changed: beyond a full page height the
    // progress stays at 1.
    const bool changed = !qFuzzyCompare(progress + 1, progress_ + 1);
    progress_ = progress;
    // The bar and its shade hide as soon as a drag begins and return only once progress is back at
    // zero.
    bar_->setVisible(progress_ <= 0);
    scrim_->setVisible(progress_ <= 0);
    // Rounding starts at 7 when the drag begins and grows evenly: at progress 0.5 it is 7 + 23 *
    // 0.5 = 18.5.
    view_->setCornerRadius(
        progress_ > 0 ? kRestingRadius + (kDraggedRadius - kRestingRadius) * progress_ : 0);
    placeChildren();
    update();
    if (changed)
        Q_EMIT dragProgressChanged(progress_);
}

void FullScreenImage::placeChildren()
{
    const QRectF page(rect());
    const qreal scale = 1 - (1 - kMinimumPageScale) * progress_;
    const qreal limit = kMaximumShift * page.height();
    // The sign of the distance carries the direction, up or down. On a page 1000 high the view
    // stops following after 400 pixels, though the progress can go on to 1.
    const qreal shift = std::clamp(dragged_, -limit, limit);
    const QSizeF size = page.size() * scale;
    view_->setGeometry(QRectF(page.center().x() - size.width() / 2,
        page.center().y() - size.height() / 2 + shift,
        size.width(),
        size.height())
                           .toRect());
    bar_->setGeometry(0, 0, width(), kBarHeight);
    scrim_->setGeometry(0, 0, width(), kBarHeight + kScrimFade);
}

void FullScreenImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The black thins out with the drag, and at full progress it is entirely clear.
    painter.fillRect(rect(), QColor(0, 0, 0, qRound(255 * (1 - progress_))));
}

void FullScreenImage::resizeEvent(QResizeEvent *event)
{
    placeChildren();
    QWidget::resizeEvent(event);
}

void FullScreenImage::mousePressEvent(QMouseEvent *event)
{
    // A zoomed photo moves instead; only vertical drags of the photo at its first scale count.
    if (event->button() != Qt::LeftButton || view_->isZoomed()) {
        event->ignore();
        return;
    }
    // Catching the page in mid-return must halt the animation, or it would go on overwriting the
    // distance set by the pointer.
    springBack_->stop();
    dragging_ = true;
    // Moves the start back by the way already covered, so the page doesn't jump when caught. At a
    // distance of 70 the start lies 100 pixels away, and an unmoved pointer gives 100 * 0.7 = 70
    // again.
    pressedAt_ = event->position() - QPointF(0, dragged_ / kDragSensitivity);
    event->accept();
}

void FullScreenImage::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging_) {
        event->ignore();
        return;
    }
    dragged_ = (event->position().y() - pressedAt_.y()) * kDragSensitivity;
    // On a page 1000 high, 300 pixels of pointer travel give a distance of 210 and a progress of
    // 0.21, just past the closing threshold.
    setProgress(height() > 0 ? std::min(1.0, std::abs(dragged_) / height()) : 0.0);
    event->accept();
}

void FullScreenImage::mouseReleaseEvent(QMouseEvent *event)
{
    if (!dragging_) {
        event->ignore();
        return;
    }
    dragging_ = false;
    event->accept();
    if (progress_ >= kDismissThreshold) {
        // The page closes from where it was let go, without springing back first.
        closePage();
        return;
    }
    // A plain click leaves nothing to animate.
    if (dragged_ == 0)
        return;
    springBack_->setStartValue(dragged_);
    springBack_->setEndValue(0.0);
    springBack_->start();
}

void FullScreenImage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

// Called from the constructor and again on each language change, so the tooltip and the accessible
// name stay in step.
void FullScreenImage::retranslate()
{
    const QString close = AppLocalizations::of(this).close();
    close_->setToolTip(close);
    close_->setAccessibleName(close);
}

QCoro::Task<> showFullScreenImage(
    QWidget *caller, PhotoThumbnails &photos, QString imageUrl, QString title)
{
    Navigator *navigator = caller ? Navigator::of(caller) : nullptr;
    if (!navigator)
        co_return;
    // Created without a parent and handed to the route, which shows it.
    auto *page = new FullScreenImage(photos, std::move(imageUrl), std::move(title));
    // The page paints its own black over the clear barrier, which fades while it is dragged
    // away and lets the screen below show through.
    auto showing = navigator->push(
        RouteHandle<void>(new FullWindowRoute(page, QStringLiteral("Full Screen Image"))));
    // Suspends the caller's task until the route is finished, whether by the close control, a drag
    // or another way of leaving it.
    co_await showing;
}

} // namespace mosalo
