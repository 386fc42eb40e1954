#include "services/app_image_cache_manager.h"
#include "support/photo_stand_in.h"
#include "support/pixels.h"
#include "support/test_registry.h"
#include "utils/clock.h"
#include "utils/locator.h"
#include "widgets/photo_thumbnails.h"

#include <QBuffer>
#include <QCoro/QCoroTimer>
#include <QImageWriter>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>
#include <QtMath>

#include <memory>
#include <stdexcept>

using namespace mosalo;
using namespace std::chrono_literals;
using test::channelDistance;
using Status = PhotoThumbnails::Status;

// Lets a Status travel through the QVariant-like storage of QTest data columns; without it
// addColumn<Status> and QFETCH(Status, ...) would not compile. The macro has to stand at global
// scope.
Q_DECLARE_METATYPE(mosalo::PhotoThumbnails::Status)

namespace {
// Two of these colours differ by at least 160 in two channels, so a tolerance of 40 absorbs
// scaling and JPEG loss without taking one for the other.
const QColor kRed(220, 30, 30);
const QColor kGreen(30, 200, 40);
const QColor kBlue(30, 40, 220);

// A picture in three bands along its width: a red quarter, a green half, a blue quarter.
QImage bands(QSize size, Qt::Orientation along = Qt::Horizontal)
{
    // A new QImage holds undefined pixels. That is harmless here because the three bands together
    // cover the whole length and the full other dimension.
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    const bool wide = along == Qt::Horizontal;
    const int length = wide ? size.width() : size.height();
    // Integer division: what is left over goes to the green band, since the blue one starts at
    // length - quarter. A length of 42 gives 10 red, 22 green and 10 blue.
    const int quarter = length / 4;
    auto band = [&](int from, int to, const QColor &color) {
        painter.fillRect(wide ? QRect(from, 0, to - from, size.height())
                              : QRect(0, from, size.width(), to - from),
            color);
    };
    band(0, quarter, kRed);
    band(quarter, length - quarter, kGreen);
    band(length - quarter, length, kBlue);
    return image;
}

QImage plain(QSize size, const QColor &color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

QByteArray encoded(const QImage &image, const char *format = "PNG")
{
    QByteArray bytes;
    // The buffer writes straight into `bytes`, so the array holds the finished file when write()
    // returns.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(image);
    return bytes;
}

// A JPEG whose Exif block says "turn a quarter clockwise to show" (orientation 6), as cameras
// write portrait photos; Qt's own writer turns the pixels instead of writing the tag.
QByteArray turnedJpeg(const QImage &image)
{
    const QByteArray jpeg = encoded(image, "JPEG");
    // The lengths are passed to QByteArray explicitly here and below because the pieces contain
    // zero bytes, at which a plain C string would end.
    QByteArray exif("\xFF\xE1", 2);
    const QByteArray body = QByteArray("Exif\0\0", 6) + QByteArray("MM\0\x2A\0\0\0\x08", 8)
        + QByteArray("\0\x01", 2) // one entry
        + QByteArray("\x01\x12\0\x03\0\0\0\x01\0\x06\0\0", 12) // orientation, 6
        + QByteArray("\0\0\0\0", 4); // no further directory
    // The segment's length field counts its own two bytes but not the two marker bytes before it.
    // The body is 6 + 8 + 2 + 12 + 4 = 32 bytes, so 34 is written, high byte first. The finished
    // segment goes in right after the JPEG's two-byte start marker.
    const int length = body.size() + 2;
    exif.append(char(length >> 8)).append(char(length & 0xFF)).append(body);
    return jpeg.left(2) + exif + jpeg.mid(2);
}

QColor colorAt(const QPixmap &pixmap, QPoint at)
{
    // `at` is in device pixels, whatever the pixmap's ratio: a 60 x 60 box at ratio 2 is addressed
    // up to 119.
    return pixmap.toImage().pixelColor(at);
}
} // namespace

// Covers as views ask for them: scaled and cropped off the UI thread, the thumbnail first and
// the full photo when it fails, held within a byte budget, failures not fetched on every paint.
class PhotoThumbnailsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        standIn_ = std::make_unique<test::PhotoStandIn>();
        QVERIFY(standIn_->isListening());
        network_ = std::make_unique<QNetworkAccessManager>();
        AppImageCacheManager::Settings settings;
        settings.folder = standIn_->filePath("cache");
        cache_ = std::make_unique<AppImageCacheManager>(network_.get(), settings);
        // The clock is kept here as well as installed for the program, so that a test can move it
        // forward by minutes without waiting.
        clock_ = std::make_shared<ManualClock>(QDateTime::currentDateTime());
        setAppClock(clock_);
        loads_.clear();
        answered_ = 0;
        localFiles_.clear();
    }

    void cleanup()
    {
        // The loader made by makeThumbnails() holds a raw pointer to the cache, so the thumbnails
        // go before it. The count awaited next concerns the fake loader; over the real cache both
        // numbers stay 0 and the comparison passes at once.
        thumbnails_.reset();
        // Loads a test started but did not wait for end here, not in the next test.
        QTRY_COMPARE(answered_, int(loads_.size()));
        cache_.reset();
        // The global pool is shared by the whole process, so work still queued there would
        // otherwise run on into the next test.
        QThreadPool::globalInstance()->waitForDone();
        network_.reset();
        standIn_.reset();
        setAppClock(nullptr);
    }

    void coversTheBoxAroundTheCentre_data()
    {
        // The crops can be followed by hand. A square box on 400 x 200 takes the middle 200 x 200,
        // columns 100 to 300, which is exactly the green half; the tall picture gives the same
        // along its height.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<qreal>("ratio");
        // The opposite corners tell a crop from a whole picture: green and green for the middle,
        // red and blue for all of it. In the turned row the picture is shown as 200 x 400 and the
        // 100 x 50 box takes rows 150 to 250, green throughout. Had the orientation been ignored,
        // 400 x 200 would match the box's shape and the corners would be red and blue.
        QTest::addColumn<QColor>("topLeft");
        QTest::addColumn<QColor>("bottomRight");
        // A square box on a wide picture keeps its middle; on a tall one the same.
        QTest::newRow("wide picture, square box")
            << encoded(bands({ 400, 200 })) << QSize(50, 50) << 1.0 << kGreen << kGreen;
        QTest::newRow("tall picture, square box, ratio 2")
            << encoded(bands({ 200, 400 }, Qt::Vertical)) << QSize(60, 60) << 2.0 << kGreen
            << kGreen;
        // A box of the picture's own shape shows all of it, upscaled when smaller.
        QTest::newRow("same shape, smaller")
            << encoded(bands({ 400, 200 })) << QSize(80, 40) << 1.5 << kRed << kBlue;
        QTest::newRow("same shape, larger")
            << encoded(bands({ 40, 20 })) << QSize(160, 80) << 1.0 << kRed << kBlue;
        // Stored wide with the instruction to turn it: shown tall, so a wide box takes its middle.
        QTest::newRow("turned by its orientation")
            << turnedJpeg(bands({ 400, 200 })) << QSize(100, 50) << 1.0 << kGreen << kGreen;
    }

    void coversTheBoxAroundTheCentre()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, box);
        QFETCH(qreal, ratio);
        QFETCH(QColor, topLeft);
        QFETCH(QColor, bottomRight);
        const QString url = standIn_->storePhoto(bytes);
        makeThumbnails();
        const PhotoThumbnails::Image image = loaded(url, box, ratio);

        QCOMPARE(image.status, Status::ready);
        // The pixmap is sized in device pixels, rounded up so that it covers the box: 80 x 40 at
        // ratio 1.5 becomes 120 x 60. QCOMPARE leaves the function on a mismatch, so the pixels
        // below are read from a pixmap of known size.
        QCOMPARE(
            image.pixmap.size(), QSize(qCeil(box.width() * ratio), qCeil(box.height() * ratio)));
        QCOMPARE(image.pixmap.devicePixelRatio(), ratio);
        QCOMPARE(image.pixmap.deviceIndependentSize().toSize(), box);
        // One pixel in from the far edge, as { 1, 1 } is from the near one, because scaling may
        // blend the outermost pixels. For a width of 50 this is column 48 of 0 to 49.
        const QPoint last(image.pixmap.width() - 2, image.pixmap.height() - 2);
        QVERIFY2(channelDistance(colorAt(image.pixmap, { 1, 1 }), topLeft) < 40,
            qPrintable(colorAt(image.pixmap, { 1, 1 }).name()));
        QVERIFY2(channelDistance(colorAt(image.pixmap, last), bottomRight) < 40,
            qPrintable(colorAt(image.pixmap, last).name()));
    }

    void fallsBackToTheFullPhoto_data()
    {
        QTest::addColumn<QString>("thumbnail");
        QTest::addColumn<QString>("photo");
        QTest::addColumn<QString>("shown");
        QTest::newRow("thumbnail there") << "picture"
                                         << "picture"
                                         << "thumbnail";
        QTest::newRow("thumbnail missing") << "missing"
                                           << "picture"
                                           << "photo";
        QTest::newRow("thumbnail not a picture") << "garbage"
                                                 << "picture"
                                                 << "photo";
        QTest::newRow("both missing") << "missing"
                                      << "missing"
                                      << "nothing";
        QTest::newRow("both not pictures") << "garbage"
                                           << "garbage"
                                           << "nothing";
    }

    void fallsBackToTheFullPhoto()
    {
        QFETCH(QString, thumbnail);
        QFETCH(QString, photo);
        QFETCH(QString, shown);
        // A new name per row gives each row an address that no other row has stored or failed to
        // load.
        const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // A word other than "picture" or "garbage" stores nothing, which is how "missing" works.
        auto put = [&](const QString &file, const QString &what, const QColor &color) {
            if (what == "picture")
                standIn_->storePhoto(encoded(plain({ 40, 30 }, color)), file);
            else if (what == "garbage")
                standIn_->storePhoto("<html>not a picture</html>", file);
        };
        // The two files differ in colour so that the pixels reveal which one was used. They hold
        // PNG data despite their names, which keeps the colours exact.
        put(name + "_t.jpg", thumbnail, kRed);
        put(name + ".jpg", photo, kBlue);
        const QString url = standIn_->photoHost() + "/alice/" + name + ".jpg";
        makeThumbnails();
        // The spy has to be connected before the first ask, or an early signal would go uncounted.
        QSignalSpy changed(thumbnails_.get(), &PhotoThumbnails::changed);

        const PhotoThumbnails::Image image = loaded(url, { 40, 30 }, 1.0);
        // One signal per ask, even when two files were tried, and it carries the address the view
        // asked for rather than the thumbnail's, since that is the one a view can compare with its
        // own.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toString(), url);
        if (shown == "nothing") {
            QCOMPARE(image.status, Status::failed);
            QVERIFY(image.pixmap.isNull());
            return;
        }
        QCOMPARE(image.status, Status::ready);
        const QColor expected = shown == "thumbnail" ? kRed : kBlue;
        // No tolerance is needed: the source is lossless, of one colour and of the same size as
        // the box.
        QCOMPARE(channelDistance(colorAt(image.pixmap, { 20, 15 }), expected), 0);
    }

    void loadsOnlyTheAddressesItShould_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("expectedLoads");
        QTest::addColumn<Status>("status");
        const QString host = "https://photos.example/store";
        QTest::newRow("another host: the address itself")
            << "https://elsewhere.example/store/a.jpg"
            << QStringList { "https://elsewhere.example/store/a.jpg" } << Status::ready;
        // Outside the photo host there is no second address to turn to, so one failed load is
        // final.
        QTest::newRow("another host failing: no second try")
            << "https://elsewhere.example/store/gone.jpg"
            << QStringList { "https://elsewhere.example/store/gone.jpg" } << Status::failed;
        // The dot sits in the folder name, not in the file name. Looking for the last dot of the
        // whole address would wrongly give "alice_t.d/a".
        QTest::newRow("photo host without extension: the address itself")
            << host + "/alice.d/a" << QStringList { host + "/alice.d/a" } << Status::ready;
        // The suffix goes before the extension and the query stays behind it. The thumbnail loads,
        // so the photo itself is not fetched.
        QTest::newRow("photo host: the thumbnail, with its query")
            << host + "/alice/a.jpg?v=2" << QStringList { host + "/alice/a_t.jpg?v=2" }
            << Status::ready;
        QTest::newRow("photo host, thumbnail failing: then the photo")
            << host + "/alice/b.jpg"
            << QStringList { host + "/alice/b_t.jpg", host + "/alice/b.jpg" } << Status::ready;
        QTest::newRow("both failing")
            << host + "/alice/gone.jpg"
            << QStringList { host + "/alice/gone_t.jpg", host + "/alice/gone.jpg" }
            << Status::failed;
    }

    void loadsOnlyTheAddressesItShould()
    {
        QFETCH(QString, url);
        QFETCH(QStringList, expectedLoads);
        QFETCH(Status, status);
        const QString host = "https://photos.example/store";
        const QString file = localPicture(plain({ 10, 10 }, kGreen));
        // The same addresses are known in every row. Those left out, such as b_t.jpg and both
        // forms of gone.jpg, make the loader throw, which is what drives the second tries.
        for (const QString &known : { QString("https://elsewhere.example/store/a.jpg"),
                 host + "/alice.d/a",
                 host + "/alice/a_t.jpg?v=2",
                 host + "/alice/b.jpg" })
            localFiles_.insert(known, file);
        makeFakeThumbnails(host);
        QCOMPARE(loaded(url, { 10, 10 }, 1.0).status, status);
        // Compared once loading has ended, so the list is complete; it checks the order and the
        // number of loads as well as the addresses.
        QCOMPARE(loads_, expectedLoads);
    }

    void aFailureWaitsBeforeTheNextTry()
    {
        const QString url = "https://elsewhere.example/gone.jpg";
        makeFakeThumbnails();
        QCOMPARE(loaded(url, { 20, 20 }, 1.0).status, Status::failed);
        QCOMPARE(loads_.size(), 1);

        // Repaints, and other boxes of the same photo, do not fetch it again for a while.
        for (const QSize box : { QSize(20, 20), QSize(40, 30) }) {
            // The first box is asked at ratio 2, not the 1 that failed, and the second has another
            // size, so the failure must be remembered by address and not by box.
            QCOMPARE(thumbnails_->thumbnail(url, box, 2.0).status, Status::failed);
            // Gives a wrongly queued load the chance to start and be counted.
            QCoreApplication::processEvents();
        }
        // Four minutes after the failure it still holds; two more, six in total, have to be
        // enough. The wait therefore lies between these bounds, and a change to it must stay there
        // or move both steps.
        clock_->advanceMs(4 * 60'000);
        QCOMPARE(thumbnails_->thumbnail(url, { 20, 20 }, 1.0).status, Status::failed);
        QCOMPARE(loads_.size(), 1);

        // After the wait the next ask tries again.
        clock_->advanceMs(2 * 60'000);
        QCOMPARE(thumbnails_->thumbnail(url, { 20, 20 }, 1.0).status, Status::loading);
        QTRY_COMPARE(loads_.size(), 2);
    }

    void holdsPixmapsWithinItsBudget()
    {
        const QString file = localPicture(plain({ 50, 50 }, kGreen));
        for (const char *url : { "https://e.example/a",
                 "https://e.example/b",
                 "https://e.example/c",
                 "https://e.example/d" })
            localFiles_.insert(url, file);
        // Room for two 100 x 100 pixmaps of 32 bits.
        PhotoThumbnails::Settings settings;
        // One such pixmap takes 100 * 100 * 4 = 40,000 bytes, so the budget is 80,000. What counts
        // is the size of the box, not that of the 50 x 50 source.
        settings.maxBytes = 2 * 100 * 100 * 4;
        makeFakeThumbnails({}, settings);

        // Asks for one box while it loads share one load.
        QCOMPARE(thumbnails_->thumbnail("https://e.example/a", { 100, 100 }, 1.0).status,
            Status::loading);
        QCOMPARE(thumbnails_->thumbnail("https://e.example/a", { 100, 100 }, 1.0).status,
            Status::loading);
        QCOMPARE(loaded("https://e.example/a", { 100, 100 }, 1.0).status, Status::ready);
        QCOMPARE(loads_.size(), 1);
        QCOMPARE(loaded("https://e.example/b", { 100, 100 }, 1.0).status, Status::ready);
        // Two pixmaps fill the budget exactly, and reaching it does not push anything out.
        QCOMPARE(thumbnails_->heldBytes(), settings.maxBytes);

        // "a" was shown last, so "b" goes when "c" arrives.
        QCOMPARE(
            thumbnails_->thumbnail("https://e.example/a", { 100, 100 }, 1.0).status, Status::ready);
        // Three pixmaps would take 120,000 bytes, so one has to go. The ask for "a" just before
        // counts as a use and leaves "b" as the oldest.
        QCOMPARE(loaded("https://e.example/c", { 100, 100 }, 1.0).status, Status::ready);
        QCOMPARE(thumbnails_->heldBytes(), settings.maxBytes);
        QCOMPARE(
            thumbnails_->thumbnail("https://e.example/a", { 100, 100 }, 1.0).status, Status::ready);
        // Finding "b" loading again is the proof that it was dropped. This ask also starts its new
        // load, which the next check awaits.
        QCOMPARE(thumbnails_->thumbnail("https://e.example/b", { 100, 100 }, 1.0).status,
            Status::loading);
        QTRY_COMPARE(
            thumbnails_->thumbnail("https://e.example/b", { 100, 100 }, 1.0).status, Status::ready);

        // One pixmap larger than the whole budget is still kept, alone, so that it can be shown.
        QCOMPARE(loaded("https://e.example/d", { 200, 200 }, 1.0).status, Status::ready);
        // 160,000 bytes against a budget of 80,000: the other pixmaps are gone and the last one
        // stays, or the view would load it again on each ask.
        QCOMPARE(thumbnails_->heldBytes(), 200 * 200 * 4);
        QCOMPARE(
            thumbnails_->thumbnail("https://e.example/d", { 200, 200 }, 1.0).status, Status::ready);
    }

    void showsAnotherSizeWhileABoxLoads()
    {
        localFiles_.insert("https://e.example/a", localPicture(plain({ 50, 50 }, kGreen)));
        makeFakeThumbnails();
        QVERIFY(thumbnails_->thumbnail("https://e.example/a", { 40, 40 }, 1.0).pixmap.isNull());
        QCOMPARE(loaded("https://e.example/a", { 40, 40 }, 1.0).status, Status::ready);

        // A resized view draws the held size scaled until its own box is ready.
        const PhotoThumbnails::Image resized
            = thumbnails_->thumbnail("https://e.example/a", { 60, 60 }, 1.0);
        // Status and pixmap are independent: an image may be loading and still carry something to
        // draw.
        QCOMPARE(resized.status, Status::loading);
        QCOMPARE(resized.pixmap.size(), QSize(40, 40));
        QCOMPARE(loaded("https://e.example/a", { 60, 60 }, 1.0).pixmap.size(), QSize(60, 60));
        // With 40 x 40 and 60 x 60 held, both 10 away from the box, the larger is given, so the
        // view scales down rather than up.
        QCOMPARE(thumbnails_->thumbnail("https://e.example/a", { 50, 50 }, 1.0).pixmap.size(),
            QSize(60, 60));
    }

    void nothingToLoadFailsAtOnce_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("no address") << "" << QSize(10, 10) << 1.0;
        QTest::newRow("empty box") << "https://e.example/a" << QSize(0, 10) << 1.0;
        QTest::newRow("no ratio") << "https://e.example/a" << QSize(10, 10) << 0.0;
    }

    void nothingToLoadFailsAtOnce()
    {
        QFETCH(QString, url);
        QFETCH(QSize, box);
        QFETCH(qreal, ratio);
        makeFakeThumbnails();
        // Asked once, without loaded(): the failure has to be in the first answer, and the loader
        // must not be called.
        QCOMPARE(thumbnails_->thumbnail(url, box, ratio).status, Status::failed);
        QVERIFY(loads_.isEmpty());
    }

    void outlivesItsOwnerMidLoad()
    {
        localFiles_.insert("https://e.example/a", localPicture(plain({ 40, 30 }, kRed)));
        makeFakeThumbnails();
        QCOMPARE(
            thumbnails_->thumbnail("https://e.example/a", { 40, 30 }, 1.0).status, Status::loading);
        // The load is certainly still open here, since it answers on a timer and the event loop
        // has not run since the ask.
        thumbnails_.reset();
        // The load and the decoding finish without their owner.
        QTRY_COMPARE(answered_, 1);
        // The order follows the work: first the file arrives, then the pool finishes, then the
        // short wait delivers results posted back to this thread. Getting through without a crash
        // is the whole check.
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(20);
    }

private:
    void makeThumbnails()
    {
        PhotoThumbnails::Settings settings;
        settings.photoHost = standIn_->photoHost();
        AppImageCacheManager *cache = cache_.get();
        thumbnails_ = std::make_unique<PhotoThumbnails>(
            [cache](QString url) { return cache->getSingleFile(std::move(url)); }, settings);
    }

    // Thumbnails over files of this test: the addresses in localFiles_ load, others fail. Every
    // load is recorded and answers after a turn of the event loop, as a download would.
    void makeFakeThumbnails(const QString &host = "https://photos.example/store",
        PhotoThumbnails::Settings settings = {})
    {
        settings.photoHost = host;
        thumbnails_ = std::make_unique<PhotoThumbnails>(
            [this](QString url) -> QCoro::Task<QString> {
                // Noted before the first suspension, while answered_ grows after it, so the
                // difference is the number of loads under way. cleanup() waits for the two to
                // agree.
                loads_.append(url);
                QTimer turn;
                turn.setSingleShot(true);
                turn.start(1ms);
                co_await turn;
                const QString file = localFiles_.value(url);
                // Counted before the outcome is decided, so that failed loads count as answered
                // too. An address not in the hash gives an empty file name and ends in the
                // exception.
                ++answered_;
                if (file.isEmpty())
                    throw std::runtime_error("no such photo");
                co_return file;
            },
            settings);
    }

    // Asks until the image is no longer loading.
    PhotoThumbnails::Image loaded(const QString &url, QSize box, qreal ratio)
    {
        PhotoThumbnails::Image image = thumbnails_->thumbnail(url, box, ratio);
        // At most 500 waits of 10 ms, about 5 seconds. After that the image is returned still
        // loading, and the caller's status check reports it.
        for (int i = 0; i < 500 && image.status == Status::loading; ++i) {
            QTest::qWait(10);
            image = thumbnails_->thumbnail(url, box, ratio);
        }
        return image;
    }

    QString localPicture(const QImage &image)
    {
        const QString path = standIn_->filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
        // The path has no extension, so the format is named. QVERIFY cannot be used in a function
        // that returns a value, hence the hard stop.
        if (!image.save(path, "PNG"))
            qFatal("Picture fixture not written");
        return path;
    }

    std::unique_ptr<test::PhotoStandIn> standIn_;
    std::unique_ptr<QNetworkAccessManager> network_;
    std::unique_ptr<AppImageCacheManager> cache_;
    std::shared_ptr<ManualClock> clock_;
    std::unique_ptr<PhotoThumbnails> thumbnails_;
    QStringList loads_;
    int answered_ = 0;
    QHash<QString, QString> localFiles_;
};

MOSALO_TEST(PhotoThumbnailsTest)
#include "photo_thumbnails_test.moc"
