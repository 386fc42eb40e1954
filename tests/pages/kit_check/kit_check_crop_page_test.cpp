// The crop view: the size a crop is written at, the frame's proportion and geometry, and the
// page as a person drives it: the PNG it writes from a real picture, Reset, Cancel, a second
// press while busy, and the failures it survives.
#include "pages/kit_check/kit_check_crop_page.h"
#include "support/await_task.h"
#include "support/file_modes.h"
#include "support/log_capture.h"
#include "support/metatypes.h"
#include "support/screen_fixture.h"
#include "support/test_registry.h"
#include "utils/clock.h"
#include "utils/locator.h"
#include "widgets/navigator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <memory>

using namespace mosalo;
using test::LogCapture;

namespace {

// The fixed time, in milliseconds since the epoch, that the page reads as now. Written file names
// are built from it, so a test can expect an exact name.
constexpr qint64 kNowMs = 1'780'000'000'000;

// A picture whose red grows from left to right and whose green grows from top to bottom, so
// that every pixel of a crop tells where it came from.
QImage gradient(QSize size)
{
    // Format_RGB32 stores each pixel as one 32-bit value, which is what makes the cast of a scan
    // line to QRgb below valid.
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        // Integer steps from 0 in the first row to exactly 255 in the last: with 400 rows, row 200
        // gets 255 * 200 / 399 = 127. A single row or column would divide by zero, so it gets 0.
        const int green = size.height() > 1 ? 255 * y / (size.height() - 1) : 0;
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb(size.width() > 1 ? 255 * x / (size.width() - 1) : 0, green, 90);
    }
    return image;
}

// The tolerance is absolute, not relative to the values. A NaN on either side compares false, so
// it fails the check instead of slipping through.
bool near(double a, double b, double tolerance = 1e-6)
{
    return std::abs(a - b) <= tolerance;
}

bool nearRect(const QRectF &a, const QRectF &b, double tolerance = 1e-6)
{
    return near(a.x(), b.x(), tolerance) && near(a.y(), b.y(), tolerance)
        && near(a.width(), b.width(), tolerance) && near(a.height(), b.height(), tolerance);
}

} // namespace

// Each test builds its own screen, clock and folder in init(). Most page tests go through
// openPage(), which sets page_ and makes every close of the page add an entry to closes_; the
// geometry tests use KitCheckCropFrame alone, without a page.
class KitCheckCropPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before every test function and again before every data row, so no row sees
    // the files or closes of the one before.
    void init()
    {
        screen_ = std::make_unique<test::ScreenFixture>();
        setAppClock(std::make_shared<ManualClock>(QDateTime::fromMSecsSinceEpoch(kNowMs)));
        folder_ = std::make_unique<QTemporaryDir>();
        closes_.clear();
    }
    // Runs after failed tests too, so a route may still be open and page_ may be null. The page is
    // a child of the screen's window, so it goes before the screen; the folder goes last, once no
    // page is left that could use it.
    void cleanup()
    {
        screen_->navigator().popUntilFirst();
        delete page_;
        page_ = nullptr;
        screen_.reset();
        folder_.reset();
    }

    void outputSizeIsAtMost2048NeverEnlargedNeverEmpty_data()
    {
        QTest::addColumn<QSizeF>("crop");
        QTest::addColumn<QSize>("expected");
        // The longer side is brought to 2048 and the other follows: 2048 / 4000 = 0.512, and 1000
        // * 0.512 = 512.
        QTest::newRow("wide") << QSizeF(4000, 1000) << QSize(2048, 512);
        QTest::newRow("small stays") << QSizeF(800, 600) << QSize(800, 600);
        // 1 * 2048 / 3000 is about 0.68; a side of a crop that isn't empty must never end up as 0.
        QTest::newRow("a line keeps 1 px") << QSizeF(3000, 1) << QSize(2048, 1);
        QTest::newRow("tall") << QSizeF(1000, 4096) << QSize(500, 2048);
        QTest::newRow("fractions round") << QSizeF(533.4, 399.6) << QSize(533, 400);
        QTest::newRow("exactly 2048") << QSizeF(2048, 2048) << QSize(2048, 2048);
        // QSize() is the invalid size of -1 by -1, not 0 by 0, so the function has to return
        // exactly that for a crop it can't write.
        QTest::newRow("empty") << QSizeF(0, 100) << QSize();
        // Comparisons such as width <= 0 are false for NaN, so a plain test for emptiness would
        // let this one through.
        QTest::newRow("not a number") << QSizeF(qQNaN(), 100) << QSize();
    }
    void outputSizeIsAtMost2048NeverEnlargedNeverEmpty()
    {
        QFETCH(QSizeF, crop);
        QFETCH(QSize, expected);
        QCOMPARE(kitCheckCropOutputSize(crop), expected);
    }

    void frameFollowsThePictureOrientation_data()
    {
        QTest::addColumn<std::optional<double>>("ratio");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<std::optional<double>>("expected");
        // The ratio is given as long side to short side. A 1000 by 2000 picture is taller than
        // wide, so 1.5 becomes 1 / 1.5, about 0.667 wide per unit of height.
        QTest::newRow("portrait gets the inverse")
            << std::optional(1.5) << QSize(1000, 2000) << std::optional(1 / 1.5);
        QTest::newRow("landscape") << std::optional(1.5) << QSize(2000, 1000) << std::optional(1.5);
        // Equal sides count as landscape: the ratio is kept, not inverted.
        QTest::newRow("square") << std::optional(1.5) << QSize(1000, 1000) << std::optional(1.5);
        QTest::newRow("free") << std::optional<double>() << QSize(2000, 1000)
                              << std::optional<double>();
        QTest::newRow("not a number")
            << std::optional(qQNaN()) << QSize(2000, 1000) << std::optional<double>();
        // A ratio below 1 is not turned round into 2; like NaN, it leaves the frame free.
        QTest::newRow("below 1") << std::optional(0.5) << QSize(2000, 1000)
                                 << std::optional<double>();
    }
    void frameFollowsThePictureOrientation()
    {
        QFETCH(std::optional<double>, ratio);
        QFETCH(QSize, picture);
        QFETCH(std::optional<double>, expected);
        const std::optional<double> aspect = kitCheckFrameAspect(ratio, picture);
        // Both must agree on having a value first; only then is it sound to dereference them
        // below.
        QCOMPARE(aspect.has_value(), expected.has_value());
        if (expected)
            QVERIFY(near(*aspect, *expected));
    }

    void frameStartsOverThePictureOrTheLargestCentredFrame_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<std::optional<double>>("aspect");
        QTest::addColumn<QRectF>("expected");
        QTest::newRow("free") << QSize(800, 600) << std::optional<double>()
                              << QRectF(0, 0, 800, 600);
        // The height is the limit: 400 * 4 / 3 = 533.3 wide, which leaves (800 - 533.3) / 2 =
        // 133.3 on each side.
        QTest::newRow("4:3 on a wide picture")
            << QSize(800, 400) << std::optional(4 / 3.0) << QRectF(400 / 3.0, 0, 1600 / 3.0, 400);
        // Here the width is the limit: 300 / (3 / 4) = 400 high, with (800 - 400) / 2 = 200 above
        // and below.
        QTest::newRow("3:4 on a tall picture")
            << QSize(300, 800) << std::optional(3 / 4.0) << QRectF(0, 200, 300, 400);
    }
    void frameStartsOverThePictureOrTheLargestCentredFrame()
    {
        QFETCH(QSize, picture);
        QFETCH(std::optional<double>, aspect);
        QFETCH(QRectF, expected);
        // The crop is in picture pixels, while the area and pictureInView() are in view
        // coordinates. The area starts at (20, 20), so a mix-up of the two would show.
        const KitCheckCropFrame frame(picture, aspect, QRectF(20, 20, 600, 400));
        QVERIFY2(nearRect(frame.crop(), expected), qPrintable(QDebug::toString(frame.crop())));
        // The whole picture is in view at the start, inside the area.
        QVERIFY(QRectF(20, 20, 600, 400)
                    .adjusted(-1e-9, -1e-9, 1e-9, 1e-9)
                    .contains(frame.pictureInView()));
        QCOMPARE(frame.zoom(), 1.0);
    }

    void cornerDragsKeepTheProportionTheMinimumAndThePicture()
    {
        // 800 x 400 shown at half size in a 400 x 200 area from (0, 0).
        KitCheckCropFrame frame(QSize(800, 400), 2.0, QRectF(0, 0, 400, 200));
        QVERIFY(nearRect(frame.crop(), QRectF(0, 0, 800, 400)));

        // Dragging the lower right corner inwards: the upper left stays, 2:1 is kept, and the
        // larger of the two movements decides.
        frame.dragCorner(KitCheckCropFrame::Handle::bottomRight, QPointF(300, 100));
        QVERIFY2(nearRect(frame.crop(), QRectF(0, 0, 600, 300)),
            qPrintable(QDebug::toString(frame.crop())));

        // Past the picture's edge: held at the edge, still 2:1.
        frame.dragCorner(KitCheckCropFrame::Handle::bottomRight, QPointF(900, 900));
        QVERIFY(nearRect(frame.crop(), QRectF(0, 0, 800, 400)));

        // The upper left corner past the opposite one: the smallest frame (24 view pixels on the
        // short side), still anchored at the lower right.
        frame.dragCorner(KitCheckCropFrame::Handle::topLeft, QPointF(1000, 1000));
        QVERIFY2(nearRect(frame.crop(), QRectF(800 - 96, 400 - 48, 96, 48)),
            qPrintable(QDebug::toString(frame.crop())));

        // A free frame takes each axis on its own.
        KitCheckCropFrame free(QSize(800, 400), std::nullopt, QRectF(0, 0, 400, 200));
        // The pointer is at (400, 300) in the picture and the lower left corner (0, 400) stays,
        // which leaves 400 by 100 with its top at 300.
        free.dragCorner(KitCheckCropFrame::Handle::topRight, QPointF(200, 150));
        QVERIFY(nearRect(free.crop(), QRectF(0, 300, 400, 100)));
    }

    void theFrameMovesWithinThePicture()
    {
        KitCheckCropFrame frame(QSize(800, 400), 1.0, QRectF(0, 0, 400, 200));
        QVERIFY(nearRect(frame.crop(), QRectF(200, 0, 400, 400)));
        // handleAt() takes view coordinates. The crop from 200 to 600 is seen from 100 to 300, so
        // x = 40 is over the picture but outside the frame.
        QCOMPARE(frame.handleAt(QPointF(200, 100)), KitCheckCropFrame::Handle::inside);
        QCOMPARE(frame.handleAt(QPointF(100, 2)), KitCheckCropFrame::Handle::topLeft);
        QCOMPARE(frame.handleAt(QPointF(40, 100)), KitCheckCropFrame::Handle::none);
        frame.moveFrame(QPointF(-30, 0)); // 60 picture pixels
        QVERIFY(nearRect(frame.crop(), QRectF(140, 0, 400, 400)));
        // A move stops at the picture's edge and never shrinks the frame. The frame is as high as
        // the picture, so the 50 downwards has no effect at all.
        frame.moveFrame(QPointF(-1000, 50));
        QVERIFY(nearRect(frame.crop(), QRectF(0, 0, 400, 400)));
        frame.moveFrame(QPointF(1000, 0));
        QVERIFY(nearRect(frame.crop(), QRectF(400, 0, 400, 400)));
    }

    void zoomStaysWithin1And8AndMovesOnlyTheView()
    {
        KitCheckCropFrame frame(QSize(800, 400), std::nullopt, QRectF(0, 0, 400, 200));
        const QRectF crop = frame.crop();
        const QPointF pointer(100, 50);
        // The picture point under the pointer, (200, 100) here, has to stay under it while
        // zooming.
        const QPointF under = frame.toPicture(pointer);
        frame.zoomAt(pointer, 2.0);
        QCOMPARE(frame.zoom(), 2.0);
        QVERIFY(near(frame.toPicture(pointer).x(), under.x()));
        QVERIFY(near(frame.toPicture(pointer).y(), under.y()));
        QCOMPARE(frame.crop(), crop);
        // The factor multiplies the present zoom: 2 * 100 would give 200, so the upper limit takes
        // over.
        frame.zoomAt(pointer, 100.0);
        QCOMPARE(frame.zoom(), KitCheckCropFrame::kMaxZoom);
        // Zoomed in, the picture still covers the area: no empty band at its edges.
        QVERIFY(frame.pictureInView().contains(frame.area()));
        // A pan far to the lower right stops when the picture's left edge meets the area's left
        // edge, at x = 0.
        frame.pan(QPointF(5000, 5000));
        QVERIFY(frame.pictureInView().contains(frame.area()));
        QVERIFY(near(frame.pictureInView().topLeft().x(), 0));
        // The lower limit is 1, where the whole picture fits again; the earlier pan must leave no
        // offset behind.
        frame.zoomAt(pointer, 0.001);
        QCOMPARE(frame.zoom(), 1.0);
        QVERIFY(nearRect(frame.pictureInView(), QRectF(0, 0, 400, 200)));
        QCOMPARE(frame.crop(), crop);

        // A new size of the view keeps the crop.
        frame.dragCorner(KitCheckCropFrame::Handle::bottomRight, QPointF(200, 100));
        const QRectF chosen = frame.crop();
        frame.setArea(QRectF(20, 20, 1000, 300));
        QCOMPARE(frame.crop(), chosen);
        frame.reset();
        QVERIFY(nearRect(frame.crop(), QRectF(0, 0, 800, 400)));
    }

    // The kit's 30 by 40 canvas gives 4:3 over a wide picture and 3:4 over a tall one; the
    // written PNG holds exactly the framed pixels.
    void writesTheFrameAsAPng_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<std::optional<double>>("ratio");
        QTest::addColumn<QRectF>("crop");
        QTest::addColumn<QSize>("written");
        // The crop is 533.3 wide and is not enlarged, so the written width is only rounded, to
        // 533.
        QTest::newRow("wide picture, 4:3")
            << QSize(800, 400) << std::optional(4 / 3.0) << QRectF(400 / 3.0, 0, 1600 / 3.0, 400)
            << QSize(533, 400);
        QTest::newRow("tall picture, 3:4") << QSize(300, 800) << std::optional(4 / 3.0)
                                           << QRectF(0, 200, 300, 400) << QSize(300, 400);
        // 5000 is brought down to 2048, and 1000 * 2048 / 5000 = 409.6 rounds to 410.
        QTest::newRow("large, free") << QSize(5000, 1000) << std::optional<double>()
                                     << QRectF(0, 0, 5000, 1000) << QSize(2048, 410);
    }
    void writesTheFrameAsAPng()
    {
        QFETCH(QSize, picture);
        QFETCH(std::optional<double>, ratio);
        QFETCH(QRectF, crop);
        QFETCH(QSize, written);
        const QImage source = gradient(picture);
        openPage(source, ratio);
        QVERIFY(nearRect(page_->frame().crop(), crop, 1e-6));

        QTest::mouseClick(button("kitCheckCropDone"), Qt::LeftButton);
        // The crop finishes after the click has returned, so the test keeps the event loop running
        // until the close arrives.
        QTRY_COMPARE(closes_.size(), 1);
        QVERIFY(closes_[0].has_value());
        const QString file = *closes_[0];
        QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("kit_check_%1.png").arg(kNowMs));
        QCOMPARE(QFileInfo(file).absolutePath(), QDir(outFolder()).absolutePath());
        QImageReader reader(file);
        QCOMPARE(reader.format(), QByteArray("png"));
        const QImage out = reader.read();
        QCOMPARE(out.size(), written);

        // Sample the written picture: each pixel shows the part of the source under it.
        const double sx = crop.width() / out.width();
        const double sy = crop.height() / out.height();
        for (const QPointF at :
            { QPointF(0.1, 0.1), QPointF(0.5, 0.5), QPointF(0.9, 0.2), QPointF(0.3, 0.95) }) {
            const int x = static_cast<int>(at.x() * out.width());
            const int y = static_cast<int>(at.y() * out.height());
            // The half takes the centre of the written pixel. For the large picture, 0.1 of 2048
            // gives x = 204, and 204.5 * 2.4414 = 499.3, so source column 499 is expected.
            const QPointF from(crop.x() + (x + 0.5) * sx, crop.y() + (y + 0.5) * sy);
            // Held at the last column and row, so rounding can't ask for a pixel outside the
            // source.
            const QRgb expected = source.pixel(std::min(picture.width() - 1, int(from.x())),
                std::min(picture.height() - 1, int(from.y())));
            const QRgb got = out.pixel(x, y);
            // Scaling blends neighbours, so a few levels of difference are allowed. Over 400 rows
            // green rises by 255, so 4 levels are about 6 rows. Blue is the same everywhere and
            // would tell nothing.
            QVERIFY2(std::abs(qRed(got) - qRed(expected)) <= 4
                    && std::abs(qGreen(got) - qGreen(expected)) <= 4,
                qPrintable(QStringLiteral("at %1,%2: %3 for %4")
                               .arg(x)
                               .arg(y)
                               .arg(QColor(got).name(), QColor(expected).name())));
        }
    }

    void aSecondPressWhileBusyCropsOnce()
    {
        openPage(gradient(QSize(400, 300)), std::nullopt);
        QAbstractButton *done = button("kitCheckCropDone");
        QTest::mouseClick(done, Qt::LeftButton);
        // Checked before the event loop runs again: the page has to be busy, and its button
        // disabled, by the time the first click returns.
        QVERIFY(page_->isBusy());
        QVERIFY(!done->isEnabled());
        QTest::mouseClick(done, Qt::LeftButton);
        QTRY_COMPARE(closes_.size(), 1);
        // Leaves time for a second close to arrive; the count above would already be met by the
        // first.
        QTest::qWait(50);
        QCOMPARE(closes_.size(), 1);
        QCOMPARE(QDir(outFolder()).entryList(QDir::Files).size(), 1);
    }

    void resetPutsTheFrameAndTheZoomBack()
    {
        openPage(gradient(QSize(800, 400)), 1.0);
        const QRectF initial = page_->frame().crop();
        QWidget *editor = page_->findChild<QWidget *>(QStringLiteral("kitCheckCropEditor"));
        QVERIFY(editor);

        // Drag the lower right handle towards the middle, then the frame itself.
        const QRectF frame = page_->frame().frameInView();
        // Two pixels inside the corner, so that the press lands on the handle and within the
        // frame.
        const QPoint corner = frame.bottomRight().toPoint() - QPoint(2, 2);
        QTest::mousePress(editor, Qt::LeftButton, {}, corner);
        QTest::mouseMove(editor, corner - QPoint(80, 80));
        QTest::mouseRelease(editor, Qt::LeftButton, {}, corner - QPoint(80, 80));
        const QRectF smaller = page_->frame().crop();
        QVERIFY(smaller.width() < initial.width());
        // The page was opened with a ratio of 1, so the crop must still be square after the drag.
        QVERIFY(near(smaller.width(), smaller.height()));
        QVERIFY(near(smaller.topLeft().x(), initial.topLeft().x()));

        const QPoint inside = page_->frame().frameInView().center().toPoint();
        QTest::mousePress(editor, Qt::LeftButton, {}, inside);
        QTest::mouseMove(editor, inside - QPoint(40, 0));
        QTest::mouseRelease(editor, Qt::LeftButton, {}, inside - QPoint(40, 0));
        // The first drag kept the upper left corner, at x = 200, so the frame has room to move
        // left.
        QVERIFY(page_->frame().crop().x() < smaller.x());

        // The wheel zooms in.
        QWheelEvent wheel(QPointF(editor->rect().center()),
            editor->mapToGlobal(QPointF(editor->rect().center())),
            QPoint(),
            QPoint(0, 240),
            Qt::NoButton,
            Qt::NoModifier,
            Qt::NoScrollPhase,
            false);
        QApplication::sendEvent(editor, &wheel);
        QVERIFY(page_->frame().zoom() > 1.0);

        QTest::mouseClick(button("kitCheckCropReset"), Qt::LeftButton);
        QVERIFY(nearRect(page_->frame().crop(), initial));
        QCOMPARE(page_->frame().zoom(), 1.0);
        // Reset only restores the frame; it must not count as a close.
        QVERIFY(closes_.isEmpty());
    }

    void cancelAndBackCloseWithNothing_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("cancel") << "kitCheckCropCancel";
        QTest::newRow("back") << "kitCheckCropBack";
    }
    void cancelAndBackCloseWithNothing()
    {
        QFETCH(QString, control);
        openPage(gradient(QSize(400, 300)), std::nullopt);
        QTest::mouseClick(button(qPrintable(control)), Qt::LeftButton);
        // No waiting here: both controls have to close the page during the click itself.
        QCOMPARE(closes_.size(), 1);
        QVERIFY(!closes_[0].has_value());
        QTest::qWait(20);
        // The listing is also empty when the folder was never made, so either outcome passes.
        QVERIFY(QDir(outFolder()).entryList(QDir::Files).isEmpty());
    }

    void closesItsRouteWithTheFile()
    {
        // With this mask a folder would by default be created as 0755 and a file as 0644, so the
        // 0700 and 0600 below show that the page sets the modes itself.
        const test::ScopedUmask mask(022);
        const QString picture = folder_->filePath(QStringLiteral("in.png"));
        QVERIFY(gradient(QSize(300, 200)).save(picture));
        KitCheckCropPage::Options options;
        options.outputFolder = folder_->filePath(QStringLiteral("out"));
        // No closer is set, so the result has to travel through the route. The page is not kept in
        // page_, so button() can't find its controls and cleanup() doesn't delete it directly.
        auto *page = new KitCheckCropPage(picture, options);
        page->resize(600, 500);
        QSignalSpy loaded(page, &KitCheckCropPage::pictureLoaded);
        Route::Options route;
        route.name = QStringLiteral("Kit Check Crop");
        auto pushed
            = screen_->navigator().push(RouteHandle<QString>(new CenteredRoute(page, route)));
        QTRY_COMPARE(loaded.size(), 1);
        QTest::mouseClick(
            page->findChild<QAbstractButton *>(QStringLiteral("kitCheckCropDone")), Qt::LeftButton);
        // The task from push() ends when the route closes and carries the path of the written
        // file.
        const std::optional<QString> file = test::awaitTask(std::move(pushed));
        QVERIFY(file.has_value());
        QVERIFY(file->startsWith(folder_->filePath(QStringLiteral("out/kit_check_"))));
        QCOMPARE(QImage(*file).size(), QSize(300, 200));
        // The person's pictures are for their eyes only, whatever the file creation mask.
        QCOMPARE(test::permissionBits(folder_->filePath(QStringLiteral("out"))), 0700);
        QCOMPARE(test::permissionBits(*file), 0600);
    }

    void anUnreadablePictureIsLoggedAndNothingIsCropped()
    {
        const QString picture = folder_->filePath(QStringLiteral("broken.png"));
        QFile broken(picture);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("no picture here");
        broken.close();
        // Capturing starts before the page exists, so that no message about the decoding is
        // missed.
        LogCapture log;
        KitCheckCropPage::Options options;
        options.outputFolder = outFolder();
        // Built by hand because openPage() saves a valid picture and then waits until it is ready.
        page_ = new KitCheckCropPage(picture, options, screen_->window());
        QSignalSpy loaded(page_, &KitCheckCropPage::pictureLoaded);
        page_->setCloser([this](std::optional<QString> file) { closes_.append(file); });
        QTRY_COMPARE(loaded.size(), 1);
        // The signal is sent for a failed load too, with false as its first argument.
        QCOMPARE(loaded[0][0].toBool(), false);
        QCOMPARE(log.count(LogCapture::Level::error, "Decoding the picture to crop failed: "), 1);
        QTest::mouseClick(button("kitCheckCropDone"), Qt::LeftButton);
        QTest::qWait(20);
        QVERIFY(closes_.isEmpty());
        QVERIFY(!page_->isBusy());
    }

    void aFailedWriteIsLoggedAndThePageStaysUsable()
    {
        // The folder cannot be made: a file stands where it would go.
        QFile blocker(folder_->filePath(QStringLiteral("blocked")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        LogCapture log;
        openPage(gradient(QSize(300, 200)),
            std::nullopt,
            folder_->filePath(QStringLiteral("blocked/crops")));
        QAbstractButton *done = button("kitCheckCropDone");
        QTest::mouseClick(done, Qt::LeftButton);
        // The failure must end the busy state, or Done would stay disabled and the person could
        // not try again.
        QTRY_VERIFY(!page_->isBusy());
        QVERIFY(done->isEnabled());
        QVERIFY(closes_.isEmpty());
        QCOMPARE(log.count(LogCapture::Level::error,
                     "Cropping the kit check picture failed: cannot create the folder"),
            1);
        // Cancel still answers.
        QTest::mouseClick(button("kitCheckCropCancel"), Qt::LeftButton);
        QCOMPARE(closes_.size(), 1);
        QVERIFY(!closes_[0].has_value());
    }

    void showsTheGivenTextsOrItsOwn()
    {
        openPage(gradient(QSize(300, 200)), std::nullopt);
        QCOMPARE(button("kitCheckCropDone")->text(), QStringLiteral("Check again"));
        QCOMPARE(button("kitCheckCropReset")->text(), QStringLiteral("Reset"));
        QCOMPARE(button("kitCheckCropCancel")->text(), QStringLiteral("Cancel"));
        auto *hint = page_->findChild<QLabel *>(QStringLiteral("kitCheckCropHint"));
        QVERIFY(hint);
        QVERIFY(hint->text().contains(QStringLiteral("Frame just the picture of the kit.")));

        // Frees the first page so that page_ can hold one with its own options; page_ becomes null
        // by itself.
        delete page_;
        KitCheckCropPage::Options options;
        options.hint = LocalizedText(QStringLiteral("Leave the box out & all"));
        options.actionLabel = LocalizedText(QStringLiteral("Done"));
        page_ = new KitCheckCropPage(QStringLiteral("unused.png"), options, screen_->window());
        QCOMPARE(button("kitCheckCropDone")->text(), QStringLiteral("Done"));
        hint = page_->findChild<QLabel *>(QStringLiteral("kitCheckCropHint"));
        // The label's text is markup, so a given hint has to be escaped: the plain & must appear
        // as &amp;.
        QVERIFY(hint->text().contains(QStringLiteral("Leave the box out &amp; all")));
        screen_->setLanguage(QStringLiteral("de"));
        // The page's own text follows the language. Once Reset has changed, the switch has reached
        // the page, so the check of Done below proves that a given text stays as it was.
        QTRY_COMPARE(button("kitCheckCropReset")->text(), QStringLiteral("Zurücksetzen"));
        QCOMPARE(button("kitCheckCropDone")->text(), QStringLiteral("Done"));
    }

private:
    // Saves the picture, opens a page on it and returns once it is decoded. Without an output
    // folder the page writes to outFolder().
    void openPage(
        const QImage &picture, std::optional<double> ratio, const QString &outputFolder = {})
    {
        const QString file = folder_->filePath(QStringLiteral("picture.png"));
        QVERIFY(picture.save(file));
        KitCheckCropPage::Options options;
        options.frameRatio = ratio;
        options.outputFolder = outputFolder.isEmpty() ? outFolder() : outputFolder;
        page_ = new KitCheckCropPage(file, options, screen_->window());
        // The closer only records the result, so the page stays alive after a close and can still
        // be examined.
        page_->setCloser([this](std::optional<QString> cropped) { closes_.append(cropped); });
        page_->resize(900, 720);
        page_->show();
        QTRY_VERIFY(page_->isPictureReady());
    }

    // Where the pages write, apart from the pictures they are given.
    [[nodiscard]] QString outFolder() const { return folder_->filePath(QStringLiteral("out")); }

    // Looks only inside page_, which must be set. A missing button ends the whole run with its
    // name, so callers need no null check.
    [[nodiscard]] QAbstractButton *button(const char *name) const
    {
        auto *found = page_->findChild<QAbstractButton *>(QLatin1String(name));
        if (!found)
            qFatal("no button %s", name);
        return found;
    }

    std::unique_ptr<test::ScreenFixture> screen_;
    std::unique_ptr<QTemporaryDir> folder_;
    // Owned by the screen's window through its parent; the QPointer turns null if the page is
    // deleted from there.
    QPointer<KitCheckCropPage> page_;
    // One entry for each close, in order: the written file's path, or no value when the page was
    // left without a crop.
    QList<std::optional<QString>> closes_;
};

// The class with Q_OBJECT is declared in a .cpp, so its moc code has to be included at the end,
// after the declaration.
MOSALO_TEST(KitCheckCropPageTest)
#include "kit_check_crop_page_test.moc"
