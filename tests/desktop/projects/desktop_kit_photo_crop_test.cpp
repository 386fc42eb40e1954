// The desktop crop dialog of a kit's cover: its route, size and closing rules, and what it
// completes with; and its pictures while loading, after a failed load and while cropping.
#include "desktop/projects/desktop_kit_photo_crop.h"
#include "pages/kit_check/kit_check_crop_page.h"
#include "pages/projects/kit_photo.h"
#include "pages/projects/kit_photo_crop_page.h"
#include "services/app_image_cache_manager.h"
#include "support/await_task.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/test_registry.h"
#include "widgets/navigator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

using namespace mosalo;

namespace {

// Drives the crop dialog in a screen fixture's window, with a replaceable loader that serves a
// generated cover. The dialog tests start through open(), which hands the dialog's task to
// Running; its coroutine stores what the dialog gave in result_ and then sets the flag the tests
// poll. The loader and the output folder outlast a single test, so init() prepares them and
// cleanup() clears them once the dialog has completed. The screenshot scene at the end uses
// loaders that wait, to show the dialog loading, failed and cropping.
constexpr auto kCover = "https://photos.example/alice/cover.jpg";

// A cover of the kind a shop shows: a picture on a frame of another colour.
QString savedCover(const QString &path, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(235, 232, 226));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The frame is a tenth of each side: an 800 x 400 cover has borders of 80 and 40 around a 640
    // x 320 picture.
    const QRect inner = image.rect().adjusted(
        size.width() / 10, size.height() / 10, -size.width() / 10, -size.height() / 10);
    QLinearGradient sky(inner.topLeft(), inner.bottomLeft());
    sky.setColorAt(0, QColor(70, 130, 200));
    sky.setColorAt(1, QColor(250, 200, 120));
    painter.fillRect(inner, sky);
    painter.setBrush(QColor(240, 190, 40));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(inner.center(), inner.width() / 6, inner.width() / 6);
    painter.end();
    if (!image.save(path))
        qFatal("Test cover not written");
    return path;
}

int filesIn(const QString &folder)
{
    // A folder that does not exist lists no files and counts as 0, so this also works after init()
    // has removed the output folder.
    return static_cast<int>(QDir(folder).entryList(QDir::Files).size());
}

} // namespace

class DesktopKitPhotoCropTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        screen_ = std::make_unique<test::ScreenFixture>();
        folder_ = std::make_unique<QTemporaryDir>();
        asked_.clear();
        cover_ = savedCover(folder_->filePath(QStringLiteral("cover.png")), QSize(800, 400));
        // The loader captures this test object, so cleanup() has to replace it.
        setKitPhotoLoader(
            [this](QString url) -> QCoro::Task<QString> { return serve(std::move(url)); });
        // Files left by an earlier run would spoil the exact counts the tests make in this folder.
        QDir(KitCheckCropPage::defaultOutputFolder()).removeRecursively();
    }
    void cleanup()
    {
        // Closes a dialog that a failed check left open, so that its task can complete.
        screen_->navigator().popUntilFirst();
        // The task writes into running_ and result_, so it must have finished before running_
        // goes. A test that never called open() has no running_ to wait for.
        if (running_)
            QTRY_VERIFY(running_->isReady());
        running_.reset();
        setKitPhotoLoader({});
        QDir(KitCheckCropPage::defaultOutputFolder()).removeRecursively();
        screen_.reset();
        folder_.reset();
    }

    void opensAsAFixedDialogAndEscapeGivesNoFile()
    {
        open(PictureDimensions { 30, 40, SizeMeasureUnit::cm });
        QCOMPARE(screen_->navigator().routeNames(),
            QStringList({ QStringLiteral("Home"), QStringLiteral("Kit Photo Crop") }));
        QCOMPARE(screen_->screenViews().last(), QStringLiteral("Kit Photo Crop"));
        auto *page
            = screen_->window()->findChild<KitPhotoCropPage *>(QStringLiteral("kitPhotoCrop"));
        QVERIFY(page);
        // cropView() is tested first because it may still be null on early tries, before the cover
        // has loaded.
        QTRY_VERIFY(page->cropView() && page->cropView()->isPictureReady());

        // 900 wide at most, and 32 clear of the 760-high window.
        const QWidget *dialog = screen_->navigator().topRoute()->content();
        // The height is 760 - 2 * 32 = 696.
        QCOMPARE(dialog->geometry(), QRect(100, 32, 900, 696));
        // The Escape below is sent to the focused widget, so the focus must first have moved into
        // the dialog.
        QTRY_VERIFY(dialog->isAncestorOf(QApplication::focusWidget()));

        // A click on the barrier leaves it open.
        QTest::mouseClick(screen_->navigator().topRoute(), Qt::LeftButton, {}, QPoint(20, 20));
        // (20, 20) is left of and above the dialog's corner at (100, 32), so the click met only
        // the barrier.
        QCOMPARE(screen_->navigator().overlayCount(), 1);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(running_->isReady());
        QVERIFY(!result_.has_value());
        QCOMPARE(screen_->navigator().overlayCount(), 0);
        QCOMPARE(filesIn(KitCheckCropPage::defaultOutputFolder()), 0);
        // One entry: the cover was asked for once, by the address given.
        QCOMPARE(asked_, QStringList { QString::fromLatin1(kCover) });
    }

    void doneGivesTheCroppedFileAndCancelNone_data()
    {
        // The object name of the button to click.
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("file");
        QTest::newRow("done") << "kitPhotoCropDone" << true;
        QTest::newRow("cancel") << "kitPhotoCropCancel" << false;
    }
    void doneGivesTheCroppedFileAndCancelNone()
    {
        QFETCH(QString, control);
        QFETCH(bool, file);
        // The 800 x 400 cover is wider than 4:3, so its height limits the frame: 400 * 4 / 3 =
        // 533.3, or 533 whole pixels.
        open(PictureDimensions { 30, 40, SizeMeasureUnit::cm });
        auto *page
            = screen_->window()->findChild<KitPhotoCropPage *>(QStringLiteral("kitPhotoCrop"));
        QTRY_VERIFY(page->cropView() && page->cropView()->isPictureReady());
        QTest::mouseClick(page->findChild<QAbstractButton *>(control), Qt::LeftButton);
        QTRY_VERIFY(running_->isReady());
        QCOMPARE(result_.has_value(), file);
        if (file) {
            // The 30 x 40 kit over a wide cover: the largest 4:3 frame, 533 x 400.
            QCOMPARE(QImage(*result_).size(), QSize(533, 400));
            QCOMPARE(QFileInfo(*result_).absolutePath(),
                QDir(KitCheckCropPage::defaultOutputFolder()).absolutePath());
        }
        // Counts the whole folder, so Done may leave nothing beside its result and Cancel nothing
        // at all.
        QCOMPARE(filesIn(KitCheckCropPage::defaultOutputFolder()), file ? 1 : 0);
    }

    void withoutANavigatorNothingOpens()
    {
        QWidget lonely;
        QVERIFY(!test::awaitTask(showDesktopKitPhotoCrop(&lonely, kCover, std::nullopt)));
        // No address was asked for, so the call ended without starting a load.
        QVERIFY(asked_.isEmpty());
    }

private:
    void open(std::optional<PictureDimensions> size)
    {
        result_.reset();
        running_ = std::make_unique<Running>();
        // A QCoro task runs at once up to its first wait, so the route is already there when
        // open() returns; the first test compares route names without retrying.
        running_->start(showDesktopKitPhotoCrop(screen_->window(), kCover, size), result_);
    }

    QCoro::Task<QString> serve(QString url)
    {
        asked_ << url;
        // Answers without waiting, unlike the loaders of the screenshot scene.
        co_return cover_;
    }

    // Keeps the dialog's task and notes when it has completed.
    struct Running {
        std::optional<QCoro::Task<>> task;
        // Set after the result is stored, so once it is true result_ can be read.
        bool ready = false;
        [[nodiscard]] bool isReady() const { return ready; }
        void start(QCoro::Task<std::optional<QString>> showing, std::optional<QString> &result)
        {
            task.emplace(run(std::move(showing), &result, &ready));
        }
        // Static, with pointers to what it fills in: both targets must outlive the coroutine,
        // which is why cleanup() waits for it.
        static QCoro::Task<> run(QCoro::Task<std::optional<QString>> showing,
            std::optional<QString> *result,
            bool *ready)
        {
            *result = co_await std::move(showing);
            *ready = true;
        }
    };

    std::unique_ptr<test::ScreenFixture> screen_;
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<Running> running_;
    std::optional<QString> result_;
    QString cover_;
    QStringList asked_;
};

MOSALO_TEST(DesktopKitPhotoCropTest)

namespace {

// Answers the dialog's load after a wait, with the cover or a failure.
QCoro::Task<QString> pictureLoader(QString file, bool fail)
{
    QTimer wait;
    wait.start(10);
    co_await wait;
    // The exception is kept in the task and thrown again where the dialog's side awaits it.
    if (fail)
        throw AppImageCacheException(QString::fromLatin1(kCover), 503, QStringLiteral("Down"));
    co_return file;
}

// The dialog over the workspace-sized window, its loader answering as given.
void showCropDialog(
    test::ScreenshotScene &scene, std::function<QCoro::Task<QString>(QString)> loader)
{
    setKitPhotoLoader(std::move(loader));
    // The task is not kept, as the scene needs no result; it closes the dialog through the
    // navigator.
    [[maybe_unused]] auto showing = showDesktopKitPhotoCrop(
        scene.screen().window(), kCover, PictureDimensions { 30, 40, SizeMeasureUnit::cm });
}

// Still loading when the picture is taken; done before the scene ends.
QCoro::Task<QString> slowLoader(QString)
{
    QTimer wait;
    wait.start(500);
    co_await wait;
    co_return QString();
}

} // namespace

MOSALO_SCREENSHOT_SCENE(DesktopKitPhotoCrop, [](test::ScreenshotScene &scene) {
    // Holds the cover file, so it has to live until the last dialog has read it.
    QTemporaryDir folder;
    // At 3:2 this cover is wider than 4:3 too: the largest frame is about 1067 x 800, which leaves
    // strips at the sides.
    const QString cover
        = savedCover(folder.filePath(QStringLiteral("cover.png")), QSize(1200, 800));
    Navigator &navigator = scene.screen().navigator();

    showCropDialog(scene, [](QString url) { return slowLoader(std::move(url)); });
    // Taken without a wait, while the loader still has most of its 500 ms to go.
    scene.save(scene.screen().window(), QStringLiteral("kit_photo_crop_loading"));
    navigator.popUntilFirst();

    showCropDialog(scene, [](QString) { return pictureLoader(QString(), true); });
    // Time for the loader's 10 ms and for the failure to be drawn.
    QTest::qWait(100);
    scene.save(scene.screen().window(), QStringLiteral("kit_photo_crop_failed"));
    navigator.popUntilFirst();

    showCropDialog(scene, [cover](QString) { return pictureLoader(cover, false); });
    // Longer than for the failure, as the cover must also be read and shown.
    QTest::qWait(300);
    scene.save(scene.screen().window(), QStringLiteral("kit_photo_crop_cropping"));
    navigator.popUntilFirst();
    // With the 100 and 300 ms above this makes 500, enough for the slow loader of the first dialog
    // to finish.
    QTest::qWait(100);
    setKitPhotoLoader({});
    QDir(KitCheckCropPage::defaultOutputFolder()).removeRecursively();
})

#include "desktop_kit_photo_crop_test.moc"
