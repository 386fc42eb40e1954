/*
 * Feeds an ImageDropTarget and the paste functions with made-up drags, key events and mime data,
 * and checks which image paths come out. Dropped files reach received_ through the target's
 * callback. Pasted data goes through imageFilesFromMimeData, either straight into a temporary
 * folder or by way of the clipboard and pastedImageFiles. init installs a clock that stands still,
 * because the names of pasted files carry its milliseconds. Tests that use the clipboard or the
 * real paste folder clear up after themselves at their end.
 */
#include "support/await_task.h"
#include "support/file_modes.h"
#include "support/log_capture.h"
#include "support/test_registry.h"
#include "utils/clock.h"
#include "utils/locator.h"
#include "widgets/image_drop_target.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

using namespace mosalo;

namespace {

// The paths need not exist, as they are only turned into file URLs. The caller owns the result and
// must keep it alive for as long as an event points to it.
std::unique_ptr<QMimeData> filesData(const QStringList &paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

// A real 4 by 3 PNG, encoded in memory.
QByteArray pngBytes()
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A real JPEG of one colour. The tests look for its size, 8 by 6, and for its green after the
// conversion to PNG.
QByteArray jpegBytes()
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(QColor(20, 160, 60));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// Whether the file holds a PNG of that size, by its bytes rather than its name.
bool holdsPng(const QString &path, QSize size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    const QImage image = QImage::fromData(bytes, "PNG");
    // The signature shows that the file is a PNG, and the decoded size that it is a whole picture.
    // A file that does not decode gives a null image, whose size matches no expected one.
    return bytes.startsWith("\x89PNG\r\n\x1a\n") && image.size() == size;
}

// Sends the enter event straight to the widget, with no drag session of the platform behind it.
void drag(QWidget *target, const QMimeData *data)
{
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
}

// The enter event comes first, as in a real drag. The drop is sent even when the enter was
// refused, so the target has to turn the drop down by itself. The result tells whether it accepted
// the drop.
bool drop(QWidget *target, const QMimeData *data)
{
    drag(target, data);
    QDropEvent dropEvent(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropEvent);
    return dropEvent.isAccepted();
}

} // namespace

class ImageDropTargetTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QWidget> window_;
    // Owned by window_ as its parent, so it dangles from cleanup until the next init.
    ImageDropTarget *target_ = nullptr;
    // One entry for each call of the callback, so a test sees how the files were grouped as well
    // as which ones came.
    QList<QStringList> received_;
    std::shared_ptr<ManualClock> clock_;

private Q_SLOTS:
    void init()
    {
        // The milliseconds reappear in the file names the tests expect, as in
        // "pasted_1714550400123.png".
        clock_
            = std::make_shared<ManualClock>(QDateTime::fromMSecsSinceEpoch(1714550400123, Qt::UTC));
        setAppClock(clock_);
        // All tests run on one object, so what an earlier test received has to go.
        received_.clear();
        window_ = std::make_unique<QWidget>();
        window_->resize(400, 300);
        target_ = new ImageDropTarget([this](const QStringList &files) { received_ << files; },
            new QLabel(QStringLiteral("Drop here")),
            window_.get());
        target_->setGeometry(0, 0, 400, 200);
        window_->show();
    }
    void cleanup()
    {
        window_.reset();
        setAppClock(nullptr);
    }

    void takesDroppedImagesInDropOrder()
    {
        const auto data = filesData({ "/p/a.pdf", "/p/b.PNG", "/p/notes.txt", "/p/c.jpeg" });
        QVERIFY(drop(target_, data.get()));
        // The PDF and the text file are left out without spoiling the drop, and both images arrive
        // in a single call.
        QCOMPARE(received_, (QList<QStringList> { { "/p/b.PNG", "/p/c.jpeg" } }));
    }

    void acceptsEveryImageExtensionInAnyCase_data()
    {
        QTest::addColumn<QString>("path");
        // The rows come from the list the widget code itself offers, so a new extension is tested
        // without a change here.
        for (const QString &extension : acceptedImageExtensions()) {
            QTest::newRow(qPrintable(extension)) << QStringLiteral("/p/x") + extension;
            QTest::newRow(qPrintable(extension.toUpper()))
                << QStringLiteral("/p/x") + extension.toUpper();
        }
    }
    void acceptsEveryImageExtensionInAnyCase()
    {
        QFETCH(QString, path);
        QVERIFY(isAcceptedImagePath(path));
    }

    void refusesADropOfOtherFiles()
    {
        // Only the last ending counts, and a bare name that equals an extension is no ending.
        QVERIFY(!isAcceptedImagePath(QStringLiteral("/p/picture.png.pdf")));
        QVERIFY(!isAcceptedImagePath(QStringLiteral("/p/png")));
        const auto data = filesData({ "/p/kit.pdf" });
        QVERIFY(!drop(target_, data.get()));
        // Without an image in the drop the callback is not called at all, not even with an empty
        // list.
        QVERIFY(received_.isEmpty());
        QVERIFY(!target_->isDragging());
    }

    void tellsWhileADragHovers()
    {
        QSignalSpy changes(target_, &ImageDropTarget::draggingChanged);
        const auto data = filesData({ "/p/a.png" });
        drag(target_, data.get());
        QVERIFY(target_->isDragging());
        QDragMoveEvent move(
            QPoint(6, 6), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target_, &move);
        QDragLeaveEvent leave;
        QApplication::sendEvent(target_, &leave);
        QVERIFY(!target_->isDragging());
        QCOMPARE(changes.count(), 2); // entered and left; moving changes nothing
    }

    void pastedImageDataBecomesAFileAndWinsOverPaths()
    {
        QTemporaryDir dir;
        QMimeData data;
        const QByteArray png = pngBytes();
        data.setData(QStringLiteral("image/png"), png);
        data.setUrls({ QUrl::fromLocalFile(QStringLiteral("/p/other.png")) });
        const QStringList files = imageFilesFromMimeData(&data, dir.path());
        // The picture data wins over the URL beside it, so only the newly written file comes back.
        QCOMPARE(files, QStringList { dir.filePath(QStringLiteral("pasted_1714550400123.png")) });
        QFile file(files.first());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Bytes that are a PNG already must arrive in the file unchanged.
        QCOMPARE(file.readAll(), png);

        // A second paste in the same millisecond keeps the first file.
        const QStringList again = imageFilesFromMimeData(&data, dir.path());
        QCOMPARE(again.size(), 1);
        // The clock stands still, so both pastes would take the same name, and the second has to
        // find another.
        QVERIFY(again.first() != files.first());
    }

    // The person's pictures are for their eyes only, whatever the file creation mask.
    void pastedPictureIsKeptForTheOwnerAlone()
    {
        // Under this mask a folder would usually get 0755 and a file 0644. Finding 0700 and 0600
        // shows that the paste sets the modes itself.
        const test::ScopedUmask mask(022);
        QTemporaryDir dir;
        // Neither of the two folders exists yet, so the paste has to create them.
        const QString folder = dir.filePath(QStringLiteral("cache/pasted"));
        QMimeData data;
        data.setData(QStringLiteral("image/png"), pngBytes());
        const QStringList files = imageFilesFromMimeData(&data, folder);
        QCOMPARE(files.size(), 1);
        QCOMPARE(test::permissionBits(folder), 0700);
        QCOMPARE(test::permissionBits(files.first()), 0600);
    }

    void pastedPictureWithoutPngBytesIsWrittenAsPng()
    {
        QTemporaryDir dir;
        QMimeData data;
        QImage image(2, 2, QImage::Format_RGB32);
        image.fill(Qt::blue);
        // This offers a decoded QImage and no encoded bytes, so the paste has to encode the
        // picture itself.
        data.setImageData(image);
        const QStringList files = imageFilesFromMimeData(&data, dir.path());
        QCOMPARE(files.size(), 1);
        // PNG loses nothing, so the colour can be compared exactly.
        QCOMPARE(QImage(files.first()).pixelColor(0, 0), QColor(Qt::blue));
    }

    // A file named ".png" holds a PNG, whatever the pasteboard offered.
    void pastedPictureDataIsStoredAsARealPng_data()
    {
        // The type the data claims to have. The bytes are a JPEG in both rows, so a claim of
        // "image/png" cannot be taken at its word.
        QTest::addColumn<QString>("format");
        QTest::newRow("JPEG bytes offered as PNG") << "image/png";
        QTest::newRow("JPEG bytes offered as JPEG") << "image/jpeg";
    }

    void pastedPictureDataIsStoredAsARealPng()
    {
        QFETCH(QString, format);
        QTemporaryDir dir;
        QMimeData data;
        data.setData(format, jpegBytes());
        const QStringList files = imageFilesFromMimeData(&data, dir.path());
        QCOMPARE(files, QStringList { dir.filePath(QStringLiteral("pasted_1714550400123.png")) });
        QVERIFY(holdsPng(files.first(), QSize(8, 6)));
        const QColor pixel = QImage(files.first()).pixelColor(4, 3);
        // JPEG changes colours slightly, hence the margin of 12 around the green of 160 and the
        // red of 20.
        QVERIFY(qAbs(pixel.green() - 160) < 12 && qAbs(pixel.red() - 20) < 12);
    }

    void undecodableImageDataGivesNoFile()
    {
        test::LogCapture log;
        QTemporaryDir dir;
        QMimeData data;
        data.setData(QStringLiteral("image/png"), QByteArray("not a picture at all"));
        data.setUrls({ QUrl::fromLocalFile(QStringLiteral("/p/other.png")) });
        // Broken picture data does not fall back to the URL offered with it.
        QCOMPARE(imageFilesFromMimeData(&data, dir.path()), QStringList());
        // No empty or half-written file may stay behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
        QCOMPARE(log.count(test::LogCapture::Level::error,
                     QStringLiteral("Reading the clipboard failed: ")),
            1);
    }

    void pastedImageDataGoesToThePasteFolderAsAPng()
    {
        auto *data = new QMimeData;
        data->setData(QStringLiteral("image/jpeg"), jpegBytes());
        // The clipboard takes ownership of the data, which is why it is made with a plain new.
        QGuiApplication::clipboard()->setMimeData(data);
        const QStringList files = test::awaitTask(pastedImageFiles());
        // Cleared only after the task has finished, since the task reads the clipboard.
        QGuiApplication::clipboard()->clear();
        QCOMPARE(files.size(), 1);
        QVERIFY(isPastedImageFile(files.first()));
        QVERIFY(holdsPng(files.first(), QSize(8, 6)));
        // This paste went to the real paste folder, which no temporary folder clears away.
        QVERIFY(QFile::remove(files.first()));
    }

    // Only what the paste wrote may be deleted by whoever takes it: never a file elsewhere,
    // whatever its name.
    void onlyFilesOfThePasteFolderCountAsPasted()
    {
        QMimeData data;
        data.setData(QStringLiteral("image/png"), pngBytes());
        // value(0) gives an empty string if nothing was pasted, so the next check fails cleanly
        // where first() would not.
        const QString pasted = imageFilesFromMimeData(&data, pastedImagesFolder()).value(0);
        QVERIFY(isPastedImageFile(pasted));
        // A detour through ".." that ends in the paste folder still counts, so the folder has to
        // be compared as a resolved path and not as text.
        QVERIFY(isPastedImageFile(
            pastedImagesFolder() + QStringLiteral("/../pasted/") + QFileInfo(pasted).fileName()));
        QTemporaryDir dir;
        const QString elsewhere = imageFilesFromMimeData(&data, dir.path()).value(0);
        // The name has the same pattern as a real paste, so only the folder can tell the two
        // apart.
        QVERIFY(QFileInfo(elsewhere).fileName().startsWith(QStringLiteral("pasted_")));
        QVERIFY(!isPastedImageFile(elsewhere));
        QVERIFY(!isPastedImageFile(QString()));
        QVERIFY(QFile::remove(pasted));
    }

    void pastedFilePathsGiveTheirImages()
    {
        QTemporaryDir dir;
        const auto data = filesData({ "/p/a.heic", "/p/b.docx", "/p/c.tiff" });
        // Paths are passed on as they are, in their order; the files need not exist and nothing is
        // copied.
        QCOMPARE(imageFilesFromMimeData(data.get(), dir.path()),
            (QStringList { "/p/a.heic", "/p/c.tiff" }));
        QMimeData text;
        text.setText(QStringLiteral("hello"));
        QCOMPARE(imageFilesFromMimeData(&text, dir.path()), QStringList());
        // Null mime data is allowed and gives an empty list.
        QCOMPARE(imageFilesFromMimeData(nullptr, dir.path()), QStringList());
    }

    void readsTheSystemPasteboard()
    {
        // release() hands the data over to the clipboard, which owns it from here.
        QGuiApplication::clipboard()->setMimeData(filesData({ "/p/pasted.webp" }).release());
        QCOMPARE(test::awaitTask(pastedImageFiles()), QStringList { "/p/pasted.webp" });
        QGuiApplication::clipboard()->clear();
    }

    void unwritableFolderIsLoggedAndGivesNothing()
    {
        test::LogCapture log;
        QTemporaryDir dir;
        // A plain file stands where a folder is needed, so "blocker/sub" cannot be created. Unlike
        // a folder without write permission, this also stops a privileged user.
        QFile blocker(dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QMimeData data;
        data.setData(QStringLiteral("image/png"), pngBytes());
        QCOMPARE(imageFilesFromMimeData(&data, dir.filePath(QStringLiteral("blocker/sub"))),
            QStringList());
        QCOMPARE(log.count(test::LogCapture::Level::error,
                     QStringLiteral("Reading the clipboard failed: ")),
            1);
    }

    void ctrlVPastesOutsideTextFieldsOnce()
    {
        int pastes = 0;
        const auto paste = [&pastes] { ++pastes; };
        target_->setFocus();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("v"));
        QCOMPARE(handleImagePasteKey(press, paste), KeyEventResult::handled);
        // The last argument marks an automatic repeat: holding the keys down must not paste again.
        QKeyEvent repeat(
            QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("v"), true);
        QCOMPARE(handleImagePasteKey(repeat, paste), KeyEventResult::ignored);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier, QStringLiteral("v"));
        QCOMPARE(handleImagePasteKey(release, paste), KeyEventResult::ignored);
        QKeyEvent plainV(QEvent::KeyPress, Qt::Key_V, Qt::NoModifier, QStringLiteral("v"));
        QCOMPARE(handleImagePasteKey(plainV, paste), KeyEventResult::ignored);
        QKeyEvent ctrlC(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
        QCOMPARE(handleImagePasteKey(ctrlC, paste), KeyEventResult::ignored);
        // Of the five events only the first press pasted.
        QCOMPARE(pastes, 1);
    }

    void ctrlVInAFocusedTextFieldIsLeftToTheField()
    {
        auto *field = new QLineEdit(window_.get());
        field->show();
        window_->activateWindow();
        field->setFocus();
        // Focus arrives some time after the window is activated, so it has to be awaited.
        QTRY_VERIFY(field->hasFocus());
        QVERIFY(isEditingText());
        int pastes = 0;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("v"));
        // Ignoring the key leaves it to the field, which then pastes its own text.
        QCOMPARE(handleImagePasteKey(press, [&pastes] { ++pastes; }), KeyEventResult::ignored);
        QCOMPARE(pastes, 0);
        // A read-only field cannot take a paste, so it does not count as editing even while it has
        // the focus.
        field->setReadOnly(true);
        QVERIFY(!isEditingText());
    }

    void namesThePasteShortcutAsThePlatformDoes()
    {
        QCOMPARE(pasteShortcutText(), QStringLiteral("Ctrl+V"));
    }
};

MOSALO_TEST(ImageDropTargetTest)
#include "image_drop_target_test.moc"
