/*
 * Draws one photo twice in a box, sharp and whole over a blurred and darkened copy. Showing,
 * resizing and a changed address all lead to request(), which takes the finished picture from a
 * shared cache or starts render(). That coroutine loads the file, composes the picture on another
 * thread, stores it in the cache and calls request() again, so a finished picture reaches the
 * screen by way of the cache. Widget state is changed outside the worker, which gets copies only.
 * The key built in request() has to match the one render() stores under, or the picture would not
 * be found.
 */
#include "widgets/blurred_fill_image.h"

#include "services/run_off_thread.h"
#include "styles/icon_codes.h"
#include "styles/roles_of.h"
#include "widgets/icon.h"
#include "widgets/photo_thumbnails.h"

#include <QCache>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace mosalo {

namespace {

constexpr qreal kBlurSigma = 20;
constexpr int kDarkenAlpha = 77; // black at 30 %
constexpr int kErrorIconSize = 48;
constexpr qreal kSpinnerRadius = 18;
constexpr qreal kSpinnerWidth = 4;

// Finished pictures by address, pixel size, blur and background, shared by every header; costs
// in KiB.
QCache<QString, QImage> &composedPictures()
{
    // The limit is 65536 KiB, that is 64 MiB. A 1600 by 400 picture costs 1600 * 400 * 4 / 1024 =
    // 2500 KiB, so about 26 of them fit before the least recently used one is dropped.
    static QCache<QString, QImage> pictures(64 * 1024);
    return pictures;
}

QString pictureKey(const QString &url, QSize pixels, qreal sigma, const QColor &background)
{
    // The address goes in with the last call, which fills both remaining places in one pass.
    // Percent escapes inside an address are therefore not taken for place markers.
    return QStringLiteral("%1x%2 %3 %4 %5")
        .arg(pixels.width())
        .arg(pixels.height())
        .arg(sigma)
        .arg(background.name(QColor::HexArgb), url);
}

// The widths of three box blurs that together come near a Gaussian of `sigma`.
std::array<int, 3> boxesForGauss(qreal sigma)
{
    constexpr int n = 3;
    // Box widths must be odd so that each has a centre pixel. For a sigma of 3.33 the ideal width
    // is 6.74, which gives lower 5 and upper 7; lowerCount comes to 0.44, rounded to 0, so all
    // three boxes are 7 wide.
    int lower = int(std::floor(std::sqrt(12 * sigma * sigma / n + 1)));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const int lowerCount = int(std::lround(
        (12 * sigma * sigma - n * lower * lower - 4 * n * lower - 3 * n) / (-4.0 * lower - 4)));
    std::array<int, 3> widths {};
    for (int i = 0; i < n; ++i)
        widths[i] = i < lowerCount ? lower : upper;
    return widths;
}

// One box blur of `radius` along rows (or columns) of a 32-bit image, the edge pixels repeated
// beyond the edges.
void boxBlur(QImage &image, int radius, bool alongRows)
{
    if (radius < 1)
        return;
    const int length = alongRows ? image.width() : image.height();
    const int lines = alongRows ? image.height() : image.width();
    const int window = 2 * radius + 1;
    // Rows may be padded, so steps between rows use the stride in pixels rather than the width.
    const qsizetype stride = image.bytesPerLine() / 4;
    auto *bits = reinterpret_cast<quint32 *>(image.bits());
    // The line is copied first because the results overwrite the image while later pixels still
    // need the unblurred values.
    std::vector<quint32> line(size_t(length), 0);
    for (int l = 0; l < lines; ++l) {
        quint32 *first = alongRows ? bits + l * stride : bits + l;
        const qsizetype step = alongRows ? 1 : stride;
        for (int i = 0; i < length; ++i)
            line[size_t(i)] = first[i * step];
        auto at = [&](int i) { return line[size_t(std::clamp(i, 0, length - 1))]; };
        std::array<int, 4> sum {};
        auto add = [&sum](quint32 pixel, int sign) {
            for (int c = 0; c < 4; ++c)
                sum[size_t(c)] += sign * int((pixel >> (8 * c)) & 0xFF);
        };
        // The sums start with the window around pixel 0. With a radius of 3 that is pixel 0 four
        // times, since the clamp repeats it, and pixels 1 to 3 once each.
        for (int i = -radius; i <= radius; ++i)
            add(at(i), 1);
        for (int i = 0; i < length; ++i) {
            quint32 pixel = 0;
            // Adding half the window before dividing rounds to the nearest value; plain division
            // would darken the image a little with each pass.
            for (int c = 0; c < 4; ++c)
                pixel |= quint32((sum[size_t(c)] + window / 2) / window) << (8 * c);
            first[i * step] = pixel;
            // The window slides by one pixel, dropping its first and taking in the next, so the
            // cost per pixel does not grow with the radius.
            add(at(i - radius), -1);
            add(at(i + radius + 1), 1);
        }
    }
}

// `image` blurred as by a Gaussian of `sigma` pixels: worked out on a copy a few times
// smaller (the blur hides the difference), then scaled back.
QImage blurred(const QImage &image, qreal sigma)
{
    // A sigma of 20 gives a shrink of 6: a 1200 by 300 picture is blurred at 200 by 50 with a
    // sigma of 3.33. Small sigmas keep the full size, and no side falls below one pixel.
    const int shrink = std::max(1, int(sigma / 3));
    const QSize small(std::max(1, image.width() / shrink), std::max(1, image.height() / shrink));
    QImage work = image.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (const int width : boxesForGauss(sigma / shrink)) {
        boxBlur(work, (width - 1) / 2, true);
        boxBlur(work, (width - 1) / 2, false);
    }
    return work.scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

QImage BlurredFillImage::compose(
    const QString &file, QSize pixels, qreal sigma, const QColor &background)
{
    if (pixels.isEmpty())
        return {};
    // Read no larger than covering the box needs.
    const QImage photo = readScaledPhoto(file, pixels, PhotoThumbnails::Fit::cover);
    if (photo.isNull())
        return {};

    QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
    picture.fill(background);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // A 400 by 400 photo in a 1200 by 300 box is scaled to 1200 by 1200 here and drawn at y =
        // -450, so equal parts are cut off above and below. The contained copy further down is 300
        // by 300 at x = 450.
        const QImage covered
            = photo.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        painter.drawImage(QPoint((pixels.width() - covered.width()) / 2,
                              (pixels.height() - covered.height()) / 2),
            covered);
    }
    // The first painter has ended with its block, as an image must not be replaced while it is
    // being painted on.
    picture = blurred(picture, sigma);
    QPainter painter(&picture);
    // Darkening comes before the sharp photo is drawn, so only the backdrop is dimmed.
    painter.fillRect(picture.rect(), QColor(0, 0, 0, kDarkenAlpha));
    const QImage contained = photo.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter.drawImage(QPoint((pixels.width() - contained.width()) / 2,
                          (pixels.height() - contained.height()) / 2),
        contained);
    painter.end();
    return picture;
}

// Nothing is loaded yet; the first request that gets through comes when the widget is shown with a
// size.
BlurredFillImage::BlurredFillImage(
    PhotoThumbnails &photos, QString imageUrl, QColor backgroundColor, QWidget *parent)
    : QWidget(parent)
    , photos_(photos)
    , imageUrl_(std::move(imageUrl))
    , backgroundColor_(std::move(backgroundColor))
    , spinner_(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("blurredFillImage"));
    spinner_->setStartValue(0.0);
    spinner_->setEndValue(360.0);
    spinner_->setDuration(1000);
    spinner_->setLoopCount(-1);
    connect(spinner_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

BlurredFillImage::~BlurredFillImage() = default;

void BlurredFillImage::setImageUrl(const QString &imageUrl)
{
    if (imageUrl == imageUrl_)
        return;
    imageUrl_ = imageUrl;
    request();
}

// The ring's animation repaints the widget at each step, so it runs only while loading and
// visible.
void BlurredFillImage::setShown(Shown shown)
{
    shown_ = shown;
    if (shown == Shown::loading && isVisible())
        spinner_->start();
    else
        spinner_->stop();
    update();
}

void BlurredFillImage::request()
{
    // A hidden or empty widget asks for nothing. showEvent() and resizeEvent() ask again once
    // there is a box to fill.
    if (!isVisible() || size().isEmpty())
        return;
    const qreal ratio = devicePixelRatioF();
    const QSize pixels(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    // The blur grows with the pixel ratio, 40 device pixels at a ratio of 2, so that it looks
    // equally soft on each screen.
    const QString key = pictureKey(imageUrl_, pixels, kBlurSigma * ratio, backgroundColor_);
    if (const QImage *kept = composedPictures().object(key)) {
        picture_ = QPixmap::fromImage(*kept);
        picture_.setDevicePixelRatio(ratio);
        pictureUrl_ = imageUrl_;
        setShown(Shown::photo);
        return;
    }
    if (imageUrl_.isEmpty() || imageUrl_ == failedUrl_) {
        setShown(Shown::error);
        return;
    }
    // Another box of the same photo stays up, scaled, until this one is ready.
    if (pictureUrl_ != imageUrl_) {
        picture_ = QPixmap();
        pictureUrl_.clear();
    }
    if (picture_.isNull())
        setShown(Shown::loading);
    // One render at a time: the one running asks again for the latest box when it ends.
    if (rendering_)
        return;
    // The task object is dropped on purpose: the coroutine runs on without it and reports back
    // through request().
    [[maybe_unused]] auto rendering = render(imageUrl_, pixels);
}

QCoro::Task<> BlurredFillImage::render(QString url, QSize pixels)
{
    rendering_ = true;
    // The widget may be destroyed during either wait. What the work needs is copied beforehand,
    // and no member is touched afterwards until this pointer has been checked.
    QPointer<BlurredFillImage> self(this);
    const PhotoThumbnails::FileLoader loader = photos_.fileLoader();
    const qreal sigma = kBlurSigma * devicePixelRatioF();
    const QColor background = backgroundColor_;
    QImage picture;
    try {
        // A missing loader takes the same way out as a failed load: a null picture.
        if (!loader)
            throw std::runtime_error("No photo loader");
        auto loading = loader(url); // named: GCC 12 mishandles temporaries of awaited expressions
        const QString file = co_await loading;
        auto composing = runOffThread<QImage>(
            [file, pixels, sigma, background] { return compose(file, pixels, sigma, background); });
        picture = co_await composing;
    } catch (const std::exception &) {
        picture = QImage();
    }
    if (!self)
        co_return;
    // This must be cleared before request() below, which would otherwise refuse to start the next
    // render.
    rendering_ = false;
    if (picture.isNull()) {
        failedUrl_ = url;
    } else {
        if (failedUrl_ == url)
            failedUrl_.clear();
        const qint64 kib = std::max<qint64>(1, picture.sizeInBytes() / 1024);
        composedPictures().insert(
            pictureKey(url, pixels, sigma, background), new QImage(picture), kib);
    }
    // Shows the result or the error. If the address or box changed meanwhile, this looks up the
    // new one and renders it when needed.
    request();
}

void BlurredFillImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), backgroundColor_);
    if (!picture_.isNull() && shown_ != Shown::error)
        painter.drawPixmap(QRectF(rect()), picture_, QRectF(QPointF(0, 0), picture_.size()));
    const QPointF centre = QRectF(rect()).center();
    if (shown_ == Shown::error) {
        constexpr qreal half = kErrorIconSize / 2.0;
        Icon::paint(painter,
            QRectF(centre.x() - half, centre.y() - half, kErrorIconSize, kErrorIconSize),
            Icons::error,
            Qt::white);
    } else if (shown_ == Shown::loading && picture_.isNull()) {
        painter.setPen(
            QPen(rolesOf(this).scheme.primary, kSpinnerWidth, Qt::SolidLine, Qt::RoundCap));
        const QRectF ring(centre.x() - kSpinnerRadius,
            centre.y() - kSpinnerRadius,
            2 * kSpinnerRadius,
            2 * kSpinnerRadius);
        // Arc angles are in sixteenths of a degree and grow counter-clockwise, so the minus sign
        // turns the ring clockwise: 90 degrees becomes -1440. The arc spans three quarters of the
        // circle.
        const int start = int(-spinner_->currentValue().toDouble() * 16);
        painter.drawArc(ring, start, 270 * 16);
    }
}

void BlurredFillImage::resizeEvent(QResizeEvent *event)
{
    request();
    QWidget::resizeEvent(event);
}

void BlurredFillImage::showEvent(QShowEvent *event)
{
    request();
    QWidget::showEvent(event);
}

} // namespace mosalo
