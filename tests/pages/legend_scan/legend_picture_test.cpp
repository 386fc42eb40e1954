/*
 * Cuts crops out of small generated pictures, turns and encodes them, and compares sizes, single
 * pixels and error texts with fixed values. Cutting is tried through the awaited cutLegendPicture
 * and the direct cutLegendPictureNow, encoding through encodeLegendPicture, and both again through
 * LegendCropController, which keeps picture, frame and turn together and runs one cut at a time.
 * The expected sizes rest on one scaling rule: a longer side above 2400 pixels is brought down to
 * 2400 and the other side follows, while smaller cuts keep their size. A crop is given in the
 * coordinates of the picture after it has been turned.
 */
#include "pages/legend_scan/legend_picture.h"

#include "services/photo_encoder.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/test_registry.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>
#include <tuple>

using namespace mosalo;
using test::awaitTask;

namespace {

// A grey picture with a red block in its top left corner, so that a turn can be seen.
QImage markedPicture(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    // The block takes a tenth of each side, so 200x100 gets 20x10 red pixels. A side under 10
    // pixels gets none.
    for (int y = 0; y < size.height() / 10; ++y) {
        for (int x = 0; x < size.width() / 10; ++x)
            picture.setPixel(x, y, qRgb(255, 0, 0));
    }
    return picture;
}

bool isRed(const QImage &picture, QPoint at)
{
    const QColor pixel = picture.pixelColor(at);
    // Limits instead of equality leave room for small colour changes. Qt::gray has a red of 160,
    // so it fails the first one.
    return pixel.red() > 200 && pixel.green() < 60 && pixel.blue() < 60;
}

// Points TMPDIR at an empty folder of the test's own while it lives.
class OwnTemporaryFolder final {
public:
    OwnTemporaryFolder()
        : before_(qgetenv("TMPDIR"))
    {
        // folder_ and before_ are already set here, so the old value is kept before it is
        // overwritten.
        qputenv("TMPDIR", folder_.path().toUtf8());
    }
    ~OwnTemporaryFolder()
    {
        if (before_.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", before_);
    }
    [[nodiscard]] QStringList entries() const
    {
        return QDir(folder_.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    [[nodiscard]] QString path() const { return folder_.path(); }

private:
    // Members go after the destructor's body, so TMPDIR has left this folder by the time it is
    // deleted.
    QTemporaryDir folder_;
    QByteArray before_;
};

} // namespace

// Cutting the crop out of the legend photo, turning it, and encoding it for the service.
class LegendPictureTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cutSize_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRectF>("crop");
        QTest::addColumn<int>("turns");
        QTest::addColumn<QSize>("output");

        // 4000 goes down to 2400, a factor of 0.6, and 3000 * 0.6 = 1800.
        QTest::newRow("4000x3000 whole")
            << QSize(4000, 3000) << QRectF(0, 0, 4000, 3000) << 0 << QSize(2400, 1800);
        QTest::newRow("4000x3000 whole, turned once")
            << QSize(4000, 3000) << QRectF(0, 0, 3000, 4000) << 1 << QSize(1800, 2400);
        QTest::newRow("1000x800 is not enlarged")
            << QSize(2000, 1600) << QRectF(500, 400, 1000, 800) << 0 << QSize(1000, 800);
        // Across, -100 to 500 is cut to 0 to 500. Down, 600 to 1100 is cut to 600 to 800. That
        // leaves 500x200.
        QTest::newRow("a crop beyond the picture is cut to it")
            << QSize(1000, 800) << QRectF(-100, 600, 600, 500) << 0 << QSize(500, 200);
        QTest::newRow("four turns")
            << QSize(400, 300) << QRectF(0, 0, 400, 300) << 4 << QSize(400, 300);
        // 4800 is halved to 2400, so the height of 5 becomes 2.5 and must end as 3.
        QTest::newRow("halves round away from zero")
            << QSize(4800, 10) << QRectF(0, 0, 4800, 5) << 0 << QSize(2400, 3);
    }
    void cutSize()
    {
        QFETCH(QSize, picture);
        QFETCH(QRectF, crop);
        QFETCH(int, turns);
        QFETCH(QSize, output);

        QCOMPARE(awaitTask(cutLegendPicture(markedPicture(picture), crop, turns)).size(), output);
    }

    void turnsKeepTheContent_data()
    {
        QTest::addColumn<int>("turns");
        QTest::addColumn<QPoint>("red");

        // The red corner of a 200x100 picture after that many clockwise quarter turns.
        QTest::newRow("none") << 0 << QPoint(2, 2);
        // One turn makes the picture 100x200 and the block 10x20, at x 90 to 99 and y 0 to 19. The
        // point lies inside it.
        QTest::newRow("one") << 1 << QPoint(97, 2);
        QTest::newRow("two") << 2 << QPoint(197, 97);
        QTest::newRow("three") << 3 << QPoint(2, 197);
        QTest::newRow("minus one") << -1 << QPoint(2, 197);
    }
    void turnsKeepTheContent()
    {
        QFETCH(int, turns);
        QFETCH(QPoint, red);

        const QSize size = turnedLegendSize(QSize(200, 100), turns);
        const QImage cut = cutLegendPictureNow(
            markedPicture(QSize(200, 100)), QRectF(QPointF(0, 0), QSizeF(size)), turns);
        QCOMPARE(cut.size(), size);
        QVERIFY(isRed(cut, red));
        // The centre must stay grey, or a cut that came out red all over would pass.
        QVERIFY(!isRed(cut, QPoint(size.width() / 2, size.height() / 2)));
    }

    void cropOutsideFails_data()
    {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QRectF>("crop");

        // The crop lies inside the picture, yet less than one pixel of width fails like a crop
        // outside.
        QTest::newRow("0.5 px wide") << markedPicture(QSize(400, 300)) << QRectF(10, 10, 0.5, 100);
        QTest::newRow("empty") << markedPicture(QSize(400, 300)) << QRectF();
        QTest::newRow("outside") << markedPicture(QSize(400, 300)) << QRectF(500, 0, 100, 100);
        QTest::newRow("a 0x0 picture") << QImage() << QRectF(0, 0, 100, 100);
    }
    void cropOutsideFails()
    {
        QFETCH(QImage, picture);
        QFETCH(QRectF, crop);

        try {
            std::ignore = awaitTask(cutLegendPicture(picture, crop, 0));
            QFAIL("The cut gave a picture");
        } catch (const std::invalid_argument &error) {
            QCOMPARE(QString::fromUtf8(error.what()),
                QStringLiteral("Invalid argument (crop): Outside the picture"));
        }
    }

    void encodesInMemory()
    {
        OwnTemporaryFolder temporary;
        // Without this check the empty listing at the end would prove nothing, as files could have
        // gone to another folder.
        QCOMPARE(QDir::tempPath(), temporary.path());

        const QByteArray jpeg = awaitTask(encodeLegendPicture(markedPicture(QSize(3000, 1000))));
        QVERIFY(jpeg.startsWith("\xFF\xD8"));
        QBuffer buffer;
        buffer.setData(jpeg);
        QImageReader reader(&buffer, "jpeg");
        // The size comes from the JPEG itself: 3000 to 2400 is a factor of 0.8, so 1000 becomes
        // 800.
        QCOMPARE(reader.size(), QSize(2400, 800));
        QCOMPARE(awaitTask(encodeLegendPicture(markedPicture(QSize(300, 200)))).isEmpty(), false);
        QCOMPARE(temporary.entries(), QStringList());
    }

    void aNullPictureIsNotEncoded()
    {
        try {
            std::ignore = awaitTask(encodeLegendPicture(QImage()));
            QFAIL("A null picture was encoded");
        } catch (const PhotoEncodingException &error) {
            QVERIFY(error.message().startsWith(QStringLiteral("Unreadable picture: ")));
        }
    }

    void controllerTurnsTheFrame()
    {
        LegendCropController controller;
        QSignalSpy editor(&controller, &LegendCropController::editorChanged);
        controller.setPicture(markedPicture(QSize(400, 300)));
        QCOMPARE(controller.crop(), QRectF(0, 0, 400, 300));
        controller.setCrop(QRectF(10, 20, 100, 50));
        controller.turn();
        QCOMPARE(controller.rotation(), 90);
        // In a picture 300 high the frame at y 20 with height 50 moves to x = 300 - 20 - 50 = 230,
        // and its old x of 10 becomes y. Width and height change places.
        QCOMPARE(controller.turnedSize(), QSize(300, 400));
        // The frame turns with the picture: its top left corner goes to the top right.
        QCOMPARE(controller.crop(), QRectF(230, 10, 50, 100));
        for (int turn = 0; turn < 3; ++turn)
            controller.turn();
        // The rotation counts on to 360 instead of going back to 0, while the frame is back where
        // it began.
        QCOMPARE(controller.rotation(), 360);
        QCOMPARE(controller.crop(), QRectF(10, 20, 100, 50));
        // One signal for the picture, one for the frame and one for each of the four turns.
        QCOMPARE(editor.size(), 6);

        const auto cut = awaitTask(controller.cut());
        QVERIFY(cut);
        QCOMPARE(cut->size(), QSize(100, 50));
    }

    void controllerCutsOnceAtATime()
    {
        LegendCropController controller;
        controller.setPicture(markedPicture(QSize(4000, 3000)));
        controller.turn();
        QSignalSpy cutting(&controller, &LegendCropController::cuttingChanged);

        auto first = controller.cut();
        // The cut has begun before anything awaits it, which is what lets the next calls meet a
        // running one.
        QVERIFY(controller.isCutting());
        // Turning and a second cut wait for the first.
        controller.turn();
        QCOMPARE(controller.rotation(), 90);
        QVERIFY(!awaitTask(controller.cut()));
        const auto picture = awaitTask(std::move(first));
        QVERIFY(picture);
        QCOMPARE(picture->size(), QSize(1800, 2400));
        QVERIFY(!controller.isCutting());
        // On and off again for the first cut. The refused one must not signal.
        QCOMPARE(cutting.size(), 2);
    }

    void controllerLogsAFailedCut()
    {
        test::LogCapture log;
        LegendCropController controller;
        QVERIFY(!awaitTask(controller.cut()));
        controller.setPicture(markedPicture(QSize(400, 300)));
        controller.setCrop(QRectF(-50, 0, 40, 100));
        QVERIFY(!awaitTask(controller.cut()));
        // Exactly one such line for the two cuts: having no picture gives nothing without this
        // error, and only the frame from x -50 to -10 is logged.
        QCOMPARE(log.count(test::LogCapture::Level::error,
                     "Cropping the legend photo failed: Invalid argument (crop): Outside the "
                     "picture"),
            1);
        QVERIFY(!controller.isCutting());
    }
};

MOSALO_TEST(LegendPictureTest)
#include "legend_picture_test.moc"
