/*
 * Checks that PhotoEncoder turns a picture file into upright JPEG data within size bounds and byte
 * caps, and that failures arrive as PhotoEncodingException. Some tests write real pictures into a
 * temporary directory and measure the decoded output. Others hand the encoder a replacement encode
 * function, called with a path, a bound and a quality, so that byte counts and formats can be
 * dictated without real encoding. The directory is renewed around each test run, and helpers that
 * need a path rely on it being there.
 */
#include "services/photo_encoder.h"
#include "support/await_task.h"
#include "support/test_registry.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>
#include <mutex>

using namespace mosalo;
using test::awaitTask;

namespace {
QImage pictureOf(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    // A QImage built from a size and a format has uninitialised pixels, so it must be filled
    // before it is saved.
    image.fill(QColor(200, 120, 40));
    return image;
}

// Reads the stored size through the reader without applying any orientation, so a picture that was
// merely tagged as rotated would show its unrotated size. Unreadable data gives an invalid size,
// which equals none of the expected ones.
QSize sizeOf(const QByteArray &jpeg)
{
    QBuffer buffer;
    buffer.setData(jpeg);
    // The buffer is not opened here because QImageReader opens a closed device for reading itself.
    QImageReader reader(&buffer, "jpeg");
    return reader.size();
}

// Gives data that carries the JPEG signature but holds no picture, enough for checks on the
// leading bytes and the length. The size must be at least 3: for 200, the signature is followed by
// 197 filler bytes.
QByteArray jpegOfSize(qsizetype size)
{
    QByteArray bytes("\xFF\xD8\xFF");
    bytes.append(size - bytes.size(), 'x');
    return bytes;
}

// A JPEG whose pixels are stored landscape, left half red, right half blue, with an
// orientation tag that says "turn 90 degrees clockwise to show".
QByteArray jpegWithOrientationTag(QSize stored = QSize(60, 40))
{
    QImage image(stored, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < stored.height(); ++y) {
        // With a stored width of 60 this paints columns 0 to 29 red and leaves 30 to 59 blue.
        for (int x = 0; x < stored.width() / 2; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    }
    QByteArray plain;
    QBuffer buffer(&plain);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);

    // The explicit lengths matter in these pieces: without them QByteArray would stop at the first
    // zero byte.
    QByteArray exif("Exif\0\0", 6);
    exif += QByteArray("MM\0\x2A\0\0\0\x08", 8); // big-endian TIFF header, first IFD at 8
    exif += QByteArray("\0\x01", 2); // one entry
    exif += QByteArray("\x01\x12\0\x03\0\0\0\x01\0\x06\0\0", 12); // orientation, SHORT, 1, 6
    exif += QByteArray("\0\0\0\0", 4); // no next IFD
    // The segment length counts its own two bytes but not the marker: 6 + 8 + 2 + 12 + 4 = 32
    // bytes of content give 34, written below with the high byte first.
    const int length = exif.size() + 2;
    QByteArray segment("\xFF\xE1");
    segment.append(char(length >> 8)).append(char(length & 0xFF)).append(exif);
    // After SOI and the JFIF segment that follows it.
    const int jfifLength = (uchar(plain[4]) << 8) | uchar(plain[5]);
    // Bytes 0 to 3 are SOI and the next marker, and the length at byte 4 includes itself, so that
    // segment ends at 4 + jfifLength. A length of 16 would put the insertion at byte 20. The uchar
    // casts above stop bytes over 127 from turning negative where char is signed.
    return plain.left(4 + jfifLength) + segment + plain.mid(4 + jfifLength);
}
} // namespace

class PhotoEncoderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init and cleanup around every data row too, so rows that reuse a file name do
    // not see each other's files.
    void init() { dir_ = std::make_unique<QTemporaryDir>(); }
    void cleanup() { dir_.reset(); }

    void renditionsKeepProportionsWithTheShorterSideBounded_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("photo");
        QTest::addColumn<QSize>("thumbnail");
        // The shorter side decides the scale: 4000 to 1536 is a factor of 0.384, which takes 6000
        // to 2304. For the thumbnail, 4000 to 400 is 0.1, which gives 600.
        QTest::newRow("camera landscape")
            << QSize(6000, 4000) << QSize(2304, 1536) << QSize(600, 400);
        QTest::newRow("camera portrait")
            << QSize(4000, 6000) << QSize(1536, 2304) << QSize(400, 600);
        // The shorter side of 800 is already below 1536, so the photo is untouched, while the
        // thumbnail is halved to bring 800 down to 400.
        QTest::newRow("medium keeps its size")
            << QSize(1000, 800) << QSize(1000, 800) << QSize(500, 400);
        QTest::newRow("small is never enlarged")
            << QSize(300, 200) << QSize(300, 200) << QSize(300, 200);
        QTest::newRow("exactly the bound")
            << QSize(1536, 1536) << QSize(1536, 1536) << QSize(400, 400);
    }

    void renditionsKeepProportionsWithTheShorterSideBounded()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, photo);
        QFETCH(QSize, thumbnail);
        const QString path = save(pictureOf(source), "source.jpg");
        // The temporary encoder lives until the end of the full expression, so it is still there
        // while awaitTask waits.
        const PhotoRenditions renditions = awaitTask(PhotoEncoder().encodeRenditions(path));
        QCOMPARE(renditions.contentType, QStringLiteral("image/jpeg"));
        QCOMPARE(sizeOf(renditions.photo), photo);
        QCOMPARE(sizeOf(renditions.thumbnail), thumbnail);
    }

    void readsOtherFormatsToo()
    {
        const QString path = save(pictureOf(QSize(900, 600)), "source.png");
        const PhotoRenditions renditions = awaitTask(PhotoEncoder().encodeRenditions(path));
        QCOMPARE(sizeOf(renditions.thumbnail), QSize(600, 400));
        // The source is a PNG, so the signature shows that the photo was encoded anew and not
        // passed through.
        QVERIFY(renditions.photo.startsWith("\xFF\xD8\xFF"));
    }

    void turnsAPictureUprightAndDropsItsMetadata()
    {
        const QString path = dir_->filePath("rotated.jpg");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(jpegWithOrientationTag());
        // Closing flushes the data to disk before the encoder opens the same path.
        file.close();
        QImageReader tagged(path);
        // Proves that Qt recognises the hand-made tag; without this, an ignored tag could be
        // mistaken for an encoder fault.
        QCOMPARE(tagged.transformation(), QImageIOHandler::TransformationRotate90);

        const QByteArray jpeg = awaitTask(PhotoEncoder().encodeForKitCheck(path));
        QVERIFY(!jpeg.contains(QByteArray("Exif\0\0", 6)));
        QBuffer buffer;
        buffer.setData(jpeg);
        QImageReader reader(&buffer, "jpeg");
        QCOMPARE(reader.transformation(), QImageIOHandler::TransformationNone);
        // The reader does not apply orientation unless told to, so these are the pixels as stored,
        // and the size of 40 by 60 means they were really turned.
        const QImage upright = reader.read();
        QCOMPARE(upright.size(), QSize(40, 60));
        // Turned clockwise, the red left half is now on top.
        QVERIFY(qRed(upright.pixel(20, 10)) > 200 && qBlue(upright.pixel(20, 10)) < 60);
        QVERIFY(qBlue(upright.pixel(20, 50)) > 200 && qRed(upright.pixel(20, 50)) < 60);
    }

    void rotatedCameraPictureComesOutUprightAtItsSizes()
    {
        const QString path = dir_->filePath("rotated-large.jpg");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(jpegWithOrientationTag(QSize(3000, 2000)));
        file.close();
        const PhotoRenditions renditions = awaitTask(PhotoEncoder().encodeRenditions(path));
        // Upright, the picture is 2000 by 3000. The factor 1536 / 2000 = 0.768 takes 3000 to 2304,
        // and 400 / 2000 = 0.2 takes it to 600.
        QCOMPARE(sizeOf(renditions.photo), QSize(1536, 2304));
        QCOMPARE(sizeOf(renditions.thumbnail), QSize(400, 600));
    }

    void pictureAlwaysOverTheCapFailsAfterThreeEncodes()
    {
        auto qualities = std::make_shared<QList<int>>();
        auto lock = std::make_shared<std::mutex>();
        // The lambda shares ownership of the list and the mutex, so they last as long as any copy
        // of it. The mutex keeps appends whole if the encoder calls it from another thread.
        PhotoEncoder encoder(
            PhotoEncoder::Caps { 100, 100 }, [qualities, lock](const QString &, int, int quality) {
                std::lock_guard guard(*lock);
                qualities->append(quality);
                return jpegOfSize(200);
            });
        try {
            awaitTask(encoder.encodeRenditions(save(pictureOf(QSize(10, 10)), "a.jpg")));
            QFAIL("the encode should have failed");
        } catch (const PhotoEncodingException &error) {
            QCOMPARE(error.message(), QStringLiteral("200 bytes is over the 100 cap"));
            QCOMPARE(error.toString(),
                QStringLiteral("PhotoEncodingException: 200 bytes is over the 100 cap"));
        }
        // Three entries in total also mean that the other rendition was not tried once this one
        // had used up its qualities.
        QCOMPARE(*qualities, (QList<int> { 82, 60, 40 }));
    }

    void capMessagesNameTheRealCaps_data()
    {
        QTest::addColumn<qsizetype>("photoBytes");
        QTest::addColumn<qsizetype>("thumbnailBytes");
        QTest::addColumn<QString>("message");
        // 9 * 1024 * 1024 = 9437184 lies above the default photo cap of 8388608. The thumbnail row
        // goes over its own cap by a single byte, pinning the limit exactly.
        QTest::newRow("photo") << qsizetype(9 * 1024 * 1024) << qsizetype(1000)
                               << "9437184 bytes is over the 8388608 cap";
        QTest::newRow("thumbnail") << qsizetype(1000) << qsizetype(1024 * 1024 + 1)
                                   << "1048577 bytes is over the 1048576 cap";
    }

    void capMessagesNameTheRealCaps()
    {
        QFETCH(qsizetype, photoBytes);
        QFETCH(qsizetype, thumbnailBytes);
        QFETCH(QString, message);
        PhotoEncoder encoder({}, [=](const QString &, int bound, int) {
            // The bound is the one argument that tells the two renditions apart. The path names no
            // existing file, which is fine because this function ignores it.
            return jpegOfSize(bound == PhotoEncoder::kPhotoBound ? photoBytes : thumbnailBytes);
        });
        try {
            awaitTask(encoder.encodeRenditions(dir_->filePath("any.jpg")));
            QFAIL("the encode should have failed");
        } catch (const PhotoEncodingException &error) {
            QCOMPARE(error.message(), message);
        }
    }

    void fallsBackToLowerQualitiesOnlyWhileOverTheCap()
    {
        auto calls = std::make_shared<std::atomic<int>>(0);
        // Exactly at the cap passes; quality 60 brings the thumbnail under its cap.
        PhotoEncoder encoder(
            PhotoEncoder::Caps { 500, 100 }, [calls](const QString &, int bound, int quality) {
                ++*calls;
                if (bound == PhotoEncoder::kPhotoBound)
                    return jpegOfSize(500);
                return jpegOfSize(quality == 82 ? 150 : 90);
            });
        const PhotoRenditions renditions
            = awaitTask(encoder.encodeRenditions(dir_->filePath("x.jpg")));
        QCOMPARE(renditions.photo.size(), 500);
        QCOMPARE(renditions.thumbnail.size(), 90);
        // One call for the photo, which fits at once, and two for the thumbnail: 150 bytes at
        // quality 82, then 90 at quality 60.
        QCOMPARE(calls->load(), 3);
    }

    void rejectsOutputThatIsNoPicture_data()
    {
        QTest::addColumn<QByteArray>("photo");
        QTest::addColumn<QByteArray>("thumbnail");
        QTest::addColumn<QString>("message");
        // The length is given because the four zero bytes would otherwise cut the data off after
        // RIFF.
        const QByteArray webp = QByteArray("RIFF\0\0\0\0WEBPVP8 ", 16);
        QTest::newRow("no output") << QByteArray() << jpegOfSize(10) << "No jpeg output";
        QTest::newRow("neither jpeg nor webp")
            << QByteArray("GIF89a....") << jpegOfSize(10) << "Unexpected output format";
        // A PhotoRenditions has a single contentType for both pictures, so a mixed pair is refused
        // although either format is accepted alone.
        QTest::newRow("types differ") << jpegOfSize(10) << webp << "Unexpected output format";
        // Two bytes are one short of the JPEG signature, so a match on the beginning alone must
        // not pass.
        QTest::newRow("too short to tell")
            << QByteArray("\xFF\xD8") << QByteArray("\xFF\xD8") << "Unexpected output format";
    }

    void rejectsOutputThatIsNoPicture()
    {
        QFETCH(QByteArray, photo);
        QFETCH(QByteArray, thumbnail);
        QFETCH(QString, message);
        PhotoEncoder encoder({}, [=](const QString &, int bound, int) {
            return bound == PhotoEncoder::kPhotoBound ? photo : thumbnail;
        });
        try {
            awaitTask(encoder.encodeRenditions(dir_->filePath("x.jpg")));
            QFAIL("the encode should have failed");
        } catch (const PhotoEncodingException &error) {
            QCOMPARE(error.message(), message);
        }
    }

    void recognisesWebpRenditions()
    {
        const QByteArray webp = QByteArray("RIFF\0\0\0\0WEBPVP8 ", 16);
        PhotoEncoder encoder({}, [=](const QString &, int, int) { return webp; });
        const auto renditions = awaitTask(encoder.encodeRenditions(dir_->filePath("x.jpg")));
        // The type comes from the output's bytes; the .jpg in the path has no influence.
        QCOMPARE(renditions.contentType, QStringLiteral("image/webp"));
    }

    void unreadablePictureFails_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not a picture") << QByteArray("these are words, not pixels");
        QTest::newRow("truncated jpeg") << QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF");
        QTest::newRow("empty file") << QByteArray();
    }

    void unreadablePictureFails()
    {
        QFETCH(QByteArray, content);
        const QString path = dir_->filePath("broken.jpg");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        // Runs the same broken file through the three entry points, which must agree on the
        // exception type and on how the message begins.
        for (int use = 0; use < 3; ++use) {
            try {
                const PhotoEncoder encoder;
                if (use == 0)
                    awaitTask(encoder.encodeRenditions(path));
                else if (use == 1)
                    awaitTask(encoder.encodeForKitCheck(path));
                else
                    awaitTask(encoder.encodeForLegendScan(path));
                QFAIL("the encode should have failed");
            } catch (const PhotoEncodingException &error) {
                QVERIFY2(error.message().startsWith("Unreadable picture: "),
                    qPrintable(error.message()));
            }
        }
    }

    void missingFileIsUnreadable()
    {
        // The directory exists but the file does not. The check covers the exception type, not the
        // message.
        QVERIFY_THROWS_EXCEPTION(PhotoEncodingException,
            awaitTask(PhotoEncoder().encodeRenditions(dir_->filePath("gone.jpg"))));
    }

    void legendScanBoundsTheLongSide_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<int>("bound");
        // The long side 4000 shrinks to 2400, a factor of 0.6, so the short side becomes 3000 *
        // 0.6 = 1800. It is the short side that is returned.
        QTest::newRow("large") << QSize(4000, 3000) << 1800;
        QTest::newRow("long side at the limit") << QSize(2400, 1000) << 1000;
        // The factor 2400 / 9600 = 0.25 would leave a short side of 0.25, so the result is held at
        // 1 to keep the picture from vanishing.
        QTest::newRow("never below one") << QSize(9600, 1) << 1;
        QTest::newRow("small portrait") << QSize(300, 500) << 300;
    }

    void legendScanBoundsTheLongSide()
    {
        QFETCH(QSize, source);
        QFETCH(int, bound);
        const QString path = save(pictureOf(source), "legend.png");
        QCOMPARE(PhotoEncoder::shortSideWithinLongSide(2400, path), bound);
    }

    void legendScanAndKitCheckSizes()
    {
        const QString path = save(pictureOf(QSize(4000, 3000)), "legend.jpg");
        QCOMPARE(sizeOf(awaitTask(PhotoEncoder().encodeForLegendScan(path))), QSize(2400, 1800));
        // The short side 3000 becomes 512, and 4000 * 512 / 3000 = 682.67 rounds up to 683.
        QCOMPARE(sizeOf(awaitTask(PhotoEncoder().encodeForKitCheck(path))), QSize(683, 512));
    }

private:
    // The suffix of the name picks the file format. If writing fails, the path is still returned
    // after the warning, so the test goes on and fails where the picture is read.
    QString save(const QImage &image, const char *name)
    {
        const QString path = dir_->filePath(QString::fromLatin1(name));
        if (!image.save(path))
            qWarning("Could not write the test picture");
        return path;
    }

    // Destroying the QTemporaryDir deletes the directory with all the pictures in it.
    std::unique_ptr<QTemporaryDir> dir_;
};

MOSALO_TEST(PhotoEncoderTest)
#include "photo_encoder_test.moc"
