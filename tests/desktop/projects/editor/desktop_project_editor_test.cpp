// The kit editor dialog as a person drives it, over the account's real kits repository and the
// stand-in's photo storage: the header and its keys, save, cancel and delete and their results
// (each handed over once), the cover slot's pick, drop, paste and crop, the notes and the stars.
#include "desktop/projects/editor/desktop_project_editor.h"
#include "desktop/projects/editor/desktop_project_image_slot.h"
#include "desktop/projects/editor/desktop_star_rating.h"
#include "desktop/projects/library_test_account.h"
#include "l10n/date_labels.h"
#include "l10n/texts/desktop_projects_texts.h"
#include "pages/projects/project_editor_controller.h"
#include "services/feature_flags.h"
#include "services/image_uploads_service.h"
#include "support/await_task.h"
#include "support/files_below.h"
#include "support/photo_stand_in.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/test_registry.h"
#include "support/widget_finders.h"
#include "utils/overloaded.h"
#include "widgets/image_drop_target.h"
#include "widgets/navigator.h"
#include "widgets/snack_bar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QUrl>

#include <memory>

using namespace mosalo;
using test::child;
using test::labelText;
using test::shown;

namespace {

// Builds the kit in memory only; it reaches the store through EditorAccount's list or
// openOnStored's insert. The wishlist argument decides both the status and the flag, so the two
// agree: true gives wishList with isWishList true, false gives started with isWishList false.
Project storedKit(const QString &id, const QString &name, bool wishlist = false)
{
    Project kit = test::libraryKit(id,
        name,
        wishlist ? ProjectStatusTypes::wishList : ProjectStatusTypes::started,
        24.0,
        std::nullopt);
    // Set apart from the status because openOnStored passes isWishList, not the status, to the
    // controller, and the header's title depends on it.
    kit.edit().isWishList = wishlist;
    kit.edit().artistName = QStringLiteral("Mara Lind");
    return kit;
}

// Encodes a one-colour picture in memory, so the bytes are a real JPEG that can be decoded and
// uploaded. The size matters only where a test passes its own, as the crop test does with 400 x
// 500.
QByteArray jpegBytes(QSize size = QSize(640, 480))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0xFF26A69A));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// Hands the path back so that a call can stand where the path is needed. The QFile closes as the
// function returns, so the bytes are flushed before the caller drops or picks the file.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // The write runs only if the file opened. QVERIFY returns without a value and cannot stand in
    // a function that returns a QString, so a failure ends the whole test program with qFatal.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("Test file not written");
    return path;
}

// Plays a whole drag in two events, enter then drop. sendEvent delivers at once, so the handlers
// have run when this returns, and the QMimeData on the stack only has to live that long. Work the
// drop starts, such as an upload, still goes on afterwards.
void dropFiles(QWidget *target, const QStringList &paths)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    // The enter comes first, as in a real drag: Qt offers a drop only to a widget that was entered
    // before.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

// A key press as the keyboard sends it while a key is held: the first press, then repeats.
void pressKey(QWidget *target, Qt::Key key, Qt::KeyboardModifiers modifiers, bool repeat)
{
    // Built by hand because QTest::keyClick has no argument for the auto-repeat flag and sends a
    // release as well. Here only the press goes out, straight to the widget, and its handler has
    // run on return.
    QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), repeat);
    QApplication::sendEvent(target, &press);
}

// Turns a result into a word, so that a failed QCOMPARE prints which result came. There is one
// lambda for each alternative and no catch-all, so a new kind of result does not compile until it
// is named here.
QString resultName(const ProjectEditorResult &result)
{
    return std::visit(
        overloaded {
            [](const ProjectEditorInserted &) { return QStringLiteral("inserted"); },
            [](const ProjectEditorUpdated &) { return QStringLiteral("updated"); },
            [](const ProjectEditorDeleted &) { return QStringLiteral("deleted"); },
            [](const ProjectEditorCancelled &) { return QStringLiteral("cancelled"); },
        },
        result);
}

// The library's account with the stand-in's photo storage and a real photo service over it.
struct EditorAccount : test::LibraryAccount {
    explicit EditorAccount(const QList<Project> &kits = {})
        : test::LibraryAccount(kits)
    {
        // The token has to be there before the next line, which builds the upload service with it.
        token = photos.server().auth().tokenFor("alice");
        uploads = std::make_unique<ImageUploadsService>(photos.uploadsSignedInWith(token));
    }
    // The upload service goes first, while the photo storage and the token it was made with still
    // exist. The order of the members gives the same result; the explicit reset keeps it if
    // someone reorders them.
    ~EditorAccount() { uploads.reset(); }

    // The photos the stand-in holds (each upload is a photo and its thumbnail).
    [[nodiscard]] int storedPhotoFiles()
    {
        // Counts files, not photos: one upload through the editor adds 2. The count covers all
        // folders below photos and is taken from the disk at each call, so it can be polled with
        // QTRY_COMPARE.
        return test::filesBelow(photos.server().dataFolder() + QStringLiteral("/photos"));
    }

    // Makes a controller over this account's own services, so the account has to outlive the
    // editor that gets it. No kit means a new one is being added; isWishList then decides which
    // list it is for.
    std::unique_ptr<ProjectEditorController> controller(
        bool isWishList, const std::optional<Project> &kit = std::nullopt)
    {
        ProjectEditorServices services {
            scope->projects(), *uploads, *analytics.manager, preferences.preferences()
        };
        // As the projects flow does: the numbers in the language shown.
        services.numbers = catalogueLocale(DesktopProjectsTexts::of());
        return std::make_unique<ProjectEditorController>(services, isWishList, kit);
    }

    // Members are destroyed from the last to the first, so the storage declared here outlives the
    // upload service below it.
    test::PhotoStandIn photos;
    std::optional<QString> token;
    std::unique_ptr<ImageUploadsService> uploads;
};

} // namespace

class DesktopProjectEditorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, on one and the same object,
    // so whatever a test may change is reset here. The account is not made here: open and
    // openOnStored make it on demand, so that a test can first prepare its own.
    void init()
    {
        // A fixed window size, because the dialog's size is checked against it in
        // headerTellsWhatIsEdited and the clicks at (4, 4) have to fall beside the dialog.
        screen_ = std::make_unique<test::ScreenFixture>(test::ScreenOptions { QSize(1200, 900) });
        snackBars_ = new SnackBarHost(screen_->window());
        results_.clear();
        picks_ = 0;
        pickedFile_.reset();
        crops_.clear();
        cropAnswer_.reset();
        canvasSizes_ = false;
        photosKept_ = 0;
    }
    // Takes things down in the order they depend on each other: the routes, then the editor, then
    // its unsaved uploads, then the account and at last the screen. It runs after every row, so
    // each test also checks that no upload is left behind.
    void cleanup()
    {
        screen_->navigator().popUntilFirst();
        // Closing a route does not delete the editor at once, so the QPointer is polled until it
        // turns null. Only then may the account go, because the editor works on its repository and
        // services.
        QTRY_VERIFY(editor_.isNull());
        // The uploads the form did not save are released when it goes.
        if (account_)
            QTRY_COMPARE(account_->storedPhotoFiles(), photosKept_);
        // Reset for every test, so that no kit or photo carries over to the next one and open
        // builds a fresh account.
        account_.reset();
        screen_.reset();
    }

    // A save with an empty name marks the field and the header and keeps the dialog; once a
    // name is typed, Save inserts the kit and hands it over.
    void emptyNameIsRefusedThenTheKitIsInserted()
    {
        open(false);
        QVERIFY(!shown(editor_, "projectEditorHeaderError"));
        QTest::mouseClick(child(editor_, "projectEditorSave"), Qt::LeftButton);
        QTRY_VERIFY(shown(editor_, "projectEditorHeaderError"));
        QCOMPARE(labelText(editor_, "projectEditorHeaderError"),
            QStringLiteral("Please check the form for errors."));
        QVERIFY(shown(editor_, "projectEditorError_projectName"));
        QCOMPARE(labelText(editor_, "projectEditorError_projectName"),
            QStringLiteral("Please enter the project name"));
        // A refused save must hand over nothing and must also clear the saving state; otherwise
        // the second click on Save further down would be ignored like any press during a save.
        QVERIFY(results_.isEmpty());
        QVERIFY(!editor_->isSaving());

        QTest::keyClicks(child(editor_, "projectEditorField_projectName"), "Lavender Field");
        QTest::mouseClick(child(editor_, "projectEditorSave"), Qt::LeftButton);
        QTRY_COMPARE(results_.size(), 1);
        const auto *inserted = std::get_if<ProjectEditorInserted>(&results_.first());
        QVERIFY(inserted);
        QCOMPARE(inserted->project->projectName, std::optional(QStringLiteral("Lavender Field")));
        QVERIFY(inserted->project->documentID.has_value());
        // The result and the repository's list are separate: the list follows the database by
        // itself and may come a little later, hence the wait.
        QTRY_COMPARE(account_->scope->projects().currentProjects().size(), 1);
    }

    // While the first save of a new kit waits for the store, a held Ctrl+S (its repeats), a
    // second press, Escape, Cancel and Save do nothing: one kit is stored and one result handed
    // over.
    void aHeldSaveKeyInsertsOneKit()
    {
        open(false);
        QTest::keyClicks(child(editor_, "projectEditorField_projectName"), "Night Sky");
        editor_->setFocus();
        pressKey(editor_, Qt::Key_S, Qt::ControlModifier, false);
        // Checked without a wait, since the save starts within the key press itself. The presses
        // and clicks that follow are all sent before the test first waits for an event, so they
        // meet the save while it is still running.
        QVERIFY(editor_->isSaving());
        for (int repeat = 0; repeat < 5; ++repeat)
            pressKey(editor_, Qt::Key_S, Qt::ControlModifier, true);
        pressKey(editor_, Qt::Key_S, Qt::ControlModifier, false);
        pressKey(editor_, Qt::Key_Escape, Qt::NoModifier, false);
        QTest::mouseClick(child(editor_, "projectEditorCancel"), Qt::LeftButton);
        QTest::mouseClick(child(editor_, "projectEditorSave"), Qt::LeftButton);

        QTRY_COMPARE(results_.size(), 1);
        QCOMPARE(resultName(results_.first()), QStringLiteral("inserted"));
        // Give any second write the time to show.
        QTest::qWait(200);
        QCOMPARE(results_.size(), 1);
        QCOMPARE(account_->scope->projects().currentProjects().size(), 1);
        // Asks the database itself, because the published list shows only what has reached it so
        // far. The count takes in the whole table, so a second kit filed on the wish list would
        // show as well.
        const SqlRow stored = test::awaitTask(account_->databases->database()->get(
            QStringLiteral("SELECT count(*) AS n FROM projects")));
        QCOMPARE(stored.value("n", 0), 1);
    }

    // While a save runs, a picture picked, dropped or pasted would be uploaded for a cover that
    // is no longer saved: each is refused with a message, and nothing is uploaded.
    void picturesDuringASaveAreRefused()
    {
        open(false);
        // The picker has a file ready, so a click that did open it would start an upload. That
        // picks_ stays 0 shows the picker was not even asked.
        pickedFile_ = writeFile(account_->photos.filePath("picked.jpg"), jpegBytes());
        const QString dropped = writeFile(account_->photos.filePath("dropped.jpg"), jpegBytes());
        // Made with new and not deleted here: the clipboard takes ownership of the data in
        // setMimeData.
        auto *data = new QMimeData;
        data->setData(QStringLiteral("image/png"), pngBytes());
        QGuiApplication::clipboard()->setMimeData(data);
        QTest::keyClicks(child(editor_, "projectEditorField_projectName"), "Night Sky");
        auto *slot = child<DesktopProjectImageSlot>(editor_, "projectEditorImageSlot");
        const QString wait
            = QStringLiteral("Wait until the changes are saved, then add the picture again.");

        QTest::mouseClick(child(editor_, "projectEditorSave"), Qt::LeftButton);
        // The drop, the paste and the click below have to come before the test waits for anything,
        // because the first wait lets the save finish and the slot would then take pictures again.
        QVERIFY(editor_->isSaving());
        dropFiles(slot->parentWidget(), { dropped });
        QCOMPARE(snackBars_->currentText(), wait);
        // All three refusals have the same text. Without hiding the message between them, the one
        // from the drop could pass for the answer to the paste.
        snackBars_->hideMessage();
        editor_->setFocus();
        QTest::keyClick(editor_, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(snackBars_->currentText(), wait);
        snackBars_->hideMessage();
        QTest::mouseClick(slot, Qt::LeftButton);
        QCOMPARE(picks_, 0);
        QCOMPARE(snackBars_->currentText(), wait);
        QCOMPARE(slot->look(), DesktopProjectImageSlot::Look::empty);

        QTRY_COMPARE(results_.size(), 1);
        const auto *inserted = std::get_if<ProjectEditorInserted>(&results_.first());
        QVERIFY(inserted);
        QCOMPARE(inserted->project->imageUrl, std::nullopt);
        // An upload started by mistake would run in the background and give no sign here, so it
        // gets time to reach the storage before the files are counted.
        QTest::qWait(200);
        QCOMPARE(account_->storedPhotoFiles(), 0);
        QGuiApplication::clipboard()->clear();
    }

    // The dialog goes while its save waits for the store: nothing is handed over and nothing
    // touches the view afterwards.
    void aSaveOutlivingTheDialogHandsNothingOver()
    {
        open(false);
        QTest::keyClicks(child(editor_, "projectEditorField_projectName"), "Late Bloom");
        QTest::mouseClick(child(editor_, "projectEditorSave"), Qt::LeftButton);
        QVERIFY(editor_->isSaving());
        // Closes the dialog with the save still under way; the wait further down then lets the
        // store answer with no view left. Results go into a list of the test object, which
        // outlives the dialog, so a late one would be caught.
        screen_->navigator().popUntilFirst();
        QTRY_VERIFY(editor_.isNull());
        QTest::qWait(200);
        QVERIFY(results_.isEmpty());
    }

    // Escape cancels wherever the focus is in the dialog, without a question.
    void escapeCancels_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::newRow("the dialog") << "projectEditor";
        QTest::newRow("a text field") << "projectEditorField_projectName";
        QTest::newRow("the notes") << "projectEditorField_notes";
    }
    void escapeCancels()
    {
        QFETCH(QString, focus);
        open(false);
        // The dialog is where the search by name starts, so it is taken directly and only the
        // fields inside it are looked up.
        QWidget *target
            = focus == QLatin1String("projectEditor") ? editor_.data() : child(editor_, focus);
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Escape);
        // Compared without a wait: cancelling involves no store, so the result is handed over
        // within the key press.
        QCOMPARE(results_.size(), 1);
        QCOMPARE(resultName(results_.first()), QStringLiteral("cancelled"));
        // No question came up: the result closed the only route.
        QCOMPARE(screen_->navigator().overlayCount(), 0);
    }

    // Delete asks first: a question closed by a click outside deletes nothing and keeps the
    // editor; yes deletes the kit and hands over Deleted.
    void deleteAsksFirst()
    {
        openOnStored(storedKit(QStringLiteral("k1"), QStringLiteral("Harbour Lights")));
        auto *remove = child<QPushButton>(editor_, "projectEditorDelete");
        QVERIFY(remove->isVisible());
        QCOMPARE(remove->text(), QStringLiteral("Delete…"));

        QTest::mouseClick(remove, Qt::LeftButton);
        // The question is a route of its own above the editor. Once its name is the last one,
        // topRoute gives the question and no longer the editor.
        QTRY_COMPARE(
            screen_->navigator().routeNames().last(), QStringLiteral("Confirm Delete Project"));
        QWidget *question = screen_->navigator().topRoute();
        QVERIFY(child(question, "projectDeleteDialog"));
        // The click goes to the route itself, near its corner and so beside the question's box.
        // Unlike the editor's route, this one closes on such a click.
        QTest::mouseClick(question, Qt::LeftButton, {}, QPoint(4, 4));
        // Back to one overlay means the question has gone and the editor is still there. The
        // further wait gives a wrongly started delete time to show in the results or the list.
        QTRY_COMPARE(screen_->navigator().overlayCount(), 1);
        QTest::qWait(100);
        QVERIFY(results_.isEmpty());
        QCOMPARE(account_->scope->projects().currentProjects().size(), 1);

        QTest::mouseClick(remove, Qt::LeftButton);
        // Two overlays are the editor and the second question above it, so the Yes button is
        // looked up in the right route.
        QTRY_COMPARE(screen_->navigator().overlayCount(), 2);
        QTest::mouseClick(
            child(screen_->navigator().topRoute(), "projectDeleteYes"), Qt::LeftButton);
        QTRY_COMPARE(results_.size(), 1);
        QCOMPARE(resultName(results_.first()), QStringLiteral("deleted"));
        QTRY_VERIFY(account_->scope->projects().currentProjects().isEmpty());
    }

    // The header by what is edited: the title follows the flag and whether a stored kit is
    // edited; the subtitle is the stored name; the footer is there only for a stored kit.
    void headerTellsWhatIsEdited_data()
    {
        QTest::addColumn<bool>("wishlist");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("title");
        QTest::newRow("new kit") << false << false << "Add Project";
        QTest::newRow("new wishlist item") << true << false << "Add to Wish List";
        QTest::newRow("stored kit") << false << true << "Edit Project";
        QTest::newRow("stored wishlist item") << true << true << "Edit Wish List Item";
    }
    void headerTellsWhatIsEdited()
    {
        QFETCH(bool, wishlist);
        QFETCH(bool, stored);
        QFETCH(QString, title);
        // A stored kit brings its wishlist flag with it, whereas a new one has only the argument
        // to tell which list it is for. Together the four rows cover both flags in both states.
        if (stored)
            openOnStored(
                storedKit(QStringLiteral("k1"), QStringLiteral("Harbour Lights"), wishlist));
        else
            open(wishlist);
        QCOMPARE(labelText(editor_, "projectEditorTitle"), title);
        // Comparing with the flag checks both sides at once: the subtitle has to be there for a
        // stored kit and must not be there for a new one. The same goes for Delete below.
        QCOMPARE(shown(editor_, "projectEditorSubtitle"), stored);
        QCOMPARE(shown(editor_, "projectEditorDelete"), stored);
        if (stored)
            QCOMPARE(labelText(editor_, "projectEditorSubtitle"), QStringLiteral("Harbour Lights"));
        // The hint is a property read by name. A button without it returns an invalid QVariant,
        // which fails the comparison instead of passing as an empty hint.
        QCOMPARE(child<QAbstractButton>(editor_, "projectEditorCancel")->property("keyHint"),
            QVariant(QStringLiteral("esc")));
        QCOMPARE(child<QAbstractButton>(editor_, "projectEditorSave")->property("keyHint"),
            QVariant(QStringLiteral("Ctrl+S")));
        // The dialog holds the keyboard, so that its keys work at once.
        QVERIFY(editor_->hasFocus());
        // In the 1200 x 900 window this leaves 80 pixels of width and 64 of height around the
        // dialog. A change to the window size in init changes these numbers too.
        QCOMPARE(screen_->navigator().topRoute()->content()->size(), QSize(1120, 836));
    }

    // Renaming the stored kit leaves the subtitle as stored; the saved rename is handed over as
    // an update.
    void subtitleKeepsTheStoredNameWhileRenaming()
    {
        openOnStored(storedKit(QStringLiteral("k1"), QStringLiteral("Harbour Lights")));
        auto *name = child<QLineEdit>(editor_, "projectEditorField_projectName");
        // The field already holds the stored name; selecting it makes the first typed letter
        // replace it.
        name->selectAll();
        QTest::keyClicks(name, "Harbour at Dawn");
        QCOMPARE(labelText(editor_, "projectEditorSubtitle"), QStringLiteral("Harbour Lights"));
        QTest::keyClick(name, Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE(results_.size(), 1);
        const auto *updated = std::get_if<ProjectEditorUpdated>(&results_.first());
        QVERIFY(updated);
        // Only the name was changed, so the update must not report a move between the projects and
        // the wish list.
        QVERIFY(!updated->wishListChanged);
        QTRY_COMPARE(account_->scope->projects().currentProjects().first()->projectName,
            std::optional(QStringLiteral("Harbour at Dawn")));
    }

    // Ctrl+S saves wherever the keyboard is in the dialog, also in the status drop-down, which
    // takes typed letters for itself.
    void saveKeyWorksFromEveryControl_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("the status drop-down") << "projectEditorStatus";
        QTest::newRow("the name field") << "projectEditorField_projectName";
        QTest::newRow("the notes") << "projectEditorField_notes";
        QTest::newRow("the dialog itself") << "";
    }
    void saveKeyWorksFromEveryControl()
    {
        QFETCH(QString, control);
        openOnStored(storedKit(QStringLiteral("k1"), QStringLiteral("Harbour Lights")));
        QWidget *target = control.isEmpty() ? editor_.data() : child(editor_, control);
        target->setFocus();
        // Focus arrives only once the window is active, which can take a moment. Sending the key
        // earlier would not test the control named in the row.
        QTRY_VERIFY(target->hasFocus());
        QTest::keyClick(target, Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE(results_.size(), 1);
        QVERIFY(std::holds_alternative<ProjectEditorUpdated>(results_.first()));
    }

    // A store that refuses the changed kit keeps the dialog open with the failure in its
    // header; once the store takes it again, Save ends the dialog.
    void aRefusedWriteKeepsTheDialogOpen()
    {
        openOnStored(storedKit(QStringLiteral("k1"), QStringLiteral("Harbour Lights")));
        const auto database = account_->databases->database();
        // Added after the kit is stored, so that only the editor's save meets it. RAISE(ABORT)
        // makes SQLite fail the UPDATE and undo what that statement did, so the stored kit keeps
        // its old name.
        test::awaitTask(database->execute(
            QStringLiteral("CREATE TRIGGER refuse_kit_updates BEFORE UPDATE ON ps_data__projects "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        auto *name = child<QLineEdit>(editor_, "projectEditorField_projectName");
        name->selectAll();
        QTest::keyClicks(name, "Harbour at Dawn");
        QTest::mouseClick(child(editor_, "projectEditorSave"), Qt::LeftButton);
        QTRY_VERIFY(shown(editor_, "projectEditorHeaderError"));
        QCOMPARE(labelText(editor_, "projectEditorHeaderError"),
            QStringLiteral("The changes couldn't be saved. Please try again."));
        QVERIFY(results_.isEmpty());
        // The failed save must free the dialog again, or the second click on Save would do
        // nothing.
        QVERIFY(!editor_->isSaving());

        test::awaitTask(database->execute(QStringLiteral("DROP TRIGGER refuse_kit_updates")));
        // Nothing is typed again before this click: the form has kept the changed name through the
        // failure, and the same edit is now written.
        QTest::mouseClick(child(editor_, "projectEditorSave"), Qt::LeftButton);
        QTRY_COMPARE(results_.size(), 1);
        QCOMPARE(resultName(results_.first()), QStringLiteral("updated"));
    }

    // The dialog is not closed by a click beside it; only Cancel, Escape or a result end it.
    void aClickOutsideKeepsTheDialog()
    {
        open(false);
        Route *route = screen_->navigator().topRoute();
        // Makes sure first that the point lies beside the dialog. If the layout grew to cover it,
        // the click would land inside and the test would prove nothing.
        QVERIFY(!route->content()->geometry().contains(QPoint(4, 4)));
        QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(4, 4));
        QTest::qWait(50);
        QCOMPARE(screen_->navigator().overlayCount(), 1);
        QVERIFY(results_.isEmpty());
        QCOMPARE(screen_->navigator().routeNames().last(), QStringLiteral("Project Editor"));
    }

    // A change of language renews the title, the buttons and the key hints.
    void textsFollowTheLanguage()
    {
        open(false);
        screen_->setLanguage(QStringLiteral("de"));
        // The language changes while the dialog is open, so the texts are renewed in place. The
        // wait covers the first label; the button and the slot are then expected to have changed
        // with it.
        QTRY_COMPARE(
            labelText(editor_, "projectEditorTitle"), QStringLiteral("Projekt hinzufügen"));
        auto *save = child<QAbstractButton>(editor_, "projectEditorSave");
        QCOMPARE(save->text(), QStringLiteral("Speichern"));
        QCOMPARE(save->property("keyHint"), QVariant(QStringLiteral("Strg+S")));
        auto *slot = child<DesktopProjectImageSlot>(editor_, "projectEditorImageSlot");
        QCOMPARE(labelText(slot, "projectEditorImageHint"),
            QStringLiteral("Zieh ein Bild hierher oder drücke Strg+V"));
    }

    // Only image files are taken from a drop, the first of them uploaded as the cover.
    void dropUploadsTheFirstPicture_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("uploads");
        QTest::newRow("a PDF") << QStringList { "kit.pdf" } << false;
        QTest::newRow("a PDF and a JPEG") << QStringList { "kit.pdf", "cover.jpg" } << true;
    }
    void dropUploadsTheFirstPicture()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, uploads);
        open(false);
        QStringList paths;
        for (const QString &file : files)
            paths << writeFile(account_->photos.filePath(file),
                file.endsWith(QLatin1String(".jpg")) ? jpegBytes() : QByteArray("%PDF-1.4"));
        auto *slot = child<DesktopProjectImageSlot>(editor_, "projectEditorImageSlot");
        // The slot shows the drop hint while files hover, whatever they are.
        QMimeData hovering;
        // In both rows the first file is the PDF, so the hint is shown for a file that would not
        // be taken. Which files count is settled at the drop.
        hovering.setUrls({ QUrl::fromLocalFile(paths.first()) });
        QDragEnterEvent enter(
            QPoint(5, 5), Qt::CopyAction, &hovering, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(slot->parentWidget(), &enter);
        QVERIFY(slot->isDragging());
        // A drag that leaves without dropping must clear the hint as well; otherwise the slot
        // would go on showing it.
        QDragLeaveEvent leave;
        QApplication::sendEvent(slot->parentWidget(), &leave);
        QVERIFY(!slot->isDragging());

        dropFiles(slot->parentWidget(), paths);
        QVERIFY(!slot->isDragging());
        if (uploads) {
            // Seen directly after the drop, before any event is processed: the slot changes to
            // uploading at once and to the cover only when the upload has ended.
            QCOMPARE(slot->look(), DesktopProjectImageSlot::Look::uploading);
            QTRY_COMPARE(slot->look(), DesktopProjectImageSlot::Look::cover);
            // The edited kit has to hold the address in the photo storage, not the path of the
            // dropped file, which means nothing on another device.
            QVERIFY(editor_->editor().edited()->imageUrl->startsWith(account_->photos.photoHost()));
            // One upload makes 2 files, the photo and its thumbnail. The kit is never saved here,
            // so cleanup expects both to be gone again, down to photosKept_ at 0.
            QCOMPARE(account_->storedPhotoFiles(), 2);
            QVERIFY(shown(editor_, "projectEditorImageChange"));
        } else {
            // A refused file gives no event to wait for, so the test allows an upload time to
            // appear before it checks that none did.
            QTest::qWait(200);
            QCOMPARE(slot->look(), DesktopProjectImageSlot::Look::empty);
            QCOMPARE(account_->storedPhotoFiles(), 0);
        }
    }

    // Ctrl+V outside a text field: a copied picture becomes the cover; without one the dialog
    // says so.
    void pasteTakesAPictureFromTheClipboard_data()
    {
        QTest::addColumn<bool>("picture");
        QTest::newRow("a picture") << true;
        QTest::newRow("only text") << false;
    }
    void pasteTakesAPictureFromTheClipboard()
    {
        QFETCH(bool, picture);
        open(false);
        // The folder can hold files from before this test, so the list taken now is what the later
        // one is compared with, rather than an empty list.
        const QStringList pastedBefore = pastedFiles();
        auto *data = new QMimeData;
        if (picture)
            data->setData(QStringLiteral("image/png"), pngBytes());
        else
            data->setText(QStringLiteral("https://example.org/kit"));
        QGuiApplication::clipboard()->setMimeData(data);
        // The focus decides what Ctrl+V means: on the dialog it looks for a picture, in a text
        // field it pastes text.
        editor_->setFocus();
        QTest::keyClick(editor_, Qt::Key_V, Qt::ControlModifier);
        auto *slot = child<DesktopProjectImageSlot>(editor_, "projectEditorImageSlot");
        if (picture) {
            QTRY_COMPARE(slot->look(), DesktopProjectImageSlot::Look::cover);
            QVERIFY(!snackBars_->isShowingMessage());
            // The pasted picture's file was for this upload only.
            QTRY_COMPARE(pastedFiles(), pastedBefore);
        } else {
            QTRY_VERIFY(snackBars_->isShowingMessage());
            QCOMPARE(snackBars_->currentText(), QStringLiteral("No image on the clipboard"));
            QCOMPARE(slot->look(), DesktopProjectImageSlot::Look::empty);
        }
        // The clipboard belongs to the whole application, not to this test, so it is emptied for
        // the tests that follow.
        QGuiApplication::clipboard()->clear();
    }

    // In a text field Ctrl+V pastes text as usual and leaves the cover alone.
    void pasteInATextFieldPastesText()
    {
        open(false);
        QGuiApplication::clipboard()->setText(QStringLiteral("Sunset"));
        auto *name = child<QLineEdit>(editor_, "projectEditorField_projectName");
        name->setFocus();
        QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(name->text(), QStringLiteral("Sunset"));
        // Had the key gone to the cover as well, the text on the clipboard would have brought up
        // the message that there is no image. No message after this wait shows that it did not.
        QTest::qWait(100);
        QVERIFY(!snackBars_->isShowingMessage());
        QGuiApplication::clipboard()->clear();
    }

    // A file that is no picture ends the upload with a message and the empty slot.
    void anUnreadablePictureIsSaid()
    {
        open(false);
        // The name ends in .jpg, so the drop takes the file and the failure comes only when its
        // bytes are read. A PDF, by contrast, is turned down before that.
        const QString broken
            = writeFile(account_->photos.filePath("broken.jpg"), QByteArray("not a picture"));
        auto *slot = child<DesktopProjectImageSlot>(editor_, "projectEditorImageSlot");
        dropFiles(slot->parentWidget(), { broken });
        QTRY_VERIFY(snackBars_->isShowingMessage());
        QCOMPARE(
            snackBars_->currentText(), QStringLiteral("This file couldn't be read as a picture."));
        QCOMPARE(slot->look(), DesktopProjectImageSlot::Look::empty);
        QCOMPARE(account_->storedPhotoFiles(), 0);
    }

    // A replacement that fails leaves the kit its cover, and the slot shows that cover with its
    // Change control, not an empty slot.
    void aFailedReplacementShowsTheCoverKept()
    {
        // The account is made here and not by openOnStored, because the photo has to be in its
        // storage before the kit can refer to it. openOnStored then finds the account in place but
        // no kit, and inserts it.
        account_ = std::make_unique<EditorAccount>();
        const QString coverUrl = account_->photos.storePhoto(jpegBytes());
        // The stored cover still belongs to the kit at the end, so cleanup has to find exactly
        // this one file. storePhoto counts as one file here, while an upload through the editor
        // counts as two.
        photosKept_ = 1;
        Project kit = storedKit(QStringLiteral("k1"), QStringLiteral("Harbour Lights"));
        kit.edit().imageUrl = coverUrl;
        openOnStored(kit);
        auto *slot = child<DesktopProjectImageSlot>(editor_, "projectEditorImageSlot");
        QCOMPARE(slot->look(), DesktopProjectImageSlot::Look::cover);

        const QString broken
            = writeFile(account_->photos.filePath("broken.jpg"), QByteArray("not a picture"));
        dropFiles(slot->parentWidget(), { broken });
        QTRY_COMPARE(
            snackBars_->currentText(), QStringLiteral("This file couldn't be read as a picture."));
        QCOMPARE(slot->look(), DesktopProjectImageSlot::Look::cover);
        QVERIFY(shown(slot, "projectEditorImageChange"));
        QVERIFY(!shown(slot, "projectEditorImageSetImage"));
        // The failed upload must not touch the edited kit either; otherwise the next save would
        // drop a cover that the slot still shows.
        QCOMPARE(editor_->editor().edited()->imageUrl, std::optional(coverUrl));
    }

    // The empty slot asks for a picture and a click picks one; a cancelled pick changes nothing.
    void aClickOnTheEmptySlotPicksAPicture()
    {
        open(false);
        auto *slot = child<DesktopProjectImageSlot>(editor_, "projectEditorImageSlot");
        QCOMPARE(slot->look(), DesktopProjectImageSlot::Look::empty);
        QCOMPARE(labelText(slot, "projectEditorImageSetImage"), QStringLiteral("Set Image"));
        QCOMPARE(labelText(slot, "projectEditorImageHint"),
            QStringLiteral("Drop an image here or press Ctrl+V"));
        // The slot keeps the shape 4:3. The product is taken before the division, in whole
        // numbers: a width of 400 gives 1200 / 4 = 300, while 3 / 4 on its own would be 0.
        QCOMPARE(slot->height(), slot->width() * 3 / 4);

        // pickedFile_ is still empty, so the picker answers as if the person had cancelled. picks_
        // counts the question all the same.
        QTest::mouseClick(slot, Qt::LeftButton);
        QCOMPARE(picks_, 1);
        QCOMPARE(slot->look(), DesktopProjectImageSlot::Look::empty);

        pickedFile_ = writeFile(account_->photos.filePath("picked.jpg"), jpegBytes());
        QTest::mouseClick(slot, Qt::LeftButton);
        QCOMPARE(picks_, 2);
        QTRY_COMPARE(slot->look(), DesktopProjectImageSlot::Look::cover);
        // The filled slot picks again only through Change.
        QTest::mouseClick(slot, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(picks_, 2);
        // The picker returns the same file again, and it is uploaded as a new photo. Nothing is
        // saved in this test, so cleanup waits until the files of both uploads have gone.
        QTest::mouseClick(child(slot, "projectEditorImageChange"), Qt::LeftButton);
        QCOMPARE(picks_, 3);
        QCOMPARE(slot->look(), DesktopProjectImageSlot::Look::uploading);
        QTRY_COMPARE(slot->look(), DesktopProjectImageSlot::Look::cover);
    }

    // Crop is offered only with the canvas-size flag; the cropped picture becomes the cover.
    void cropFollowsTheCanvasSizeFlag_data()
    {
        QTest::addColumn<bool>("canvasSizes");
        QTest::newRow("flag off") << false;
        QTest::newRow("flag on") << true;
    }
    void cropFollowsTheCanvasSizeFlag()
    {
        QFETCH(bool, canvasSizes);
        // Set before the dialog opens, so that the slot is built with the flag of this row.
        canvasSizes_ = canvasSizes;
        account_ = std::make_unique<EditorAccount>();
        const QString coverUrl = account_->photos.storePhoto(jpegBytes());
        photosKept_ = 1;
        Project kit = storedKit(QStringLiteral("k1"), QStringLiteral("Harbour Lights"));
        kit.edit().imageUrl = coverUrl;
        openOnStored(kit);
        auto *slot = child<DesktopProjectImageSlot>(editor_, "projectEditorImageSlot");
        QCOMPARE(slot->look(), DesktopProjectImageSlot::Look::cover);
        QVERIFY(shown(slot, "projectEditorImageChange"));
        QCOMPARE(shown(slot, "projectEditorImageCrop"), canvasSizes);
        if (!canvasSizes)
            return;
        cropAnswer_ = writeFile(account_->photos.filePath("cropped.jpg"), jpegBytes({ 400, 500 }));
        QTest::mouseClick(child(slot, "projectEditorImageCrop"), Qt::LeftButton);
        QCOMPARE(crops_, QStringList { coverUrl });
        // The address is awaited before the look. The slot shows a cover both before and after the
        // crop, so a wait for the look alone could end before the new upload has even begun.
        QTRY_VERIFY(editor_->editor().edited()->imageUrl != std::optional(coverUrl));
        QTRY_COMPARE(slot->look(), DesktopProjectImageSlot::Look::cover);
        QVERIFY(editor_->editor().edited()->imageUrl->startsWith(account_->photos.photoHost()));
        // The crop was a file for this upload only.
        QTRY_VERIFY(!QFile::exists(*cropAnswer_));
    }

    // A click on a star sets that many; a drag the nearest whole number; the stars show the
    // edited kit's rating.
    void starsSetTheRating_data()
    {
        QTest::addColumn<int>("star");
        QTest::addColumn<double>("rating");
        QTest::newRow("first star") << 1 << 1.0;
        QTest::newRow("third star") << 3 << 3.0;
        QTest::newRow("fifth star") << 5 << 5.0;
    }
    void starsSetTheRating()
    {
        QFETCH(int, star);
        QFETCH(double, rating);
        Project kit = storedKit(QStringLiteral("k1"), QStringLiteral("Harbour Lights"));
        // A half value that is in none of the rows, so each click has to change the rating. It
        // also shows that the stars can display a half although a click sets whole numbers.
        kit.edit().rating = 2.5;
        openOnStored(kit);
        auto *stars = child<DesktopStarRating>(editor_, "projectEditorRating");
        QCOMPARE(stars->rating(), 2.5);
        // Aims at the middle of the star: its left edge plus half its size. Stars are numbered
        // from 1, as in the rows, and 12 is a height within the row of stars.
        QTest::mouseClick(stars,
            Qt::LeftButton,
            {},
            QPoint(DesktopStarRating::starLeft(star) + DesktopStarRating::kStarSize / 2, 12));
        QCOMPARE(editor_->editor().edited()->rating, rating);
        QCOMPARE(stars->rating(), rating);
    }
    // Follows one held drag from the press to the release and reads the edited kit after each
    // move, so the rating has to change during the drag and not only when the button is let go.
    void draggingAcrossTheStarsSetsTheNearest()
    {
        open(false);
        auto *stars = child<DesktopStarRating>(editor_, "projectEditorRating");
        QTest::mousePress(stars, Qt::LeftButton, {}, QPoint(60, 12));
        QTest::mouseMove(stars, QPoint(80, 12));
        QCOMPARE(editor_->editor().edited()->rating, 3.0); // 80 / 26 ≈ 3.1
        // Left of the first star the rating stops at 0, so a drag can clear it. On the other side,
        // 400 / 26 is about 15.4 and is held at 5.
        QTest::mouseMove(stars, QPoint(-30, 12));
        QCOMPARE(editor_->editor().edited()->rating, 0.0);
        QTest::mouseMove(stars, QPoint(400, 12));
        QTest::mouseRelease(stars, Qt::LeftButton, {}, QPoint(400, 12));
        QCOMPARE(editor_->editor().edited()->rating, 5.0);
    }

    // The notes box grows with its text from 7 to 14 lines.
    void notesGrowFromSevenToFourteenLines()
    {
        open(false);
        auto *notes = child<QPlainTextEdit>(editor_, "projectEditorField_notes");
        const int empty = notes->height();
        const int line = notes->fontMetrics().lineSpacing();
        // Allows for seven lines plus frame and margins, but not much more. With a line spacing of
        // 16, for example, the height has to be from 112 up to 151.
        QVERIFY(empty >= 7 * line && empty < 8 * line + 24);
        // Ten lines are three more than the seven the empty box has room for, hence the check for
        // at least 3 more line heights.
        notes->setPlainText(QStringLiteral("line\n").repeated(10));
        QTRY_VERIFY(notes->height() >= empty + 3 * line);
        // Forty lines are far beyond the limit, so the box has to stop growing. With a line
        // spacing of 16 that is a height from 224 up to 263, and the rest of the text has to be
        // scrolled.
        notes->setPlainText(QStringLiteral("line\n").repeated(40));
        QTRY_VERIFY(notes->height() >= 14 * line);
        QVERIFY(notes->height() < 15 * line + 24);
    }

private:
    // A small real PNG, put on the clipboard as encoded bytes under image/png, the way another
    // program may offer a copied picture.
    static QByteArray pngBytes()
    {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor(0xFFEF6C00));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    // The files the paste wrote that are still there.
    static QStringList pastedFiles() { return QDir(pastedImagesFolder()).entryList(QDir::Files); }

    // Replaces the file picker and the crop step with answers from the test's fields. The
    // functions read those fields when they are called, so a test can change the next answer while
    // the dialog is open.
    DesktopProjectEditorServices services()
    {
        DesktopProjectEditorServices services { .projects = account_->scope->projects(),
            .preferences = account_->preferences.preferences(),
            .analytics = *account_->analytics.manager,
            .covers = account_->covers };
        services.flags = [this](const QString &flag) {
            return flag == FeatureFlags::canvasSizes && canvasSizes_;
        };
        services.chooseImage = [this]() -> std::optional<QString> {
            ++picks_;
            return pickedFile_;
        };
        services.cropCover
            = [this](QWidget *,
                  QString url,
                  std::optional<PictureDimensions>) -> QCoro::Task<std::optional<QString>> {
            // With nothing to await, the coroutine runs to its end within the call. The url is
            // recorded first, so the test can check it even when the answer is empty and stands
            // for a cancelled crop.
            crops_ << url;
            co_return cropAnswer_;
        };
        return services;
    }

    // Puts the editor on the screen and gathers its results. The controller is moved into the
    // editor inside the builder function, so that function can run only once, and only while this
    // method is still running, as it captures by reference.
    void show(std::unique_ptr<ProjectEditorController> controller)
    {
        Route *route = makeDesktopProjectEditorRoute(
            [&](QWidget *parent) {
                return new DesktopProjectEditor(
                    services(),
                    std::move(controller),
                    [this](const ProjectEditorResult &result) {
                        // Recorded before the dialog is closed, and added rather than replaced, so
                        // that a result handed over twice shows up as a size of 2.
                        results_ << result;
                        // As the flow does: every result closes the dialog.
                        if (editor_)
                            RouteHandle<>::of(editor_).dismiss();
                    },
                    parent);
            },
            QStringLiteral("Project Editor"));
        // The route has already built its content at this point, so the editor can be found before
        // the route is pushed.
        editor_ = route->findChild<DesktopProjectEditor *>();
        [[maybe_unused]] auto shown = screen_->navigator().push(RouteHandle<>(route));
        // Focus and keys need a window that is really on the screen, so the tests go on only when
        // it is.
        QVERIFY(QTest::qWaitForWindowExposed(screen_->window()));
    }

    // Opens the editor on a new kit. An account that the test has prepared is kept; otherwise an
    // empty one is made.
    void open(bool wishlist)
    {
        if (!account_)
            account_ = std::make_unique<EditorAccount>();
        show(account_->controller(wishlist));
    }

    // Opens the editor on the repository's copy of the kit, not on the one passed in, so the form
    // starts from what the store holds. The kit is found by its name, so a test should not use one
    // name twice.
    void openOnStored(const Project &kit)
    {
        if (!account_)
            account_ = std::make_unique<EditorAccount>(QList<Project> { kit });
        ProjectsRepository &projects = account_->scope->projects();
        // Before both lists are published, a kit that is stored would look absent and would be
        // inserted a second time.
        QTRY_VERIFY(projects.hasPublishedBothLists());
        std::optional<Project> stored;
        for (const Project &each : projects.currentProjects() + projects.currentWishlist()) {
            if (each->projectName == kit->projectName)
                stored = each;
        }
        // Reached when the test made the account itself, without kits. An insert that fails
        // returns another alternative than Project, which the check below catches before the value
        // is read.
        if (!stored) {
            const InsertProjectResult inserted = test::awaitTask(projects.insertProject(kit));
            QVERIFY(std::holds_alternative<Project>(inserted));
            stored = std::get<Project>(inserted);
        }
        // The flag has to come from the kit, so that the controller and the stored kit agree on
        // which list is being edited.
        show(account_->controller(kit->isWishList, stored));
    }

    std::unique_ptr<test::ScreenFixture> screen_;
    std::unique_ptr<EditorAccount> account_;
    SnackBarHost *snackBars_ = nullptr;
    // Turns null by itself when the editor is deleted. cleanup relies on this to know when the
    // account may go, and the result handler to know whether there is a dialog to close.
    QPointer<DesktopProjectEditor> editor_;
    // Holds everything handed over since init, in order. Tests compare its size with 1 to show
    // that a result came exactly once.
    QList<ProjectEditorResult> results_;
    int picks_ = 0;
    // The picker's next answer; empty stands for a pick that was cancelled.
    std::optional<QString> pickedFile_;
    QStringList crops_;
    // The path the crop step returns; empty stands for a cancelled crop. The editor deletes this
    // file after the upload, so each crop needs a new one.
    std::optional<QString> cropAnswer_;
    bool canvasSizes_ = false;
    // How many files may remain in the photo storage when the editor has gone. It stays 0 unless a
    // test stores a cover beforehand.
    int photosKept_ = 0;
};

MOSALO_TEST(DesktopProjectEditorTest)

namespace {

// Opens the editor in the scene's window; the result closes it.
DesktopProjectEditor *sceneEditor(test::ScreenshotScene &scene,
    EditorAccount &account,
    bool wishlist,
    const std::optional<Project> &kit,
    QSize window = QSize(1200, 940))
{
    // Resized before the route is pushed, so the dialog is laid out for this size from the start.
    scene.screen().window()->resize(window);
    DesktopProjectEditorServices services { .projects = account.scope->projects(),
        .preferences = account.preferences.preferences(),
        .analytics = *account.analytics.manager,
        .covers = account.covers };
    // With the canvas-size flag on, the pictures also show the Crop control. The picker and the
    // crop step are left unset, so a scene must not use them; the one below clicks only Save.
    services.flags = [](const QString &flag) { return flag == FeatureFlags::canvasSizes; };
    DesktopProjectEditor *editor = nullptr;
    Route *route = makeDesktopProjectEditorRoute(
        [&](QWidget *parent) {
            // The result handler does nothing here, so a result leaves the route open. The scene
            // closes each editor itself with popUntilFirst, and the returned pointer must not be
            // used after that.
            editor = new DesktopProjectEditor(
                services,
                account.controller(wishlist, kit),
                [](const ProjectEditorResult &) {},
                parent);
            return editor;
        },
        QStringLiteral("Project Editor"));
    [[maybe_unused]] auto shown = scene.screen().navigator().push(RouteHandle<>(route));
    QTest::qWait(300); // the cover decodes off the UI thread
    return editor;
}

} // namespace

namespace {

// The smallest window the program allows and a common one.
const QList<QSize> kSceneWindows { QSize(1024, 640), QSize(1200, 800) };

} // namespace

// Takes the pictures one editor at a time and closes each before opening the next, so that
// topRoute is the editor just opened. All of them share one account, which lives to the end of the
// scene.
MOSALO_SCREENSHOT_SCENE(DesktopProjectEditor, [](test::ScreenshotScene &scene) {
    Project kit = storedKit(QStringLiteral("k1"), QStringLiteral("Harbour Lights"));
    kit.edit().imageUrl = QStringLiteral("https://photos.example/harbour.jpg");
    kit.edit().rating = 3.5;
    kit.edit().notes = QStringLiteral("Bought at the spring fair. Missing two bags of 310.");
    EditorAccount account({ kit });
    QTRY_VERIFY(account.scope->projects().hasPublishedBothLists());
    {
        DesktopProjectEditor *editor = sceneEditor(scene, account, false, std::nullopt);
        scene.save(
            scene.screen().navigator().topRoute()->content(), QStringLiteral("project_editor_new"));
        // The name is still empty, so the save is refused and the dialog stays open with its error
        // marks for the next picture.
        QTest::mouseClick(
            editor->findChild<QWidget *>(QStringLiteral("projectEditorSave")), Qt::LeftButton);
        QTest::qWait(100);
        scene.save(scene.screen().navigator().topRoute()->content(),
            QStringLiteral("project_editor_errors"));
        scene.screen().navigator().popUntilFirst();
    }
    {
        // The kit goes in as built here, not as read back from the repository, since it is only
        // shown and never saved.
        sceneEditor(scene, account, false, kit);
        scene.save(scene.screen().navigator().topRoute()->content(),
            QStringLiteral("project_editor_stored"));
        scene.screen().navigator().popUntilFirst();
    }
    // The dates and numbers as the language writes them, at the smallest window and a common one.
    Project dated = storedKit(QStringLiteral("k2"), QStringLiteral("Lavender Field"));
    // The dimensions are optional, so an empty value has to be put in before the width and height
    // can be set through it.
    dated.edit().dimensions = PictureDimensions {};
    dated.edit().dimensions->width = 40.0;
    dated.edit().dimensions->height = 50.5;
    dated.edit().numberOfColors = 42;
    // Large enough to need a thousands separator; the cost below needs a decimal sign as well.
    // These are the places where languages differ.
    dated.edit().numberOfDrills = 12345;
    dated.edit().cost = 1234.5;
    dated.edit().dateOrdered = QDateTime(QDate(2026, 12, 10), QTime(0, 0));
    dated.edit().dateReceived = QDateTime(QDate(2026, 12, 21), QTime(0, 0));
    dated.edit().dateStarted = QDateTime(QDate(2027, 1, 3), QTime(0, 0));
    const InsertProjectResult inserted
        = test::awaitTask(account.scope->projects().insertProject(dated));
    // If the insert fails, these pictures are left out and the scene still ends normally.
    if (std::holds_alternative<Project>(inserted)) {
        for (const QSize window : kSceneWindows) {
            sceneEditor(scene, account, false, std::get<Project>(inserted), window);
            // Saves the whole window, not just the dialog as above, to show how it fits. The width
            // goes into the name, project_editor_dates_numbers_1024 for instance, so the sizes do
            // not overwrite each other.
            scene.save(scene.screen().window(),
                QStringLiteral("project_editor_dates_numbers_%1").arg(window.width()));
            scene.screen().navigator().popUntilFirst();
        }
    }
    // Lets events left over from the last close run while the account still exists; it is a local
    // of this scene and goes when the scene ends.
    QTest::qWait(50);
})

#include "desktop_project_editor_test.moc"
