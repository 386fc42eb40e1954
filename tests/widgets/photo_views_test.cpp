#include "services/app_image_cache_manager.h"
#include "support/photo_stand_in.h"
#include "support/pixels.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/test_registry.h"
#include "widgets/blurred_fill_image.h"
#include "widgets/full_screen_image.h"
#include "widgets/navigator.h"
#include "widgets/photo_thumbnail.h"
#include "widgets/photo_thumbnails.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QRadialGradient>
#include <QTest>
#include <QThreadPool>
#include <QUuid>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>

using namespace mosalo;
using test::channelDistance;
using test::nearestPixel;

// fitsItsBox_data has a column of this type, which QTest can store only once the type is known to
// the meta-type system.
Q_DECLARE_METATYPE(mosalo::PhotoThumbnails::Fit)

namespace {

// One strong channel per colour keeps them apart under the tolerances used below, from 8 for plain
// pictures to 40 where edges are blended.
const QColor kRed(220, 30, 30);
const QColor kGreen(30, 200, 40);
const QColor kBlue(30, 40, 220);

QImage plain(QSize size, const QColor &color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Three bands along the width: a red quarter, a green half, a blue quarter.
QImage bands(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    const int quarter = size.width() / 4;
    painter.fillRect(0, 0, quarter, size.height(), kRed);
    // The green band takes what the division leaves over, so no column stays unpainted.
    painter.fillRect(quarter, 0, size.width() - 2 * quarter, size.height(), kGreen);
    painter.fillRect(size.width() - quarter, 0, quarter, size.height(), kBlue);
    return image;
}

// The top half red, the bottom half blue.
QImage halves(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, size.width(), size.height() / 2, kRed);
    // For an odd height the extra row goes to the blue half; 5 rows give 2 red and 3 blue.
    painter.fillRect(0, size.height() / 2, size.width(), size.height() - size.height() / 2, kBlue);
    return image;
}

// Something that looks like a photo of a canvas, for the screenshots.
QImage canvasPicture(QSize size, const QColor &from, const QColor &to)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0, from);
    sky.setColorAt(1, to);
    painter.fillRect(image.rect(), sky);
    for (int i = 0; i < 7; ++i) {
        // Seven glows down a diagonal, from 15 % across and 30 % down to 87 % across and 72 %
        // down. Nothing is random, so two runs draw the same picture.
        const QPointF centre(size.width() * (0.15 + 0.12 * i), size.height() * (0.3 + 0.07 * i));
        // The gradient fades to nothing at the radius with which the ellipse is drawn, so the
        // glows have no visible rim.
        QRadialGradient glow(centre, size.width() / 6.0);
        glow.setColorAt(0, QColor(255, 255, 255, 170));
        glow.setColorAt(1, QColor(255, 255, 255, 0));
        painter.setBrush(glow);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(centre, size.width() / 6.0, size.width() / 6.0);
    }
    return image;
}

QByteArray encoded(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // PNG keeps the colours exact, which the tight tolerances below rely on.
    QImageWriter writer(&buffer, "PNG");
    writer.write(image);
    return bytes;
}

QColor darkened(const QColor &color)
{
    // The factor has to match the darkening of the widget's fill. With it kRed (220, 30, 30)
    // becomes (154, 21, 21) and kBlue (30, 40, 220) becomes (21, 28, 154).
    return QColor::fromRgbF(color.redF() * 0.7, color.greenF() * 0.7, color.blueF() * 0.7);
}

// The photo stand-in, the program's photo cache over it and the decoded photos over that.
class PhotoViewsFixture final {
public:
    // `photoHost`: the photo host whose addresses have thumbnails (the stand-in's by default).
    explicit PhotoViewsFixture(const QString &photoHost = {})
    {
        // Built from the bottom up: the cache gets a raw pointer to the network, and the loader
        // below one to the cache.
        network_ = std::make_unique<QNetworkAccessManager>();
        AppImageCacheManager::Settings settings;
        settings.folder = standIn_.filePath(QStringLiteral("cache"));
        cache_ = std::make_unique<AppImageCacheManager>(network_.get(), settings);
        PhotoThumbnails::Settings thumbnailSettings;
        thumbnailSettings.photoHost = photoHost.isEmpty() ? standIn_.photoHost() : photoHost;
        AppImageCacheManager *cache = cache_.get();
        photos_ = std::make_unique<PhotoThumbnails>(
            [cache](QString url) { return cache->getSingleFile(std::move(url)); },
            thumbnailSettings);
    }
    ~PhotoViewsFixture()
    {
        photos_.reset();
        QThreadPool::globalInstance()->waitForDone();
        cache_.reset();
        network_.reset();
    }
    // The loader points at this object's own cache, so a fixture stays in one place and is
    // replaced as a whole through a unique_ptr.
    PhotoViewsFixture(const PhotoViewsFixture &) = delete;
    PhotoViewsFixture &operator=(const PhotoViewsFixture &) = delete;

    [[nodiscard]] bool isListening() const { return standIn_.isListening(); }
    // Usable on a const fixture and still gives mutable photos, because constness does not pass
    // through the unique_ptr.
    [[nodiscard]] PhotoThumbnails &photos() const { return *photos_; }
    [[nodiscard]] test::PhotoStandIn &standIn() { return standIn_; }

    // The address of a photo stored as `name`.jpg, with its thumbnail `name`_t.jpg when one
    // is given; a null picture stores nothing under that name.
    QString store(const QString &name, const QImage &photo, const QImage &thumbnail = {})
    {
        // Leaving the thumbnail out is a case of its own: the "_t" address then fails and the view
        // has to fall back to the photo.
        if (!thumbnail.isNull())
            standIn_.storePhoto(encoded(thumbnail), name + QStringLiteral("_t.jpg"));
        if (!photo.isNull())
            standIn_.storePhoto(encoded(photo), name + QStringLiteral(".jpg"));
        // The address is returned even if nothing was stored, which gives the tests a broken one.
        return addressOf(name);
    }
    [[nodiscard]] QString addressOf(const QString &name) const
    {
        return standIn_.photoHost() + QStringLiteral("/alice/") + name + QStringLiteral(".jpg");
    }

private:
    test::PhotoStandIn standIn_;
    std::unique_ptr<QNetworkAccessManager> network_;
    std::unique_ptr<AppImageCacheManager> cache_;
    std::unique_ptr<PhotoThumbnails> photos_;
};

QString uniqueName()
{
    // Used both as a file name and within an address, hence without the braces.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QLabel *namedLabel(const QString &name, const QString &text)
{
    // Created without a parent: the widget or layout that receives the label has to adopt it.
    auto *label = new QLabel(text);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    // The label paints its own background instead of letting what lies under it show through.
    label->setAutoFillBackground(true);
    return label;
}

// Counts the paints a widget receives.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // The event is passed on, so the widget paints as usual while being counted.
        return false;
    }
};

// True as soon as loading has ended, for a failure as well as a success, so callers check shown()
// afterwards. False means the wait ran out.
bool settled(const PhotoThumbnail &thumbnail)
{
    return QTest::qWaitFor([&] {
        return thumbnail.shown() == PhotoThumbnail::Shown::photo
            || thumbnail.shown() == PhotoThumbnail::Shown::error;
    });
}

bool settled(const BlurredFillImage &fill)
{
    return QTest::qWaitFor([&] { return fill.shown() != BlurredFillImage::Shown::loading; });
}

void sendWheel(QWidget *widget, QPointF at, int notches)
{
    // 120 is the angle of one wheel notch, and the notches arrive as a single event: 30 of them
    // make 3600. sendEvent() delivers it before returning, so the new scale can be read on the
    // next line.
    QWheelEvent wheel(at,
        widget->mapToGlobal(at),
        QPoint(),
        QPoint(0, 120 * notches),
        Qt::NoButton,
        Qt::NoModifier,
        Qt::NoScrollPhase,
        false);
    QCoreApplication::sendEvent(widget, &wheel);
}

} // namespace

// A photo shown small: the "_t" thumbnail first, the full photo in its place when the
// thumbnail fails, the caller's error view only when both fail; fit, corners, and repaints only
// for its own address.
class PhotoThumbnailTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // The window comes first because the views of a test become its children. cleanup() goes
        // the other way round.
        screen_ = std::make_unique<test::ScreenFixture>();
        photos_ = std::make_unique<PhotoViewsFixture>();
        QVERIFY(photos_->isListening());
    }
    void cleanup()
    {
        photos_.reset();
        screen_.reset();
    }

    void showsTheThumbnailThenThePhotoThenTheError_data()
    {
        QTest::addColumn<bool>("thumbnailStored");
        QTest::addColumn<bool>("photoStored");
        QTest::addColumn<bool>("otherHost");
        QTest::addColumn<QString>("expected");
        QTest::newRow("thumbnail there") << true << true << false << "thumbnail";
        QTest::newRow("thumbnail missing: the photo at the same size")
            << false << true << false << "photo";
        QTest::newRow("both missing: one error view") << false << false << false << "error";
        // Both files exist in this row, and the blue photo is expected although a red thumbnail
        // lies ready: on another host no "_t" address may be tried.
        QTest::newRow("another host: the photo directly") << true << true << true << "photo";
        QTest::newRow("another host failing: the error view") << true << false << true << "error";
    }

    void showsTheThumbnailThenThePhotoThenTheError()
    {
        QFETCH(bool, thumbnailStored);
        QFETCH(bool, photoStored);
        QFETCH(bool, otherHost);
        QFETCH(QString, expected);
        if (otherHost) // the stand-in's addresses are then not of the photo host
            photos_ = std::make_unique<PhotoViewsFixture>("https://photos.example/store");
        // The thumbnail is red, the full photo blue and twice as large.
        const QString url = photos_->store(uniqueName(),
            photoStored ? plain({ 160, 80 }, kBlue) : QImage(),
            thumbnailStored ? plain({ 80, 40 }, kRed) : QImage());

        // The box has the shape of both pictures, 80 x 40 and 160 x 80, so either one fills it to
        // the corners without cropping.
        PhotoThumbnail::Options options;
        options.width = 80;
        options.height = 40;
        options.placeholder = [](const QString &) {
            return namedLabel(QStringLiteral("placeholder"), QStringLiteral("…"));
        };
        options.errorView = [](const QString &) {
            return namedLabel(QStringLiteral("errorView"), QStringLiteral("!"));
        };
        // Built after the fixture may have been exchanged above, since it keeps using the photos
        // it is given. As a local it is destroyed before the window, its parent.
        PhotoThumbnail thumbnail(photos_->photos(), url, options, screen_->window());
        thumbnail.show();
        // The event loop has not run since show(), so even a fast load cannot have finished and
        // the placeholder must be there.
        QCOMPARE(thumbnail.shown(), PhotoThumbnail::Shown::loading);
        QVERIFY(thumbnail.overlay());
        QCOMPARE(thumbnail.overlay()->objectName(), QStringLiteral("placeholder"));

        QVERIFY(settled(thumbnail));
        // The placeholder must be removed, not just covered. The lookup by name would also find it
        // hidden.
        QCOMPARE(thumbnail.findChildren<QWidget *>("placeholder").size(), 0);
        const QList<QWidget *> errors = thumbnail.findChildren<QWidget *>("errorView");
        if (expected == "error") {
            QCOMPARE(thumbnail.shown(), PhotoThumbnail::Shown::error);
            // Two addresses failed in the row with both files missing, yet there is one error
            // view, and it fills the box.
            QCOMPARE(errors.size(), 1);
            QCOMPARE(errors.first()->geometry(), thumbnail.rect());
            return;
        }
        QCOMPARE(thumbnail.shown(), PhotoThumbnail::Shown::photo);
        QVERIFY(errors.isEmpty());
        QVERIFY(!thumbnail.overlay());
        // grab() renders the widget on the spot, so the pixels reflect its state now and not its
        // last paint on the screen.
        const QImage shown = thumbnail.grab().toImage();
        const QColor colour = expected == "thumbnail" ? kRed : kBlue;
        // The whole box, corners included, whichever picture it came from.
        for (const QPoint at : { QPoint(1, 1), QPoint(40, 20), QPoint(78, 38) })
            QVERIFY2(channelDistance(shown.pixelColor(at), colour) < 8,
                qPrintable(shown.pixelColor(at).name()));
    }

    void fitsItsBox_data()
    {
        // The picture is 400 x 200 and the box 60 x 60. Cover scales it to 120 x 60 and cuts
        // columns 30 to 90, which are exactly the green half, so both sides are green.
        QTest::addColumn<PhotoThumbnails::Fit>("fit");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<QColor>("leftMiddle");
        QTest::addColumn<QColor>("rightMiddle");
        QTest::addColumn<bool>("topFilled");
        QTest::addColumn<bool>("cornerFilled");
        // A wide picture (red, green, blue bands) in a square box.
        QTest::newRow("cover keeps the middle")
            << PhotoThumbnails::Fit::cover << 0.0 << kGreen << kGreen << true << true;
        // Scaled to 60 x 30 and placed in rows 15 to 45: row 30 runs from red to blue, while row 2
        // and the corner stay empty.
        QTest::newRow("contain shows it whole, bands above and below")
            << PhotoThumbnails::Fit::contain << 0.0 << kRed << kBlue << false << false;
        // Stretched to 60 x 60, with bands of 15, 30 and 15 columns reaching the top edge and the
        // corners.
        QTest::newRow("fill stretches it")
            << PhotoThumbnails::Fit::fill << 0.0 << kRed << kBlue << true << true;
        // The radius of 12 cuts away the corner but leaves the middle of the top edge, which is
        // why these two are checked apart.
        QTest::newRow("rounded corners clip the photo")
            << PhotoThumbnails::Fit::cover << 12.0 << kGreen << kGreen << true << false;
    }

    void fitsItsBox()
    {
        QFETCH(PhotoThumbnails::Fit, fit);
        QFETCH(qreal, radius);
        QFETCH(QColor, leftMiddle);
        QFETCH(QColor, rightMiddle);
        QFETCH(bool, topFilled);
        QFETCH(bool, cornerFilled);
        // Stored without a thumbnail, so the picture shown is the photo itself.
        const QString url = photos_->store(uniqueName(), bands({ 400, 200 }));
        PhotoThumbnail::Options options;
        options.width = 60;
        options.height = 60;
        options.fit = fit;
        options.cornerRadius = radius;
        PhotoThumbnail thumbnail(photos_->photos(), url, options, screen_->window());
        thumbnail.show();
        QVERIFY(settled(thumbnail));
        QCOMPARE(thumbnail.shown(), PhotoThumbnail::Shown::photo);

        const QImage shown = thumbnail.grab().toImage();
        QVERIFY(channelDistance(shown.pixelColor(1, 30), leftMiddle) < 40);
        QVERIFY(channelDistance(shown.pixelColor(58, 30), rightMiddle) < 40);
        // Column 30 lies in the green band under each of the three fits, so this asks whether the
        // photo reaches the top at all.
        const bool top = channelDistance(shown.pixelColor(30, 2), kGreen) < 40;
        QCOMPARE(top, topFilled);
        // The corner belongs to the same band as the left middle. The nearest pixel of a 2 x 2
        // patch is taken, so one matching pixel is enough to call the corner filled.
        const bool corner = nearestPixel(shown, QRect(0, 0, 2, 2), leftMiddle) < 40;
        QCOMPARE(corner, cornerFilled);
    }

    void repaintsOnlyForItsOwnAddress()
    {
        const QString first = photos_->store(uniqueName(), plain({ 40, 40 }, kRed));
        const QString second = photos_->store(uniqueName(), plain({ 40, 40 }, kBlue));
        PhotoThumbnail::Options options;
        options.width = 40;
        options.height = 40;
        QWidget row(screen_->window());
        // Adding the thumbnails to this layout makes the row their parent, and being a local it
        // removes them before the fixture goes.
        auto *layout = new QHBoxLayout(&row);
        auto *a = new PhotoThumbnail(photos_->photos(), first, options);
        auto *b = new PhotoThumbnail(photos_->photos(), second, options);
        layout->addWidget(a);
        layout->addWidget(b);
        row.show();
        QVERIFY(settled(*a));
        QVERIFY(settled(*b));
        // Paints still pending from the loading are delivered now, before the counters exist;
        // otherwise they would be counted for b.
        QCoreApplication::processEvents();

        PaintCounter paintsOfA(a);
        PaintCounter paintsOfB(b);
        // The signal is sent by hand, so no load or decoding is involved and what follows is the
        // views' own answer to it.
        Q_EMIT photos_->photos().changed(first);
        QTRY_VERIFY(paintsOfA.paints > 0);
        // A count of 0 proves nothing until a late paint has had time to arrive.
        QTest::qWait(20);
        QCOMPARE(paintsOfB.paints, 0);
    }

    void viewsLoadingOnePhotoTogetherAllShowIt()
    {
        // Three views ask for one photo while its one download runs: each gets the file.
        const QString url = photos_->store(uniqueName(), plain({ 60, 60 }, kGreen));
        QWidget row(screen_->window());
        auto *layout = new QHBoxLayout(&row);
        QList<PhotoThumbnail *> thumbnails;
        // The fits differ so that the views need different pictures made from the one file.
        for (const PhotoThumbnails::Fit fit : { PhotoThumbnails::Fit::cover,
                 PhotoThumbnails::Fit::contain,
                 PhotoThumbnails::Fit::fill }) {
            PhotoThumbnail::Options options;
            options.width = 40;
            options.height = 40;
            options.fit = fit;
            thumbnails.append(new PhotoThumbnail(photos_->photos(), url, options));
            layout->addWidget(thumbnails.last());
        }
        // No event is processed between creating the views and this point, so none of them gets a
        // head start on the others.
        row.show();
        for (PhotoThumbnail *thumbnail : thumbnails) {
            QVERIFY(settled(*thumbnail));
            QCOMPARE(thumbnail->shown(), PhotoThumbnail::Shown::photo);
        }
    }

    void anotherAddressReplacesTheErrorView()
    {
        const QString good = photos_->store(uniqueName(), plain({ 40, 40 }, kGreen));
        PhotoThumbnail::Options options;
        options.width = 40;
        options.height = 40;
        options.errorView = [](const QString &) {
            return namedLabel(QStringLiteral("errorView"), QStringLiteral("!"));
        };
        // The name is new and nothing was stored under it, so both its thumbnail and its photo
        // fail.
        PhotoThumbnail thumbnail(
            photos_->photos(), photos_->addressOf(uniqueName()), options, screen_->window());
        thumbnail.show();
        QVERIFY(settled(thumbnail));
        QCOMPARE(thumbnail.shown(), PhotoThumbnail::Shown::error);

        thumbnail.setImageUrl(good);
        // settled() accepts the error state too. This therefore passes only if setImageUrl() has
        // left that state by the time it returns.
        QVERIFY(settled(thumbnail));
        QCOMPARE(thumbnail.shown(), PhotoThumbnail::Shown::photo);
        QVERIFY(thumbnail.findChildren<QWidget *>("errorView").isEmpty());
        QVERIFY(channelDistance(thumbnail.grab().toImage().pixelColor(20, 20), kGreen) < 8);
    }

private:
    std::unique_ptr<test::ScreenFixture> screen_;
    std::unique_ptr<PhotoViewsFixture> photos_;
};

// A cover of any proportions filling a wide header: the photo whole and sharp in the middle,
// its blurred, darkened enlargement beside it; the background and a white error icon when it
// cannot be loaded.
class BlurredFillImageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        screen_ = std::make_unique<test::ScreenFixture>();
        photos_ = std::make_unique<PhotoViewsFixture>();
        QVERIFY(photos_->isListening());
    }
    void cleanup()
    {
        // The views are locals of the tests and already gone here, so the photos can be dropped
        // before the window.
        photos_.reset();
        screen_.reset();
    }

    void showsThePhotoWholeOverItsBlurredFill()
    {
        // A portrait photo, red above blue, in a wide box: contained in the middle 50 x 100.
        const QString url = photos_->store(uniqueName(), halves({ 100, 200 }));
        BlurredFillImage fill(photos_->photos(), url, Qt::lightGray, screen_->window());
        // The 100 x 200 photo is contained at half size, columns 125 to 175. The fill covers the
        // box at three times its size, 300 x 600, of which rows 250 to 350 are visible. The border
        // between red and blue lies at row 50 in both.
        fill.setFixedSize(300, 100);
        fill.show();
        QCOMPARE(fill.shown(), BlurredFillImage::Shown::loading);
        QVERIFY(settled(fill));
        QCOMPARE(fill.shown(), BlurredFillImage::Shown::photo);

        const QImage shown = fill.grab().toImage();
        // The photo itself, sharp up to its halves' border.
        QVERIFY(channelDistance(shown.pixelColor(150, 25), kRed) < 10);
        // Rows 47 and 53 are 3 pixels from the border. A blurred photo would mix the colours
        // there.
        QVERIFY(channelDistance(shown.pixelColor(150, 47), kRed) < 10);
        QVERIFY(channelDistance(shown.pixelColor(150, 53), kBlue) < 10);
        QVERIFY(channelDistance(shown.pixelColor(150, 75), kBlue) < 10);
        // Beside it the covering copy, darkened: red far above the border, blue far below...
        QVERIFY2(channelDistance(shown.pixelColor(20, 3), darkened(kRed)) < 25,
            qPrintable(shown.pixelColor(20, 3).name()));
        // Columns 20 and 280 lie well outside the photo, and rows 3 and 97 are 47 pixels from the
        // border, far enough for the blur to leave the colour nearly whole.
        QVERIFY2(channelDistance(shown.pixelColor(280, 97), darkened(kBlue)) < 25,
            qPrintable(shown.pixelColor(280, 97).name()));
        // ...and blurred: at the border the two mix.
        const QColor border = shown.pixelColor(20, 50);
        QVERIFY2(channelDistance(border, darkened(kRed)) > 40
                && channelDistance(border, darkened(kBlue)) > 40,
            qPrintable(border.name()));
        // The darkened red has 21 of blue and the darkened blue 21 of red, so more than 50 of both
        // needs a share of each half.
        QVERIFY(border.red() > 50 && border.blue() > 50);
    }

    void keepsThePictureOfAnAddressAndSize()
    {
        const QString url = photos_->store(uniqueName(), halves({ 100, 200 }));
        // On the heap so that it can be destroyed halfway through. The address is new, so this
        // first header really has to load.
        auto first = std::make_unique<BlurredFillImage>(
            photos_->photos(), url, Qt::lightGray, screen_->window());
        first->setFixedSize(240, 90);
        first->show();
        QVERIFY(settled(*first));
        // With the first widget gone, its finished picture must be held somewhere that outlives it
        // for the second to find it.
        first.reset();

        // Another header of the same photo and size shows it at once, without loading.
        BlurredFillImage second(photos_->photos(), url, Qt::lightGray, screen_->window());
        second.setFixedSize(240, 90);
        second.show();
        // Checked before the event loop runs again: nothing could have been loaded or blurred
        // since show().
        QCOMPARE(second.shown(), BlurredFillImage::Shown::photo);
    }

    void showsTheErrorIconOnABrokenAddress()
    {
        const QColor background(90, 120, 160);
        BlurredFillImage fill(
            photos_->photos(), photos_->addressOf(uniqueName()), background, screen_->window());
        fill.setFixedSize(300, 120);
        fill.show();
        QVERIFY(settled(fill));
        QCOMPARE(fill.shown(), BlurredFillImage::Shown::error);

        const QImage shown = fill.grab().toImage();
        // Opposite corners, without tolerance: the plain background has to reach the edges with
        // neither a blur nor a shade on it.
        QCOMPARE(channelDistance(shown.pixelColor(5, 5), background), 0);
        QCOMPARE(channelDistance(shown.pixelColor(295, 115), background), 0);
        // A white icon of 48 in the middle, nothing of it outside.
        QVERIFY(nearestPixel(shown, QRect(126, 36, 48, 48), Qt::white) < 20);
        QVERIFY(nearestPixel(shown, QRect(0, 0, 120, 120), Qt::white) > 100);
    }

private:
    std::unique_ptr<test::ScreenFixture> screen_;
    std::unique_ptr<PhotoViewsFixture> photos_;
};

// The full-screen photo over the window: closed by Escape, by its close control and by a drag
// let go far enough; zoomed within its bounds; a broken address shows the failure.
class FullScreenImageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        screen_ = std::make_unique<test::ScreenFixture>();
        photos_ = std::make_unique<PhotoViewsFixture>();
        QVERIFY(photos_->isListening());
    }
    void cleanup()
    {
        // The page belongs to the navigator and shows pictures from photos_, so it is taken off
        // first, also when a test stopped early with the page open. The turn of the event loop
        // lets the closing run before the photos go.
        screen_->navigator().popUntilFirst();
        QCoreApplication::processEvents();
        photos_.reset();
        screen_.reset();
    }

    void closes_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape") << "escape";
        QTest::newRow("the close control") << "close";
        QTest::newRow("a long drag down") << "drag down";
        QTest::newRow("a long drag up") << "drag up";
    }

    void closes()
    {
        QFETCH(QString, how);
        // open() gives null if no page came up, hence the check before the first use.
        FullScreenImage *page = open(photos_->store(uniqueName(), bands({ 400, 200 })));
        QVERIFY(page);
        QCOMPARE(screen_->navigator().routeNames().last(), QStringLiteral("Full Screen Image"));
        QCOMPARE(page->geometry(), screen_->window()->rect());
        // The page is up before its photo is, and closing is tried with the photo in place.
        QVERIFY(QTest::qWaitFor([&] { return page->photoView()->hasPhoto(); }));

        if (how == "escape") {
            // Sent to whichever widget has the focus, so this also checks that the page took the
            // keyboard when it opened.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else if (how == "close") {
            auto *close = page->findChild<QAbstractButton *>("fullScreenImageClose");
            QVERIFY(close && close->isVisible());
            QCOMPARE(close->toolTip(), QStringLiteral("Close"));
            QTest::mouseClick(close, Qt::LeftButton);
        } else {
            // 300 pixels of pointer count as 210 of a 760 high page: past a fifth.
            drag(page->photoView(), how == "drag up" ? -300 : 300);
        }
        // Awaited rather than compared at once, because the page may take a moment to leave.
        QTRY_COMPARE(screen_->navigator().overlayCount(), 0);
        // The task returned on opening finishes when the page has closed, which is how a caller
        // learns of it.
        QTRY_VERIFY(shown_.isReady());
    }

    void aShortDragSpringsBack()
    {
        FullScreenImage *page = open(photos_->store(uniqueName(), bands({ 400, 200 })));
        QVERIFY(QTest::qWaitFor([&] { return page->photoView()->hasPhoto(); }));
        QWidget *view = page->photoView();
        const QPoint from = view->rect().center();
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        // By the same measure as in closes(), 150 pixels of pointer count as 105 of 760, about
        // 0.14: past the 0.1 checked below and short of the fifth that closes the page.
        QTest::mouseMove(view, from + QPoint(40, 150));
        QVERIFY(page->dragProgress() > 0.1);
        QVERIFY(view->geometry().height() < page->height()); // shrunk while dragged
        // Let go at the place of the last move, so the release adds no distance of its own.
        QTest::mouseRelease(view, Qt::LeftButton, {}, from + QPoint(40, 150));
        QTRY_COMPARE(page->dragProgress(), 0.0);
        // Once the progress is back at 0 the view has to fill the page again exactly, with no
        // offset or shrinking left.
        QCOMPARE(view->geometry(), page->rect());
        QCOMPARE(screen_->navigator().overlayCount(), 1);
    }

    void zoomStaysWithinItsBounds()
    {
        FullScreenImage *page = open(photos_->store(uniqueName(), bands({ 400, 200 })));
        ZoomablePhotoView *view = page->photoView();
        QVERIFY(QTest::qWaitFor([&] { return view->hasPhoto(); }));
        // A 400 x 200 photo on a 1100 x 760 page: contained at 2.75, covered at 3.8.
        QCOMPARE(view->initialScale(), 2.75);
        QCOMPARE(view->scale(), 2.75);
        QCOMPARE(view->minimumScale(), 0.8 * 2.75);
        QCOMPARE(view->maximumScale(), 1.1 * 3.8);
        QVERIFY(!view->isZoomed());

        // Far more notches than the range needs, so that the scale runs into the bound and has to
        // stop on it exactly.
        sendWheel(view, view->rect().center(), 30);
        QCOMPARE(view->scale(), view->maximumScale());
        QVERIFY(view->isZoomed());
        // Twice as many back, enough to cross the whole range from the upper bound to the lower.
        sendWheel(view, view->rect().center(), -60);
        QCOMPARE(view->scale(), view->minimumScale());
        // Smaller than the first scale counts as zoomed too: isZoomed() means away from that
        // scale, not enlarged.
        QVERIFY(view->isZoomed());

        // A double click goes back to the first scale, the next one to covered.
        QTest::mouseDClick(view, Qt::LeftButton, {}, view->rect().center());
        QCOMPARE(view->scale(), view->initialScale());
        QVERIFY(!view->isZoomed());
        QTest::mouseDClick(view, Qt::LeftButton, {}, view->rect().center());
        QCOMPARE(view->scale(), 3.8);
        QVERIFY(view->isZoomed());

        // Zoomed, a drag moves the photo and the page stays.
        drag(view, 400);
        // The same 400 pixels that close the page further down must leave it alone here, so it is
        // the zoom that decides who gets the drag.
        QCOMPARE(page->dragProgress(), 0.0);
        QCOMPARE(screen_->navigator().overlayCount(), 1);

        // Back at the first scale a drag takes the page away again.
        QTest::mouseDClick(view, Qt::LeftButton, {}, view->rect().center());
        QVERIFY(!view->isZoomed());
        drag(view, 400);
        QTRY_COMPARE(screen_->navigator().overlayCount(), 0);
    }

    // The white title and controls lie on a dark shade that ends below the bar, so that they
    // read on a white photo; the rest of the photo is shown as it is.
    void theBarIsShadedOnALightPhoto()
    {
        // The photo has the size of the page, 1100 x 760, so white lies under each point measured
        // below and a darker value can come only from the shade.
        FullScreenImage *page = open(photos_->store(uniqueName(), plain({ 1100, 760 }, Qt::white)));
        QVERIFY(QTest::qWaitFor([&] { return page->photoView()->hasPhoto(); }));
        const QImage shown = page->grab().toImage();
        // Near the right edge, so that the column stays clear of a title on the left.
        const int right = page->width() - 10;
        QVERIFY2(shown.pixelColor(right, 10).lightness() < 120,
            qPrintable(shown.pixelColor(right, 10).name()));
        // Behind the title's line and at the bar's bottom, white text still stands out.
        QVERIFY(shown.pixelColor(right, 28).lightness() < 140);
        // The limits rise from 120 at row 10 over 140 at row 28 to 160 here, leaving the shade
        // room to fade downwards. At row 200 there must be none left, hence the exact white.
        QVERIFY(shown.pixelColor(right, 54).lightness() < 160);
        QCOMPARE(shown.pixelColor(right, 200), QColor(Qt::white));
        // Pointers still reach the photo through the shade.
        auto *title = page->findChild<QWidget *>(QStringLiteral("fullScreenImageTitle"));
        QVERIFY(title && title->isVisible());
        // Row 80 is below the bar but may still be under the shade. The hit may be the view or a
        // child of it, but not the shade itself.
        QWidget *hit = page->childAt(QPoint(right, 80));
        QVERIFY(hit == page->photoView() || page->photoView()->isAncestorOf(hit));
    }

    void aBrokenAddressShowsTheFailure()
    {
        FullScreenImage *page = open(photos_->addressOf(uniqueName()));
        ZoomablePhotoView *view = page->photoView();
        // Failure is a state of its own, so the wait does not have to guess from a missing photo
        // that loading has ended.
        QVERIFY(QTest::qWaitFor([&] { return view->hasFailed(); }));
        QVERIFY(!view->hasPhoto());
        const QImage shown = page->grab().toImage();
        const QRect middle(page->width() / 2 - 24, page->height() / 2 - 24, 48, 48);
        // Some pixel in the middle 48 x 48 has to be light grey, that of the failure icon, while
        // the page around it stays pure black.
        QVERIFY(nearestPixel(shown, middle, QColor(200, 200, 200)) < 40);
        QCOMPARE(channelDistance(shown.pixelColor(10, page->height() - 10), Qt::black), 0);
        // Still closed by its control.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE(screen_->navigator().overlayCount(), 0);
    }

private:
    FullScreenImage *open(const QString &url)
    {
        // The task is kept in shown_ so that closes() can see it finish. The page is on the
        // navigator when the call returns, so the top route can be read without waiting.
        shown_ = showFullScreenImage(
            screen_->window(), photos_->photos(), url, QStringLiteral("Sunset over the bay"));
        Route *route = screen_->navigator().topRoute();
        // Null when there is no route or when its content is another kind of page.
        return route ? qobject_cast<FullScreenImage *>(route->content()) : nullptr;
    }

    static void drag(QWidget *widget, int down)
    {
        const QPoint from = widget->rect().center();
        QTest::mousePress(widget, Qt::LeftButton, {}, from);
        // Moves in four steps, as a hand would: 300 gives 75, 150, 225 and 300, and a negative
        // value goes up in the same way. The release is at the last position.
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(widget, from + QPoint(0, down * step / 4));
        QTest::mouseRelease(widget, Qt::LeftButton, {}, from + QPoint(0, down));
    }

    std::unique_ptr<test::ScreenFixture> screen_;
    std::unique_ptr<PhotoViewsFixture> photos_;
    QCoro::Task<> shown_;
};

// The three classes are registered one by one and run independently, each with an init() and
// cleanup() of its own.
MOSALO_TEST(PhotoThumbnailTest)
MOSALO_TEST(BlurredFillImageTest)
MOSALO_TEST(FullScreenImageTest)

namespace {

// The smallest window the program allows and a common one.
const QList<QSize> kSceneWindows { QSize(1024, 640), QSize(1200, 800) };

} // namespace

MOSALO_SCREENSHOT_SCENE(PhotoViews, [](test::ScreenshotScene &scene) {
    // Declared before the panel and thus destroyed after it, so the views never outlive their
    // photos.
    PhotoViewsFixture fixture;
    // Photo and thumbnail have the same 8:5 shape and colours, so the scene looks alike whichever
    // of them is shown.
    const QString wide = fixture.store(uniqueName(),
        canvasPicture({ 800, 500 }, QColor(40, 90, 160), QColor(230, 120, 90)),
        canvasPicture({ 200, 125 }, QColor(40, 90, 160), QColor(230, 120, 90)));
    // Stored without a thumbnail, which brings the fallback to the full photo into the picture.
    const QString portrait = fixture.store(
        uniqueName(), canvasPicture({ 400, 640 }, QColor(120, 60, 150), QColor(250, 200, 90)));
    const QString broken = fixture.addressOf(uniqueName());
    const ThemeData &roles = AppTheme::of().rolesFor(scene.screen().window());

    QWidget panel(scene.screen().window());
    panel.setAutoFillBackground(true);
    auto *column = new QVBoxLayout(&panel);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    QList<PhotoThumbnail *> thumbnails;
    auto thumbnail = [&](const QString &url, PhotoThumbnails::Fit fit, qreal radius) {
        PhotoThumbnail::Options options;
        options.width = 120;
        options.height = 120;
        options.fit = fit;
        options.cornerRadius = radius;
        // Called while the scene waits below, when the broken address fails; the theme it refers
        // to stays in scope until the scene ends.
        options.errorView = [&roles](const QString &) {
            auto *label = namedLabel(QStringLiteral("errorView"), QStringLiteral("?"));
            label->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:12px;")
                                     .arg(roles.scheme.surfaceContainerHighest.name(),
                                         roles.scheme.onSurfaceVariant.name()));
            return label;
        };
        // Without a parent for now. The panel adopts the thumbnails when the row is added to its
        // column.
        thumbnails.append(new PhotoThumbnail(fixture.photos(), url, options));
        row->addWidget(thumbnails.last());
    };
    thumbnail(wide, PhotoThumbnails::Fit::cover, 12);
    thumbnail(portrait, PhotoThumbnails::Fit::cover, 0);
    thumbnail(portrait, PhotoThumbnails::Fit::contain, 12);
    thumbnail(broken, PhotoThumbnails::Fit::cover, 12);
    row->addStretch();
    column->addLayout(row);
    auto *header
        = new BlurredFillImage(fixture.photos(), portrait, roles.scheme.surfaceContainerHighest);
    header->setFixedHeight(230);
    column->addWidget(header);
    auto *failed
        = new BlurredFillImage(fixture.photos(), broken, roles.scheme.surfaceContainerHighest);
    failed->setFixedHeight(120);
    column->addWidget(failed);
    panel.resize(720, 600);
    panel.show();
    // An error counts as finished, since the broken address is in the scene on purpose. Waiting
    // for photos alone would run into the timeout.
    const bool loaded = QTest::qWaitFor([&] {
        for (const PhotoThumbnail *shown : thumbnails)
            if (shown->shown() == PhotoThumbnail::Shown::loading)
                return false;
        return header->shown() != BlurredFillImage::Shown::loading
            && failed->shown() != BlurredFillImage::Shown::loading;
    });
    // A warning and not a stop: the screenshot is still saved and shows what was missing.
    if (!loaded)
        qWarning("The photo views did not finish loading");
    scene.save(&panel, QStringLiteral("photo_views"));
    // The next pictures are of the whole window, in which the panel would otherwise still be
    // visible.
    panel.hide();

    // Held in a local so that the task lives as long as the page is needed; the page itself is
    // fetched from the navigator, as in open().
    QCoro::Task<> shown = showFullScreenImage(
        scene.screen().window(), fixture.photos(), wide, QStringLiteral("Sunset over the bay"));
    Route *route = scene.screen().navigator().topRoute();
    auto *page = route ? qobject_cast<FullScreenImage *>(route->content()) : nullptr;
    if (page) {
        if (!QTest::qWaitFor([&] { return page->photoView()->hasPhoto(); }))
            qWarning("The full-screen photo did not load");
        scene.save(scene.screen().window(), QStringLiteral("full_screen_image"));
    }
    // Takes the page away before the next one is opened, so that topRoute() below cannot find this
    // one.
    scene.screen().navigator().popUntilFirst();
    QCoreApplication::processEvents();

    // A light photo: the title and the close control on their shade.
    const QString light = fixture.store(
        uniqueName(), canvasPicture({ 900, 700 }, QColor(250, 248, 240), QColor(235, 225, 205)));
    for (const QSize window : kSceneWindows) {
        // Resized before opening, so that the page is laid out for its final size from the start.
        scene.screen().window()->resize(window);
        QCoro::Task<> showing = showFullScreenImage(scene.screen().window(),
            fixture.photos(),
            light,
            QStringLiteral("Nearly done: the sky and the lighthouse"));
        Route *top = scene.screen().navigator().topRoute();
        auto *lightPage = top ? qobject_cast<FullScreenImage *>(top->content()) : nullptr;
        if (lightPage) {
            if (!QTest::qWaitFor([&] { return lightPage->photoView()->hasPhoto(); }))
                qWarning("The light photo did not load");
            // The width alone tells the files apart, 1024 and 1200. Two windows of equal width
            // would overwrite each other's picture.
            scene.save(scene.screen().window(),
                QStringLiteral("full_screen_image_light_%1").arg(window.width()));
        }
        // Closed within the pass: the next size starts from an empty navigator, and after the last
        // pass no page is left when the fixture is destroyed.
        scene.screen().navigator().popUntilFirst();
        QCoreApplication::processEvents();
    }
})

#include "photo_views_test.moc"
