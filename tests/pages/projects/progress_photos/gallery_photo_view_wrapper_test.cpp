/*
 * Plays a user's way through the full screen photo gallery and compares three views of the kit's
 * photos: the gallery's own items, the repository's list and the stored row. A test fills an
 * account with photos, opens the gallery on one of them and acts through menus, dialogs, keys and
 * drags. A change shows in the gallery at once, while the save runs on and keeps it busy, so
 * checks made right after an action see the busy state and later ones poll for its end. The
 * gallery's task becomes ready when it has closed. A screenshot scene takes the gallery, its menu
 * and the title dialog.
 */
#include "pages/projects/progress_photos/gallery_photo_view_wrapper.h"

#include "gallery_test_account.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/test_registry.h"
#include "widgets/full_screen_image.h"
#include "widgets/snack_bar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace mosalo;

namespace {

// Photos are told apart by URL, since a title can change or occur twice.
QStringList urlsOf(const QList<ProgressImageRecord> &photos)
{
    QStringList urls;
    for (const ProgressImageRecord &photo : photos)
        urls << photo.imageUrl;
    return urls;
}

// Goes through the page shown at the moment, because paging and deleting can change it. Without a
// page or a title label the result is an empty string, which fails a comparison instead of
// crashing.
QString titleShown(const GalleryPhotoViewWrapper *gallery)
{
    auto *title = gallery->page()
        ? gallery->page()->findChild<QLabel *>(QStringLiteral("fullScreenImageTitle"))
        : nullptr;
    return title ? title->text() : QString();
}

// Drags from the centre in four moves, so the widget sees a path and not one jump: a drag by
// (-200, 12) passes -50, -100 and -150 on its way. The release comes at the same point as the last
// move.
void drag(QWidget *widget, QPoint by)
{
    const QPoint from = widget->rect().center();
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(widget, from + by * step / 4);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, from + by);
}

} // namespace

// The gallery over a real account: the kit's photos stored in a temporary synchronised
// database and in the stand-in's photo storage. Every change goes to the list the repository
// holds when it is saved, never to the copy the gallery was opened with.
class GalleryPhotoViewWrapperTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::ScreenFixture> screen_;
    std::unique_ptr<test::GalleryTestAccount> account_;
    // Owned by the window it is created in, so it goes with screen_ and is never deleted here.
    SnackBarHost *snackBars_ = nullptr;
    // The task of the gallery opened last. It is a member so that a test can see by isReady() that
    // the gallery has closed.
    QCoro::Task<> shown_;

    test::GalleryTestAccount &a() { return *account_; }
    Navigator &navigator() { return screen_->navigator(); }

    // The id "k" is that of the account's kit. The result is null when the top route holds no
    // gallery, so callers check it before going on.
    GalleryPhotoViewWrapper *open(const QList<ProgressImageRecord> &photos, int index)
    {
        shown_ = showProgressPhotosGallery(
            screen_->window(), a().services(), photos, index, QStringLiteral("k"));
        Route *route = navigator().topRoute();
        return route ? qobject_cast<GalleryPhotoViewWrapper *>(route->content()) : nullptr;
    }

    // Looks through all routes and not just the top one, so it stays true while a menu or dialog
    // lies over the gallery.
    [[nodiscard]] bool galleryIsOpen() const
    {
        return screen_->navigator().routeNames().contains(
            QStringLiteral("Progress Photos Gallery"));
    }

    // Clicks a control of the route on top once it is there.
    [[nodiscard]] bool clickOnTop(const QString &routeName, const QString &control)
    {
        if (!QTest::qWaitFor([&] {
                return navigator().topRoute() && navigator().topRoute()->name() == routeName;
            }))
            return false;
        auto *button = navigator().topRoute()->findChild<QAbstractButton *>(control);
        // A hidden control counts as missing: a user couldn't click it either, while QTest would
        // still send it the events.
        if (!button || !button->isVisible())
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }

    // Opens the menu with the page's own edit button and then clicks the row with the given object
    // name. It returns after the click, without waiting for what the row starts.
    [[nodiscard]] bool chooseFromMenu(GalleryPhotoViewWrapper *gallery, const QString &row)
    {
        auto *edit = gallery->page()
            ? gallery->page()->findChild<QAbstractButton *>(QStringLiteral("galleryEdit"))
            : nullptr;
        if (!edit || !edit->isVisible())
            return false;
        QTest::mouseClick(edit, Qt::LeftButton);
        return clickOnTop(QStringLiteral("Progress Photo Menu"), row);
    }

    // Takes the whole way of a rename: menu, title row, dialog, typing, OK. It returns once the
    // gallery is on top again, but the save may still be running, so callers wait for isBusy() to
    // end.
    [[nodiscard]] bool rename(GalleryPhotoViewWrapper *gallery, const QString &title)
    {
        if (!chooseFromMenu(gallery, QStringLiteral("galleryEditTitle")))
            return false;
        if (!QTest::qWaitFor([&] {
                return navigator().topRoute()
                    && navigator().topRoute()->name() == QStringLiteral("Edit Image Title Dialog");
            }))
            return false;
        auto *field
            = navigator().topRoute()->findChild<QLineEdit *>(QStringLiteral("imageTitleField"));
        // The dialog must open with the title of the photo shown now. This would catch one that
        // opens for a different photo.
        if (!field || field->text() != gallery->galleryItems().at(gallery->currentIndex()).title)
            return false;
        // Selecting first makes the keys replace the old title instead of extending it.
        field->selectAll();
        QTest::keyClicks(field, title);
        if (!clickOnTop(QStringLiteral("Edit Image Title Dialog"), QStringLiteral("imageTitleOk")))
            return false;
        // The answer reaches the gallery once the dialog has gone.
        const bool back = QTest::qWaitFor([&] {
            return navigator().topRoute()
                && navigator().topRoute()->name() == QStringLiteral("Progress Photos Gallery");
        });
        // Handles the events still queued, so that the new title has reached the gallery by the
        // time the caller compares it without waiting.
        QCoreApplication::processEvents();
        return back;
    }

    // Returns right after the confirming click and doesn't wait for the save, so the tests can
    // still see the gallery busy.
    [[nodiscard]] bool remove(GalleryPhotoViewWrapper *gallery)
    {
        return chooseFromMenu(gallery, QStringLiteral("galleryDelete"))
            && clickOnTop(QStringLiteral("Delete Progress Photo Dialog"),
                QStringLiteral("galleryDeleteQuestionYes"));
    }

private Q_SLOTS:
    void init()
    {
        screen_ = std::make_unique<test::ScreenFixture>();
        // The host is there before a gallery opens, so a failure message has somewhere to appear
        // and can be read from it.
        snackBars_ = new SnackBarHost(screen_->window());
        account_ = std::make_unique<test::GalleryTestAccount>();
        QVERIFY(a().fixture().isListening());
    }

    // The gallery works with the account's services, so it is closed and its events are handled
    // before the account goes. The window comes last.
    void cleanup()
    {
        navigator().popUntilFirst();
        QCoreApplication::processEvents();
        account_.reset();
        screen_.reset();
    }

    // ---- Deleting ----

    void deletingShowsTheNeighbourAndReleasesThePhoto_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("shownAfter");
        QTest::addColumn<QString>("titleAfter");
        QTest::newRow("the last of three") << 2 << 1 << "Two";
        QTest::newRow("the first of three") << 0 << 0 << "Two";
        QTest::newRow("the middle of three") << 1 << 1 << "Three";
    }

    void deletingShowsTheNeighbourAndReleasesThePhoto()
    {
        QFETCH(int, index);
        QFETCH(int, shownAfter);
        QFETCH(QString, titleAfter);
        const auto photos = a().start({ "One", "Two", "Three" });
        GalleryPhotoViewWrapper *gallery = open(photos, index);
        QVERIFY(gallery);
        const QString deleted = photos.at(index).imageUrl;

        QVERIFY(remove(gallery));
        // The gallery follows at once and waits for the save.
        QCOMPARE(gallery->currentIndex(), shownAfter);
        QCOMPARE(titleShown(gallery), titleAfter);
        QVERIFY(gallery->isBusy());
        QVERIFY(!urlsOf(gallery->galleryItems()).contains(deleted));
        // The event is already counted while the save is still running.
        QCOMPARE(a().fixture().account().events("progress_photo_deleted").size(), 1);

        QTRY_VERIFY(!gallery->isBusy());
        // The expectation is built from the original list, so the order and the titles of the
        // photos kept are checked too.
        QList<ProgressImageRecord> expected = photos;
        expected.removeAt(index);
        QCOMPARE(a().storedPhotos(), expected);
        QCOMPARE(gallery->galleryItems(), expected);
        // The photo's file goes separately from the list, so it may still be there when the
        // gallery is no longer busy. The files of the photos kept must stay.
        QTRY_VERIFY(!a().fixture().holdsPhoto(deleted));
        for (const ProgressImageRecord &kept : expected)
            QVERIFY(a().fixture().holdsPhoto(kept.imageUrl));
        QVERIFY(galleryIsOpen());
    }

    // With no photo left to show, the gallery still waits: it stays open and busy until the save
    // has ended and then closes by itself, once.
    void deletingTheOnlyPhotoClosesTheGalleryAfterTheSave()
    {
        const auto photos = a().start({ "Only" });
        GalleryPhotoViewWrapper *gallery = open(photos, 0);
        QVERIFY(gallery);
        QSignalSpy closed(gallery, &GalleryPhotoViewWrapper::closed);

        QVERIFY(remove(gallery));
        QVERIFY(gallery->isBusy());
        QVERIFY(galleryIsOpen());
        QCOMPARE(closed.count(), 0);

        QTRY_VERIFY(shown_.isReady());
        QVERIFY(!galleryIsOpen());
        QCOMPARE(closed.count(), 1);
        QVERIFY(a().storedPhotos().isEmpty());
        QTRY_VERIFY(!a().fixture().holdsPhoto(photos.first().imageUrl));
    }

    // ---- Renaming ----

    void renameWritesOnlyAChangedTitle_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("written");
        QTest::newRow("a new title") << "Half done" << true;
        QTest::newRow("the same title") << "Two" << false;
    }

    void renameWritesOnlyAChangedTitle()
    {
        QFETCH(QString, typed);
        QFETCH(bool, written);
        const auto photos = a().start({ "One", "Two", "Three" });
        GalleryPhotoViewWrapper *gallery = open(photos, 1);
        QVERIFY(gallery);
        // Created after the gallery is open, so what the set-up published isn't counted.
        QSignalSpy published(&a().fixture().projects(), &ProjectsRepository::projectsChanged);

        QVERIFY(rename(gallery, typed));
        QCOMPARE(titleShown(gallery), typed);
        QCOMPARE(gallery->galleryItems().at(1).title, typed);
        QTRY_VERIFY(!gallery->isBusy());

        QList<ProgressImageRecord> expected = photos;
        expected[1].title = typed;
        QCOMPARE(a().storedPhotos(), expected);
        // The event stands for a stored change, so it is looked at only after the save has ended.
        QCOMPARE(a().fixture().account().events("progress_photo_edited").size(), written ? 1 : 0);
        if (!written)
            QCOMPARE(published.count(), 0);
    }

    // A photo that joined the kit after the gallery opened (an upload ending, another device)
    // is kept by both kinds of change.
    void photoAddedWhileOpenSurvivesEveryChange_data()
    {
        QTest::addColumn<bool>("deleting");
        QTest::newRow("a rename") << false;
        QTest::newRow("a deletion") << true;
    }

    void photoAddedWhileOpenSurvivesEveryChange()
    {
        QFETCH(bool, deleting);
        const auto photos = a().start({ "One", "Two" });
        GalleryPhotoViewWrapper *gallery = open(photos, 0);
        QVERIFY(gallery);
        const ProgressImageRecord added = a().photo(QStringLiteral("Arrived later"));
        // Goes straight to the repository, so the gallery still holds its two photos while the kit
        // has three. A save built from the gallery's copy would drop the third.
        test::awaitTask(a().fixture().projects().updateProjectProgressImages(
            QStringLiteral("k"), photos + QList { added }));

        QVERIFY(deleting ? remove(gallery) : rename(gallery, QStringLiteral("Start")));
        QTRY_VERIFY(!gallery->isBusy());

        // The change applies to the photo it was made on, the first one, and the photo that came
        // later keeps its place at the end.
        QList<ProgressImageRecord> expected = photos + QList { added };
        if (deleting)
            expected.removeFirst();
        else
            expected[0].title = QStringLiteral("Start");
        QCOMPARE(a().storedPhotos(), expected);
        QCOMPARE(a().shownPhotos(), expected);
        QVERIFY(a().fixture().holdsPhoto(added.imageUrl));
    }

    // ---- Failures ----

    void failedSaveEndsBusyAndShowsTheStoredList_data()
    {
        QTest::addColumn<bool>("deleting");
        QTest::newRow("a rename") << false;
        QTest::newRow("a deletion") << true;
    }

    // Starts at the middle photo, so a deletion first moves "Three" to index 1. The return to
    // "Two" at the same index then proves that the list was really restored.
    void failedSaveEndsBusyAndShowsTheStoredList()
    {
        QFETCH(bool, deleting);
        const auto photos = a().start({ "One", "Two", "Three" });
        GalleryPhotoViewWrapper *gallery = open(photos, 1);
        QVERIFY(gallery);
        // Refused only now, so the set-up and the opening still work and the save of the change is
        // the one that fails.
        a().refuseKitWrites();

        QVERIFY(deleting ? remove(gallery) : rename(gallery, QStringLiteral("Renamed")));
        QTRY_VERIFY(!gallery->isBusy());

        QCOMPARE(snackBars_->currentText(),
            QStringLiteral("The changes couldn't be saved. Please try again."));
        QCOMPARE(a().storedPhotos(), photos);
        // Neither the gallery nor the repository keeps what was not stored.
        QCOMPARE(gallery->galleryItems(), photos);
        QCOMPARE(a().shownPhotos(), photos);
        QCOMPARE(gallery->currentIndex(), 1);
        QCOMPARE(titleShown(gallery), QStringLiteral("Two"));
        // The photo's file may be released only after a successful save; the kit that is still
        // stored points to it.
        QVERIFY(a().fixture().holdsPhoto(photos.at(1).imageUrl));
        QVERIFY(a().fixture().account().events("progress_photo_edited").isEmpty());
        // Usable again: it pages and closes.
        QTest::keyClick(gallery, Qt::Key_Right);
        // Index 2 exists only if all three photos are back, so this also checks the list after a
        // failed deletion.
        QCOMPARE(gallery->currentIndex(), 2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(shown_.isReady());
    }

    void kitGoneMeanwhileFailsWithoutBringingItBack_data()
    {
        QTest::addColumn<bool>("deleting");
        QTest::newRow("a rename") << false;
        QTest::newRow("a deletion") << true;
    }

    // An update that recreated the kit would undo a deletion made elsewhere. The gallery instead
    // says that the project is gone and closes by itself, and neither the repository nor the
    // database has the kit afterwards.
    void kitGoneMeanwhileFailsWithoutBringingItBack()
    {
        QFETCH(bool, deleting);
        const auto photos = a().start({ "One", "Two" });
        GalleryPhotoViewWrapper *gallery = open(photos, 0);
        QVERIFY(gallery);
        test::awaitTask(a().fixture().projects().deleteProject(QStringLiteral("k")));
        // Waits until the repository's list has lost the kit, so that the change really meets a
        // missing one.
        QTRY_VERIFY(!a().fixture().projects().projectByDocumentId(QStringLiteral("k")));

        QVERIFY(deleting ? remove(gallery) : rename(gallery, QStringLiteral("Renamed")));
        QTRY_VERIFY(shown_.isReady());
        QCOMPARE(snackBars_->currentText(), QStringLiteral("This project has been deleted."));
        QVERIFY(!a().fixture().projects().projectByDocumentId(QStringLiteral("k")));
        QVERIFY(!a().fixture().storedRow(QStringLiteral("k")));
    }

    // ---- Paging, zoom and closing ----

    void pages_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("shownAfter");
        QTest::newRow("right arrow") << "right" << 2;
        QTest::newRow("next control") << "next" << 2;
        QTest::newRow("swipe to the left") << "swipe left" << 2;
        QTest::newRow("left arrow") << "left" << 0;
        QTest::newRow("previous control") << "previous" << 0;
        QTest::newRow("swipe to the right") << "swipe right" << 0;
    }

    // Starts in the middle of three, so both directions are open. One step reaches an end, where
    // the control for going further must vanish and a further key press must do nothing.
    void pages()
    {
        QFETCH(QString, how);
        QFETCH(int, shownAfter);
        const auto photos = a().start({ "One", "Two", "Three" });
        GalleryPhotoViewWrapper *gallery = open(photos, 1);
        QVERIFY(gallery);
        QCOMPARE(titleShown(gallery), QStringLiteral("Two"));
        auto *previous = gallery->findChild<QAbstractButton *>(QStringLiteral("galleryPrevious"));
        auto *next = gallery->findChild<QAbstractButton *>(QStringLiteral("galleryNext"));
        QVERIFY(previous->isVisible() && next->isVisible());

        if (how == "right" || how == "left")
            QTest::keyClick(
                QApplication::focusWidget(), how == "right" ? Qt::Key_Right : Qt::Key_Left);
        else if (how == "next" || how == "previous")
            QTest::mouseClick(how == "next" ? next : previous, Qt::LeftButton);
        else
            drag(gallery->page()->photoView(), QPoint(how == "swipe left" ? -200 : 200, 12));

        QTRY_COMPARE(gallery->currentIndex(), shownAfter);
        QCOMPARE(titleShown(gallery), photos.at(shownAfter).title);
        // The swipes also move 12 pixels down. That part must not leave the page partly dragged
        // towards closing.
        QCOMPARE(gallery->page()->dragProgress(), 0.0);
        // At an end there is nothing further that way.
        QCOMPARE(previous->isVisible(), shownAfter > 0);
        QCOMPARE(next->isVisible(), shownAfter < 2);
        // Presses on towards the end just reached: Right at index 2, Left at index 0.
        QTest::keyClick(QApplication::focusWidget(), shownAfter > 0 ? Qt::Key_Right : Qt::Key_Left);
        QCOMPARE(gallery->currentIndex(), shownAfter);
    }

    void zoomedPhotoStaysAndPagingResetsTheZoom()
    {
        const auto photos = a().start({ "One", "Two", "Three" });
        GalleryPhotoViewWrapper *gallery = open(photos, 1);
        QVERIFY(gallery);
        ZoomablePhotoView *view = gallery->page()->photoView();
        // The double click can zoom only a photo that has loaded, so the test waits for it first.
        QTRY_VERIFY(view->hasPhoto());
        QTest::mouseDClick(view, Qt::LeftButton, {}, view->rect().center());
        QVERIFY(gallery->isZoomed());

        // While zoomed, a long downward drag must not start closing the gallery, although the
        // shorter one at the end of this test closes it unzoomed.
        drag(view, QPoint(0, 400));
        QCOMPARE(gallery->page()->dragProgress(), 0.0);
        QVERIFY(galleryIsOpen());

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(gallery->currentIndex(), 2);
        QVERIFY(!gallery->isZoomed());
        // Fetched again because the page shown after paging need not be the one the old pointer
        // came from.
        view = gallery->page()->photoView();
        QTRY_VERIFY(view->hasPhoto());
        QVERIFY(!view->isZoomed());
        // Unzoomed, a long drag takes the gallery away again.
        drag(view, QPoint(0, 300));
        QTRY_VERIFY(shown_.isReady());
        QVERIFY(!galleryIsOpen());
    }

    // Escape during a save is dropped and not kept for later: the gallery is still open when the
    // save has ended, and it takes a second Escape to close it.
    void escapeWaitsForTheSave()
    {
        const auto photos = a().start({ "One", "Two" });
        GalleryPhotoViewWrapper *gallery = open(photos, 0);
        QVERIFY(gallery);
        QVERIFY(remove(gallery));
        QVERIFY(gallery->isBusy());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(galleryIsOpen());

        QTRY_VERIFY(!gallery->isBusy());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(shown_.isReady());
        QCOMPARE(a().storedPhotos(), photos.mid(1));
    }
};

MOSALO_TEST(GalleryPhotoViewWrapperTest)

MOSALO_SCREENSHOT_SCENE(ProgressPhotosGallery, [](test::ScreenshotScene &scene) {
    // Declared first and so destroyed last, because the gallery opened below uses its services.
    test::GalleryTestAccount account;
    const auto photos = account.start({ QStringLiteral("March 05, 2024"),
        QStringLiteral("Sky finished"),
        QStringLiteral("Last corner") });
    QWidget *window = scene.screen().window();
    window->resize(1100, 760);
    [[maybe_unused]] auto shown
        = showProgressPhotosGallery(window, account.services(), photos, 1, QStringLiteral("k"));
    Navigator &navigator = scene.screen().navigator();
    auto *gallery = qobject_cast<GalleryPhotoViewWrapper *>(navigator.topRoute()->content());
    // Waits for the photo, so that the picture shows it and not a page still loading.
    [[maybe_unused]] const bool loaded
        = QTest::qWaitFor([&] { return gallery->page()->photoView()->hasPhoto(); });
    scene.save(window, QStringLiteral("progress_photos_gallery"));

    auto *edit = gallery->page()->findChild<QAbstractButton *>(QStringLiteral("galleryEdit"));
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::qWait(50);
    scene.save(window, QStringLiteral("progress_photos_gallery_menu"));
    navigator.topRoute()->findChild<QAbstractButton *>(QStringLiteral("galleryEditTitle"))->click();
    QTest::qWait(50);
    scene.save(window, QStringLiteral("progress_photos_gallery_edit_title"));
    // Closes the dialog and the gallery together, and the wait after it lets their tasks end while
    // the account still exists.
    navigator.popUntilFirst();
    QTest::qWait(50);
})

#include "gallery_photo_view_wrapper_test.moc"
