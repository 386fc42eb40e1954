// The photos pane as a person uses it, over the account's real kits repository and uploads to
// the stand-in's photo storage: the grid's columns, the order of the tiles and the gallery they
// open, adding by drop, paste and the picker (one file asks for its title, several do not), the
// add tile while an upload runs, and photos that cannot be shown.
#include "desktop/projects/panes/desktop_photos_pane.h"
#include "pages/projects/progress_photos/gallery_photo_view_wrapper.h"
#include "pages/projects/progress_photos/progress_photos_bloc.h"
#include "pages/tags/tags_test_account.h"
#include "repos/power_sync_projects_repository.h"
#include "services/image_uploads_service.h"
#include "styles/roles_of.h"
#include "support/await_task.h"
#include "support/photo_stand_in.h"
#include "support/pixels.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/test_registry.h"
#include "widgets/image_drop_target.h"
#include "widgets/navigator.h"
#include "widgets/photo_thumbnails.h"
#include "widgets/route.h"
#include "widgets/snack_bar.h"

#include <QCoro/QCoroSignal>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QUrl>

#include <memory>
#include <optional>

using namespace mosalo;

namespace {

// Holds the uploads that start while it is closed until it opens.
class UploadGate final : public QObject {
    Q_OBJECT
public:
    bool held = false;
    void open()
    {
        held = false;
        Q_EMIT opened();
    }
Q_SIGNALS:
    void opened();
};

QCoro::Task<std::optional<QString>> tokenAfter(
    QPointer<UploadGate> gate, const std::optional<QString> *token)
{
    while (gate && gate->held)
        co_await qCoro(gate.data(), &UploadGate::opened);
    co_return std::optional(*token);
}

// The address under which a picture of the test folder is shown.
QString photoAddress(const QString &name)
{
    return QStringLiteral("test-photo:") + name;
}

ProgressImageRecord photo(const QString &name, const QString &title, const QDate &date)
{
    return ProgressImageRecord { photoAddress(name),
        title,
        Instant(QDateTime(date, QTime(12, 0), QTimeZone::systemTimeZone())) };
}

Project kitWith(const QString &id, const QList<ProgressImageRecord> &photos)
{
    Project kit = Project::createEmptyProject(ProjectStatusTypes::started);
    kit.edit().documentID = id;
    kit.edit().projectName = QStringLiteral("Kit ") + id;
    kit.edit().progressImages = photos;
    return kit;
}

// One account for the pane: its kits over a temporary synchronised database, uploads to the
// stand-in's storage that the test may hold at the gate, and progress photos shown from
// pictures in a temporary folder ("test-photo:<file>"; any other address cannot be fetched).
class PhotosAccount final {
public:
    explicit PhotosAccount(const QList<Project> &kits)
        : photos_([folder = folder_.path()](QString url) -> QCoro::Task<QString> {
            if (!url.startsWith(QStringLiteral("test-photo:")))
                throw std::runtime_error("no such photo");
            co_return QDir(folder).filePath(url.mid(11));
        })
    {
        token_ = standIn_.server().auth().tokenFor("alice");
        ImageUploadsService::Dependencies uploads = standIn_.uploadsSignedInWith(token_);
        uploads.token = [gate = QPointer<UploadGate>(&gate_), token = &token_] {
            return tokenAfter(gate, token);
        };
        images_ = std::make_unique<ImageUploadsService>(std::move(uploads));
        account_.storeKits(kits);
        opened_ = account_.open();
    }
    ~PhotosAccount()
    {
        gate_.open();
        // Photo releases run unattended; let their answers arrive before the service goes.
        QTest::qWait(50);
        images_.reset();
    }
    PhotosAccount(const PhotosAccount &) = delete;
    PhotosAccount &operator=(const PhotosAccount &) = delete;

    [[nodiscard]] bool isReady() const { return opened_ && standIn_.isListening(); }

    DesktopPhotosPane *pane(QWidget *window,
        const QString &kitId,
        QRect geometry,
        ImageFileChooser chooser,
        PhotosGalleryOpener opener)
    {
        const std::optional<Project> kit = account_.projects().projectByDocumentId(kitId);
        if (!kit)
            qFatal("No stored kit");
        DesktopPhotosPaneServices services { account_.projects(),
            *images_,
            account_.analytics(),
            photos_,
            std::move(chooser),
            std::move(opener) };
        auto *pane = new DesktopPhotosPane(services, *kit, window);
        pane->setGeometry(geometry);
        pane->show();
        return pane;
    }

    [[nodiscard]] QList<ProgressImageRecord> storedPhotos(const QString &kitId) const
    {
        const std::optional<Project> kit = account_.projects().projectByDocumentId(kitId);
        return kit ? (*kit)->progressImages : QList<ProgressImageRecord>();
    }
    // Another device's photo, added to the stored kit.
    void storePhoto(const QString &kitId, const ProgressImageRecord &photo)
    {
        Project kit = account_.projects().projectByDocumentId(kitId).value();
        kit.edit().progressImages.append(photo);
        test::awaitTask(account_.projects().modifyProjectData(kit));
    }
    [[nodiscard]] QStringList storedTitles(const QString &kitId) const
    {
        QStringList titles;
        for (const ProgressImageRecord &each : storedPhotos(kitId))
            titles << each.title;
        return titles;
    }

    // A picture of one colour in the photo folder, shown as photoAddress(name).
    QString picture(const QString &name, QColor color) const
    {
        QImage image(QSize(400, 300), QImage::Format_RGB32);
        image.fill(color);
        const QString path = QDir(folder_.path()).filePath(name);
        if (!image.save(path))
            qFatal("Test picture not written");
        return path;
    }
    // A file in the photo folder that is no picture.
    QString notAPicture(const QString &name) const
    {
        const QString path = QDir(folder_.path()).filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("not a picture at all") <= 0)
            qFatal("Test file not written");
        return path;
    }
    // A picture to add, last changed on `changed`.
    QString pictureChangedOn(const QString &name, const QDate &changed) const
    {
        const QString path = picture(name, QColor(0xFF26A69A));
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite)
            || !file.setFileTime(
                QDateTime(changed, QTime(10, 0)), QFileDevice::FileModificationTime))
            qFatal("Test picture's time not set");
        return path;
    }

    [[nodiscard]] PhotoThumbnails &photos() { return photos_; }
    [[nodiscard]] UploadGate &gate() { return gate_; }

private:
    QTemporaryDir folder_;
    test::PhotoStandIn standIn_;
    std::optional<QString> token_;
    UploadGate gate_;
    std::unique_ptr<ImageUploadsService> images_;
    test::TagsTestAccount account_;
    PhotoThumbnails photos_;
    bool opened_ = false;
};

struct OpenedGallery {
    QList<ProgressImageRecord> photos;
    int index = -1;
    QString kitId;
};

void dropFiles(DesktopPhotosPane *pane, const QStringList &paths)
{
    auto *target = pane->findChild<QWidget *>(QStringLiteral("photosDropTarget"));
    QVERIFY(target);
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

void clickTile(DesktopPhotosPane *pane, int tile)
{
    const QRect rect = pane->tileRect(tile);
    QVERIFY(!rect.isEmpty());
    QTest::mouseClick(pane->gridViewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

// Ctrl+V as the keyboard sends it: to whatever has the focus.
void pressPaste()
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, Qt::Key_V, Qt::ControlModifier);
}

// The middle of a photo tile's picture (its top 4:3 part), in the grid's viewport.
QPoint pictureCentre(const QRect &tile)
{
    return { tile.center().x(), tile.top() + tile.width() * 3 / 8 };
}

const QString kKit = QStringLiteral("k1");

} // namespace

class DesktopPhotosPaneTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Pasted pictures go to the program's cache folder, which every test program shares: this
    // one takes a folder of its own, so that the files it counts are only its own.
    void initTestCase()
    {
        sharedName_ = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName(sharedName_ + QStringLiteral("-photos-")
            + QString::number(QCoreApplication::applicationPid()));
    }
    void cleanupTestCase()
    {
        QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).removeRecursively();
        QCoreApplication::setApplicationName(sharedName_);
    }

    void init()
    {
        screen_ = std::make_unique<test::ScreenFixture>(test::ScreenOptions { QSize(1200, 900) });
        snackBars_ = new SnackBarHost(screen_->window());
        opened_.clear();
        picks_ = 0;
        pickedFile_.reset();
    }
    void cleanup()
    {
        screen_->navigator().popUntilFirst();
        delete pane_.data();
        account_.reset();
        screen_.reset();
        QGuiApplication::clipboard()->clear();
    }

    // The grid has ceil(width / 232) columns, at least 2 and at most 8, each
    // (width - gaps) / columns wide and 12 apart inside the 16-pixel insets; the next tile
    // wraps to a new row.
    void columnsFollowTheWidth_data()
    {
        QTest::addColumn<int>("inner");
        QTest::addColumn<int>("columns");
        QTest::newRow("500 holds 3") << 500 << 3;
        QTest::newRow("300 still holds 2") << 300 << 2;
        QTest::newRow("just over two tiles holds 3") << 465 << 3;
        QTest::newRow("2000 holds no more than 8") << 2000 << 8;
    }
    void columnsFollowTheWidth()
    {
        QFETCH(int, inner);
        QFETCH(int, columns);
        QCOMPARE(DesktopPhotosPane::columnsFor(inner), columns);

        QList<ProgressImageRecord> photos;
        for (int i = 0; i < 8; ++i)
            photos << photo(QStringLiteral("p%1.png").arg(i),
                QStringLiteral("Photo %1").arg(i),
                QDate(2024, 1, 1 + i));
        start({ kitWith(kKit, photos) });
        // The pane's drop border is 2 pixels on each side.
        showPane(QRect(0, 0, inner + 2 * 16 + 4, 880));
        const double tileWidth = double(inner - (columns - 1) * 12) / columns;
        QCOMPARE(pane_->tileRect(0).left(), 16);
        for (int tile = 0; tile < columns; ++tile) {
            const QRect rect = pane_->tileRect(tile);
            QCOMPARE(rect.top(), pane_->tileRect(0).top());
            QVERIFY2(std::abs(rect.width() - tileWidth) <= 1, qPrintable(QString::number(tile)));
            if (tile > 0)
                QVERIFY(std::abs(rect.left() - pane_->tileRect(tile - 1).right() - 1 - 12) <= 1);
        }
        // The add tile is a 4:3 picture; the photo tiles add their caption below one.
        QVERIFY(std::abs(pane_->tileRect(0).height() - tileWidth * 3 / 4) <= 1);
        QVERIFY(pane_->tileRect(1).height() > pane_->tileRect(0).height());
        const QRect wrapped = pane_->tileRect(columns);
        QCOMPARE(wrapped.left(), 16);
        QCOMPARE(wrapped.top(), pane_->tileRect(1).bottom() + 1 + 12);
        QVERIFY(pane_->tileRect(9).isEmpty());
        QVERIFY(pane_->emptyTextRect().isEmpty());
    }

    // A kit without photos shows the add tile alone and the empty text below it.
    void aKitWithoutPhotosShowsTheAddTileAndTheEmptyText()
    {
        start({ kitWith(kKit, {}) });
        showPane();
        QVERIFY(!pane_->tileRect(0).isEmpty());
        QVERIFY(pane_->tileRect(1).isEmpty());
        QVERIFY(pane_->emptyTextRect().top() > pane_->tileRect(0).bottom());
    }

    // The photo added last comes first, and a click on a tile opens the gallery with the kit's
    // photos at that photo's place in the kit's list.
    void aClickOpensTheGalleryAtThatPhoto_data()
    {
        QTest::addColumn<int>("tile");
        QTest::addColumn<int>("index");
        QTest::newRow("the first tile is the newest photo") << 1 << 2;
        QTest::newRow("the middle one") << 2 << 1;
        QTest::newRow("the last tile is the oldest photo") << 3 << 0;
    }
    void aClickOpensTheGalleryAtThatPhoto()
    {
        QFETCH(int, tile);
        QFETCH(int, index);
        const QList<ProgressImageRecord> photos { photo("a.png", "Start", QDate(2024, 1, 5)),
            photo("b.png", "Half way", QDate(2024, 2, 5)),
            photo("c.png", "Nearly done", QDate(2024, 3, 5)) };
        start({ kitWith(kKit, photos) });
        showPane();
        clickTile(pane_, tile);
        QTRY_COMPARE(opened_.size(), 1);
        QCOMPARE(opened_.first().index, index);
        QCOMPARE(opened_.first().photos, photos);
        QCOMPARE(opened_.first().kitId, kKit);
    }

    // A click counts for the photo pressed even when the tiles are laid out again before the
    // button comes up.
    void aClickCountsWhileTheTilesMove_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("tile");
        QTest::addColumn<int>("index");
        QTest::newRow("the pane narrows") << "narrower" << 2 << 1;
        QTest::newRow("a photo arrives") << "new photo" << 1 << 2;
    }
    void aClickCountsWhileTheTilesMove()
    {
        QFETCH(QString, change);
        QFETCH(int, tile);
        QFETCH(int, index);
        const QList<ProgressImageRecord> photos { photo("a.png", "Start", QDate(2024, 1, 5)),
            photo("b.png", "Half way", QDate(2024, 2, 5)),
            photo("c.png", "Nearly done", QDate(2024, 3, 5)) };
        start({ kitWith(kKit, photos) });
        showPane();
        const QPoint at = pane_->tileRect(tile).center();
        QTest::mousePress(pane_->gridViewport(), Qt::LeftButton, Qt::NoModifier, at);
        if (change == QLatin1String("narrower")) {
            pane_->resize(400, pane_->height());
        } else {
            account_->storePhoto(kKit, photo("d.png", "Done", QDate(2024, 4, 5)));
            QTRY_COMPARE(pane_->model().state().progressImages.size(), 4);
        }
        QCoreApplication::processEvents();
        QTest::mouseRelease(pane_->gridViewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTRY_COMPARE(opened_.size(), 1);
        QCOMPARE(opened_.first().index, index);
        QCOMPARE(opened_.first().photos.at(index).title, photos.at(index).title);
    }

    // Without an opener of its own the pane shows the program's gallery over its window.
    void aClickShowsTheProgramsGallery()
    {
        const QList<ProgressImageRecord> photos { photo("a.png", "Start", QDate(2024, 1, 5)),
            photo("b.png", "Half way", QDate(2024, 2, 5)) };
        start({ kitWith(kKit, photos) });
        pane_ = account_->pane(screen_->window(), kKit, QRect(0, 0, 700, 880), {}, {});
        clickTile(pane_, 1);
        QTRY_COMPARE(screen_->navigator().routeNames().size(), 2);
        auto *gallery = screen_->window()->findChild<GalleryPhotoViewWrapper *>();
        QVERIFY(gallery);
        QCOMPARE(gallery->currentIndex(), 1);
        QCOMPARE(gallery->galleryItems(), photos);
    }

    // Several files dropped at once are uploaded one after the other in the order of the drop,
    // each titled with its own file date, without asking; files that are no image are left out.
    void droppedFilesAreUploadedInOrderTitledWithTheirDates()
    {
        start({ kitWith(kKit, {}) });
        showPane();
        const QStringList files { account_->pictureChangedOn("sky.jpg", QDate(2024, 3, 5)),
            account_->notAPicture("notes.txt"),
            account_->pictureChangedOn("sea.png", QDate(2023, 12, 24)),
            account_->pictureChangedOn("sand.jpeg", QDate(2024, 7, 1)) };
        const QStringList routes = screen_->navigator().routeNames();
        dropFiles(pane_, files);
        QVERIFY(pane_->model().state().isUploadInProgress);
        QTRY_COMPARE_WITH_TIMEOUT(account_->storedPhotos(kKit).size(), 3, 20000);
        QTRY_VERIFY(!pane_->model().state().isUploadInProgress);
        QCOMPARE(account_->storedTitles(kKit),
            QStringList({ "March 05, 2024", "December 24, 2023", "July 01, 2024" }));
        QCOMPARE(screen_->navigator().routeNames(), routes);
        // The grid shows them, the last one first.
        QVERIFY(!pane_->tileRect(3).isEmpty());
        clickTile(pane_, 1);
        QTRY_COMPARE(opened_.size(), 1);
        QCOMPARE(opened_.first().index, 2);
    }

    // One picture asks for its title, proposing its file date: OK or Return upload it with the
    // field's text, any other way of closing the question uploads nothing. Only that picture
    // is added.
    void oneDroppedPictureAsksForItsTitle_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("a typed title and OK") << "ok" << QStringList { "Sky finished" };
        QTest::newRow("Return keeps the proposal") << "return" << QStringList { "March 05, 2024" };
        QTest::newRow("Escape uploads nothing") << "escape" << QStringList {};
    }
    void oneDroppedPictureAsksForItsTitle()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, titles);
        start({ kitWith(kKit, {}) });
        showPane();
        dropFiles(pane_, { account_->pictureChangedOn("sky.jpg", QDate(2024, 3, 5)) });
        QTRY_COMPARE(screen_->navigator().routeNames().size(), 2);
        auto *field = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(field);
        QCOMPARE(field->text(), QStringLiteral("March 05, 2024"));
        // Files dropped while the question is open are not added, nor asked about.
        dropFiles(pane_, { account_->pictureChangedOn("sea.jpg", QDate(2024, 4, 1)) });
        QCOMPARE(screen_->navigator().routeNames().size(), 2);
        QCOMPARE(QApplication::focusWidget(), field);
        if (answer == "ok") {
            field->selectAll();
            QTest::keyClicks(field, "Sky finished");
            QPushButton *ok = nullptr;
            for (auto *button :
                screen_->navigator().topRoute()->content()->findChildren<QPushButton *>()) {
                if (button->text() == QStringLiteral("OK"))
                    ok = button;
            }
            QVERIFY(ok);
            QTest::mouseClick(ok, Qt::LeftButton);
        } else {
            QTest::keyClick(field, answer == "return" ? Qt::Key_Return : Qt::Key_Escape);
        }
        QTRY_COMPARE(screen_->navigator().routeNames().size(), 1);
        if (!titles.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(account_->storedPhotos(kKit).size(), 1, 20000);
        QTRY_VERIFY(pane_->acceptsFiles());
        QCOMPARE(account_->storedTitles(kKit), titles);
    }

    // While an upload runs the add tile takes no click and dropped or pasted pictures are
    // ignored (a paste without a picture still says so); afterwards the tile picks again.
    void whileUploadingNothingMoreIsAdded()
    {
        start({ kitWith(kKit, {}) });
        showPane();
        account_->gate().held = true;
        dropFiles(pane_,
            { account_->pictureChangedOn("one.jpg", QDate(2024, 1, 1)),
                account_->pictureChangedOn("two.jpg", QDate(2024, 1, 2)) });
        QVERIFY(pane_->model().state().isUploadInProgress);

        clickTile(pane_, 0);
        dropFiles(pane_, { account_->pictureChangedOn("three.jpg", QDate(2024, 1, 3)) });
        QGuiApplication::clipboard()->clear();
        pressPaste();
        QTRY_VERIFY(snackBars_->isShowingMessage());
        QCOMPARE(snackBars_->currentText(), QStringLiteral("No image on the clipboard"));
        QCOMPARE(picks_, 0);
        QCOMPARE(screen_->navigator().routeNames().size(), 1);

        account_->gate().open();
        QTRY_COMPARE_WITH_TIMEOUT(account_->storedPhotos(kKit).size(), 2, 20000);
        QTRY_VERIFY(pane_->acceptsFiles());
        QCOMPARE(
            account_->storedTitles(kKit), QStringList({ "January 01, 2024", "January 02, 2024" }));
        // A picked picture is asked about like a dropped one.
        pickedFile_ = account_->pictureChangedOn("four.jpg", QDate(2024, 1, 4));
        clickTile(pane_, 0);
        QTRY_COMPARE(picks_, 1);
        QTRY_COMPARE(screen_->navigator().routeNames().size(), 2);
        auto *field = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(field);
        QCOMPARE(field->text(), QStringLiteral("January 04, 2024"));
        QTest::keyClick(field, Qt::Key_Escape);
        QTRY_COMPARE(screen_->navigator().routeNames().size(), 1);
    }

    // The pane takes the keyboard when it appears, unless a text field is being typed in.
    void theShownPaneTakesTheKeyboard_data()
    {
        QTest::addColumn<bool>("typing");
        QTest::newRow("nothing typed") << false;
        QTest::newRow("a text field being typed in") << true;
    }
    void theShownPaneTakesTheKeyboard()
    {
        QFETCH(bool, typing);
        start({ kitWith(kKit, {}) });
        auto *field = new QLineEdit(screen_->window());
        field->setGeometry(900, 20, 200, 30);
        field->show();
        field->setReadOnly(!typing);
        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);
        showPane();
        QWidget *expected = typing ? static_cast<QWidget *>(field) : pane_.data();
        QTRY_COMPARE(QApplication::focusWidget(), expected);
    }

    // A pasted picture is a temporary file of the program: when it is not uploaded (its title
    // question dismissed, or pasted while an upload runs) it is deleted, not left behind.
    void aPastedPictureThatIsNotUploadedLeavesNoFile_data()
    {
        QTest::addColumn<bool>("duringUpload");
        QTest::newRow("its title question dismissed") << false;
        QTest::newRow("pasted while an upload runs") << true;
    }
    void aPastedPictureThatIsNotUploadedLeavesNoFile()
    {
        QFETCH(bool, duringUpload);
        start({ kitWith(kKit, {}) });
        showPane();
        const auto pastedFiles
            = [] { return QDir(pastedImagesFolder()).entryList(QDir::Files).size(); };
        const qsizetype before = pastedFiles();
        if (duringUpload) {
            account_->gate().held = true;
            dropFiles(pane_,
                { account_->pictureChangedOn("one.jpg", QDate(2024, 1, 1)),
                    account_->pictureChangedOn("two.jpg", QDate(2024, 1, 2)) });
        }
        QImage picture(QSize(64, 48), QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        auto *data = new QMimeData;
        data->setData(QStringLiteral("image/png"), png);
        QGuiApplication::clipboard()->setMimeData(data);
        pane_->setFocus();
        pressPaste();
        if (duringUpload) {
            QTest::qWait(200);
            QCOMPARE(screen_->navigator().routeNames().size(), 1);
            account_->gate().open();
            QTRY_VERIFY_WITH_TIMEOUT(pane_->acceptsFiles(), 20000);
            QCOMPARE(account_->storedPhotos(kKit).size(), 2);
        } else {
            QTRY_COMPARE(screen_->navigator().routeNames().size(), 2);
            QCOMPARE(pastedFiles(), before + 1);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QTRY_COMPARE(screen_->navigator().routeNames().size(), 1);
            QCOMPARE(account_->storedPhotos(kKit).size(), 0);
        }
        QTRY_COMPARE(pastedFiles(), before);
    }

    // A press on the pane gives it the keyboard: Ctrl+V then reads the clipboard, and without a
    // picture on it says so.
    void pasteWithoutAPictureSaysSo_data()
    {
        QTest::addColumn<bool>("text");
        QTest::newRow("an empty clipboard") << false;
        QTest::newRow("only text") << true;
    }
    void pasteWithoutAPictureSaysSo()
    {
        QFETCH(bool, text);
        start({ kitWith(kKit, {}) });
        auto *field = new QLineEdit(screen_->window());
        field->setGeometry(900, 20, 200, 30);
        field->show();
        showPane();
        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);
        if (text)
            QGuiApplication::clipboard()->setText(QStringLiteral("Sunset"));
        else
            QGuiApplication::clipboard()->clear();
        QTest::mouseClick(pane_->gridViewport(),
            Qt::LeftButton,
            Qt::NoModifier,
            QPoint(pane_->gridViewport()->width() - 5, pane_->gridViewport()->height() - 5));
        QCOMPARE(QApplication::focusWidget(), pane_.data());
        pressPaste();
        QTRY_VERIFY(snackBars_->isShowingMessage());
        QCOMPARE(snackBars_->currentText(), QStringLiteral("No image on the clipboard"));
        QCOMPARE(field->text(), QString());
    }

    // Ctrl+V in a text field of the window pastes into the field and leaves the pane alone.
    void pasteInATextFieldIsLeftToTheField()
    {
        start({ kitWith(kKit, {}) });
        showPane();
        auto *field = new QLineEdit(screen_->window());
        field->setGeometry(900, 20, 200, 30);
        field->show();
        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);
        QGuiApplication::clipboard()->setText(QStringLiteral("Sunset"));
        pressPaste();
        QCOMPARE(field->text(), QStringLiteral("Sunset"));
        QTest::qWait(100);
        QVERIFY(!snackBars_->isShowingMessage());
        QCOMPARE(screen_->navigator().routeNames().size(), 1);
    }

    // A photo is shown from its picture; an address that cannot be fetched and a file that is
    // no picture leave the neutral box, and nothing else breaks.
    void aPhotoThatCannotBeShownKeepsTheNeutralBox_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a picture") << "picture";
        QTest::newRow("an address nothing answers") << "address";
        QTest::newRow("a file that is no picture") << "broken";
    }
    void aPhotoThatCannotBeShownKeepsTheNeutralBox()
    {
        QFETCH(QString, kind);
        const QColor red(0xFFD32F2F);
        QString url = photoAddress(QStringLiteral("photo.png"));
        if (kind == "address")
            url = QStringLiteral("https://photos.invalid/nothing here.jpg");
        ProgressImageRecord record = photo("photo.png", "The photo", QDate(2024, 5, 1));
        record.imageUrl = url;
        start({ kitWith(kKit, { record }) });
        if (kind == "picture")
            account_->picture(QStringLiteral("photo.png"), red);
        else if (kind == "broken")
            account_->notAPicture(QStringLiteral("photo.png"));
        QSignalSpy loaded(&account_->photos(), &PhotoThumbnails::changed);
        showPane();
        QTRY_VERIFY(!loaded.isEmpty());
        QCOMPARE(loaded.first().first().toString(), url);
        QTest::qWait(20);
        const QImage shown = pane_->gridViewport()->grab().toImage();
        const QPoint centre = pictureCentre(pane_->tileRect(1));
        const QColor neutral = rolesOf(pane_).scheme.surfaceContainerHighest;
        const QColor expected = kind == "picture" ? red : neutral;
        QVERIFY2(test::nearestPixel(shown, QRect(centre, QSize(1, 1)), expected) <= 8,
            qPrintable(shown.pixelColor(centre).name()));
        // The tile still opens the gallery.
        clickTile(pane_, 1);
        QTRY_COMPARE(opened_.size(), 1);
    }

    // Files dragged over the pane draw its border in the primary colour until they leave.
    void aDragOverThePaneDrawsTheDropBorder()
    {
        start({ kitWith(kKit, {}) });
        showPane();
        auto *target = pane_->findChild<QWidget *>(QStringLiteral("photosDropTarget"));
        const QColor primary = rolesOf(pane_).scheme.primary;
        const auto borderDistance = [&] {
            const QImage shown = pane_->grab().toImage();
            return test::nearestPixel(shown, QRect(0, shown.height() / 2, 1, 1), primary);
        };
        QVERIFY(borderDistance() > 8);
        QMimeData data;
        data.setUrls({ QUrl::fromLocalFile(account_->picture("sky.png", Qt::blue)) });
        QDragEnterEvent enter(
            QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QVERIFY(borderDistance() <= 8);
        QDragLeaveEvent leave;
        QApplication::sendEvent(target, &leave);
        QVERIFY(borderDistance() > 8);
    }

private:
    void start(const QList<Project> &kits)
    {
        account_ = std::make_unique<PhotosAccount>(kits);
        QVERIFY(account_->isReady());
    }

    void showPane(QRect geometry = QRect(0, 0, 700, 880))
    {
        pane_ = account_->pane(
            screen_->window(),
            kKit,
            geometry,
            [this]() -> std::optional<QString> {
                ++picks_;
                return pickedFile_;
            },
            [this](QWidget *,
                const QList<ProgressImageRecord> &photos,
                int index,
                const QString &kitId) {
                opened_ << OpenedGallery { photos, index, kitId };
            });
    }

    std::unique_ptr<test::ScreenFixture> screen_;
    std::unique_ptr<PhotosAccount> account_;
    SnackBarHost *snackBars_ = nullptr;
    QPointer<DesktopPhotosPane> pane_;
    QList<OpenedGallery> opened_;
    int picks_ = 0;
    std::optional<QString> pickedFile_;
    QString sharedName_;
};

MOSALO_TEST(DesktopPhotosPaneTest)

namespace {

// The pane without photos, with photos (one of which cannot be loaded) and while an upload runs.
void photosPaneScene(test::ScreenshotScene &scene)
{
    const QList<QPair<QString, QColor>> pictures { { "p1.png", QColor(0xFF5C6BC0) },
        { "p2.png", QColor(0xFF26A69A) },
        { "p3.png", QColor(0xFFEF6C00) },
        { "p4.png", QColor(0xFF7E57C2) } };
    QList<ProgressImageRecord> photos;
    for (int i = 0; i < pictures.size(); ++i)
        photos << photo(pictures.at(i).first,
            QStringList { "Sky started", "The lighthouse", "Half of the sea, with the rocks", "" }
                .at(i),
            QDate(2024, 2 + i, 3 + 5 * i));
    photos << ProgressImageRecord { QStringLiteral("https://photos.invalid/lost.jpg"),
        QStringLiteral("Lost on the way"),
        std::nullopt };
    PhotosAccount account({ kitWith("empty", {}), kitWith("photos", photos) });
    for (const auto &[name, color] : pictures)
        account.picture(name, color);
    const QRect geometry(0, 0, 760, 620);
    const auto shoot = [&](const QString &kit, const QString &shot, bool uploading) {
        QPointer<DesktopPhotosPane> pane
            = account.pane(scene.screen().window(), kit, geometry, {}, {});
        if (uploading) {
            account.gate().held = true;
            dropFiles(pane,
                { account.pictureChangedOn("up1.jpg", QDate(2024, 6, 1)),
                    account.pictureChangedOn("up2.jpg", QDate(2024, 6, 2)) });
            QVERIFY(pane->model().state().isUploadInProgress);
        }
        QTest::qWait(300); // the photos decode off the UI thread
        scene.save(pane, shot);
        if (uploading) {
            account.gate().open();
            QTRY_VERIFY_WITH_TIMEOUT(pane->acceptsFiles(), 20000);
        }
        delete pane.data();
    };
    shoot(QStringLiteral("empty"), QStringLiteral("photos_pane_empty"), false);
    shoot(QStringLiteral("photos"), QStringLiteral("photos_pane_photos"), false);
    shoot(QStringLiteral("photos"), QStringLiteral("photos_pane_uploading"), true);
}

} // namespace

MOSALO_SCREENSHOT_SCENE(DesktopPhotosPane, photosPaneScene)

#include "desktop_photos_pane_test.moc"
