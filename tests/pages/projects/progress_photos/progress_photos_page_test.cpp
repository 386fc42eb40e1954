/*
 * Drives a kit's progress photos page with simulated mouse clicks and key presses in a test
 * window, then checks what the page shows, which route is on top of the navigator and what the
 * store holds. A test stores kit "k" through the account before it builds the page, because the
 * page is constructed from the kit the repository already has. Picking a file is stood in for by a
 * callback with a fixed answer that also counts its calls. A screenshot scene at the end shows the
 * same page on an account of its own.
 */
#include "pages/projects/progress_photos/progress_photos_page.h"

#include "gallery_test_account.h"
#include "l10n/texts/projects_texts.h"
#include "pages/projects/progress_photos/ask_image_title.h"
#include "pages/projects/progress_photos/gallery_photo_view_wrapper.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace mosalo;

// The phone page of a kit's progress photos over a real account: it follows the stored kit,
// adds photos through the albums and the title dialog, and opens the gallery.
class ProgressPhotosPageTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::ScreenFixture> screen_;
    std::unique_ptr<test::GalleryTestAccount> account_;
    // Counts how often the page asked for a file, so a test can tell a source that was consulted
    // from one that was not.
    int picks_ = 0;

    test::GalleryTestAccount &a() { return *account_; }
    Navigator &navigator() { return screen_->navigator(); }

    // Call start() first: the lookup of "k" is dereferenced here and needs a stored kit. `picked`
    // is the file the picker answers with; the default of no value acts as a cancelled pick.
    std::unique_ptr<ProgressPhotosPage> page(std::optional<QString> picked = std::nullopt)
    {
        // The callback holds its own copy of `picked`, since the page calls it after this function
        // has returned.
        ProgressPhotosPageServices services { a().fixture().projects(),
            a().fixture().images(),
            a().fixture().account().analytics(),
            a().photos(),
            [this, picked] {
                ++picks_;
                return picked;
            } };
        auto shown = std::make_unique<ProgressPhotosPage>(services,
            *a().fixture().projects().projectByDocumentId(QStringLiteral("k")),
            screen_->window());
        shown->setGeometry(screen_->window()->rect());
        shown->show();
        return shown;
    }

    // Waits for the named route, because it may come up only after events are processed, then
    // clicks the control inside it. A timeout or a missing control gives false; callers wrap the
    // call in QVERIFY so that the test itself stops there.
    [[nodiscard]] bool clickOnTop(const QString &routeName, const QString &control)
    {
        if (!QTest::qWaitFor([&] {
                return navigator().topRoute() && navigator().topRoute()->name() == routeName;
            }))
            return false;
        auto *button = navigator().topRoute()->findChild<QAbstractButton *>(control);
        if (!button)
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }

private Q_SLOTS:
    void init()
    {
        screen_ = std::make_unique<test::ScreenFixture>(
            test::ScreenOptions { .windowSize = { 420, 760 } });
        account_ = std::make_unique<test::GalleryTestAccount>();
        QVERIFY(a().fixture().isListening());
        picks_ = 0;
    }

    void cleanup()
    {
        // The order matters: routes are closed and pending events handled while the account they
        // work on still exists. The account's destructor then waits for the global thread pool,
        // and the window goes last.
        navigator().popUntilFirst();
        QCoreApplication::processEvents();
        account_.reset();
        screen_.reset();
    }

    void showsThatTheKitWasDeleted()
    {
        a().start({ "One" });
        const auto shown = page();
        auto *title = shown->findChild<QLabel *>("progressPhotosTitle");
        auto *deleted = shown->findChild<QLabel *>("progressPhotosDeleted");
        auto *grid = shown->findChild<QListView *>("progressPhotosGrid");
        auto *add = shown->findChild<QWidget *>("progressPhotosAdd");
        QCOMPARE(title->text(), QStringLiteral("Kit k"));
        QVERIFY(grid->isVisible() && add->isVisible() && !deleted->isVisible());
        QCOMPARE(grid->model()->rowCount(), 1);

        // The page is not told directly; it has to notice the deletion through the repository,
        // possibly after a turn of the event loop, hence the QTRY on the next line.
        test::awaitTask(a().fixture().projects().deleteProject(QStringLiteral("k")));
        QTRY_VERIFY(deleted->isVisible());
        QCOMPARE(deleted->text(), QStringLiteral("This project has been deleted."));
        QVERIFY(title->text().isEmpty());
        QVERIFY(!grid->isVisible() && !add->isVisible());
    }

    void addsAPictureWithTheTitleAsked_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("titleGiven");
        QTest::addColumn<bool>("added");
        QTest::newRow("from the albums") << "progressPhotosChooseFromAlbums" << true << true;
        QTest::newRow("from the albums, title dismissed")
            << "progressPhotosChooseFromAlbums" << false << false;
        // The desktop has no camera: it gives no picture, as a cancel does.
        QTest::newRow("from the camera") << "progressPhotosTakePhoto" << true << false;
    }

    void addsAPictureWithTheTitleAsked()
    {
        QFETCH(QString, source);
        QFETCH(bool, titleGiven);
        QFETCH(bool, added);
        a().start({});
        const QString file = a().fixture().picture(QStringLiteral("new.jpg"));
        const auto shown = page(file);
        QTest::mouseClick(shown->findChild<QAbstractButton *>("progressPhotosAdd"), Qt::LeftButton);
        QVERIFY(clickOnTop(QStringLiteral("Add Progress Photo"), source));

        // The dialog is awaited for up to 5 seconds where it must come. In the camera row it must
        // not come, so the full 200 ms pass before its absence counts.
        const bool asked = QTest::qWaitFor(
            [&] {
                return navigator().topRoute()
                    && navigator().topRoute()->name() == QStringLiteral("Image Title Dialog");
            },
            source.contains("Albums") ? 5000 : 200);
        QCOMPARE(asked, source.contains("Albums"));
        QCOMPARE(picks_, source.contains("Albums") ? 1 : 0);
        if (asked) {
            // The field starts with a title derived from the file. It is accepted unchanged, so
            // the stored title is compared with the same proposal below.
            QCOMPARE(navigator().topRoute()->findChild<QLineEdit *>("imageTitleField")->text(),
                proposedPhotoTitle(ProjectsTexts::of(), file));
            if (titleGiven)
                QVERIFY(clickOnTop(QStringLiteral("Image Title Dialog"), "imageTitleOk"));
            else
                QTest::keyClick(navigator().topRoute(), Qt::Key_Escape);
        }
        if (added) {
            QTRY_COMPARE(a().storedPhotos().size(), 1);
            QCOMPARE(
                a().storedPhotos().first().title, proposedPhotoTitle(ProjectsTexts::of(), file));
            QTRY_COMPARE(
                shown->findChild<QListView *>("progressPhotosGrid")->model()->rowCount(), 1);
        } else {
            // Waiting until no overlay is left makes sure the flow has ended before the empty list
            // is taken as the result.
            QTRY_COMPARE(navigator().overlayCount(), 0);
            QVERIFY(!shown->findChild<QWidget *>("progressPhotosUploadOverlay")->isVisible());
            QVERIFY(a().storedPhotos().isEmpty());
        }
    }

    void aCellOpensTheGalleryOnItsPhoto()
    {
        const auto photos = a().start({ "One", "Two", "Three" });
        const auto shown = page();
        auto *grid = shown->findChild<QListView *>("progressPhotosGrid");
        QCOMPARE(grid->model()->rowCount(), 3);
        // Row 1 is the second photo, "Two". visualRect() answers in viewport coordinates, so the
        // click goes to the viewport and not to the list view itself.
        const QRect cell = grid->visualRect(grid->model()->index(1, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTRY_VERIFY(navigator().topRoute()
            && navigator().topRoute()->name() == QStringLiteral("Progress Photos Gallery"));
        auto *gallery = qobject_cast<GalleryPhotoViewWrapper *>(navigator().topRoute()->content());
        QCOMPARE(gallery->currentIndex(), 1);
        QCOMPARE(gallery->galleryItems(), photos);
    }
};

MOSALO_TEST(ProgressPhotosPageTest)

namespace {

// The account is declared before the page and therefore outlives it, as the page keeps working on
// the account's repository and photo cache.
void progressPhotosPageScene(test::ScreenshotScene &scene)
{
    test::GalleryTestAccount account;
    account.start({ QStringLiteral("March 05, 2024"),
        QStringLiteral("Sky finished"),
        QStringLiteral("Last corner") });
    QWidget *window = scene.screen().window();
    window->resize(420, 760);
    ProgressPhotosPageServices services { account.fixture().projects(),
        account.fixture().images(),
        account.fixture().account().analytics(),
        account.photos(),
        [] { return std::optional<QString>(); } };
    ProgressPhotosPage page(
        services, *account.fixture().projects().projectByDocumentId(QStringLiteral("k")), window);
    page.setGeometry(window->rect());
    page.show();
    QTest::qWait(300); // the photos decode off the UI thread
    scene.save(window, QStringLiteral("progress_photos_page"));
    QTest::mouseClick(page.findChild<QAbstractButton *>("progressPhotosAdd"), Qt::LeftButton);
    QTest::qWait(50);
    scene.save(window, QStringLiteral("progress_photos_page_add"));
    // Closes what the click on the add button opened while the page and the account are still
    // alive; the short wait lets the closing be processed.
    scene.screen().navigator().popUntilFirst();
    QTest::qWait(50);
}

} // namespace

MOSALO_SCREENSHOT_SCENE(ProgressPhotosPage, progressPhotosPageScene)

#include "progress_photos_page_test.moc"
