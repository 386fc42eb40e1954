// The desktop's projects flow: opening a kit selects it, the editor is a dialog over the
// account's navigator, and the editor's result moves the selection.
#include "desktop/projects/desktop_projects_flow.h"
#include "desktop/projects/desktop_projects_page.h"
#include "desktop/projects/editor/desktop_project_editor.h"
#include "desktop/projects/library_test_account.h"
#include "pages/projects/project_colors_controller.h"
#include "pages/projects/project_editor_controller.h"
#include "repos/projects_repository.h"
#include "services/color_codes_service.h"
#include "services/image_uploads_service.h"
#include "support/await_task.h"
#include "support/screen_fixture.h"
#include "support/test_registry.h"
#include "widgets/navigator.h"
#include "widgets/route.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace mosalo;

// The result table further down has a column of optional selections. QTest's addColumn and QFETCH
// carry their values through Qt's meta-type system, and this registers the type there. The macro
// has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(std::optional<mosalo::DesktopSelection>)

namespace {

using S = ProjectStatusTypes;

// A kit that needs bags of one colour and has no leftovers yet, so that finishing it offers them.
Project kitWithBags(const QString &id, const QString &name, ProjectStatusTypes status)
{
    Project kit = test::libraryKit(id, name, status);
    // One record is enough to give the kit bags to have leftovers from. Only "k1" is built this
    // way, so the tests that expect the offer finish "k1".
    kit.edit().bagsRequired
        = { BagsRequiredRecord { DrillType::Square, QStringLiteral("310"), 2 } };
    return kit;
}

// The name is all these tests need on a route, since they recognise dialogs by it when they look
// at the top of the navigator.
Route::Options plainRoute(const QString &name)
{
    Route::Options options;
    options.name = name;
    return options;
}

} // namespace

// Runs the real flow, page and editor against a test account and window that are rebuilt for each
// test. A test typically starts an action on the flow, waits for the editor with shownEditor(),
// ends it, waits for the overlays to be gone, and then reads the account's selection, its projects
// or the recorded analytics calls. Opening and closing go through the event loop, which is why
// many checks poll with the QTRY macros.
class DesktopProjectsFlowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest calls this before each test function and again before each data row, so no row sees
    // the selection, projects or analytics of another. The steps build on each other: the flow
    // takes services of the account and the uploads service, and the page takes the window and the
    // flow.
    void init()
    {
        screen_ = std::make_unique<test::ScreenFixture>(test::ScreenOptions { QSize(1400, 960) });
        account_ = std::make_unique<test::LibraryAccount>(QList<Project> {
            kitWithBags(QStringLiteral("k1"), QStringLiteral("Ocean Breeze"), S::started),
            test::libraryKit(QStringLiteral("k2"), QStringLiteral("Forest Path"), S::started) });
        // No upload reaches it here: the flow only hands it to the editor.
        ImageUploadsService::Dependencies uploads;
        uploads.api.apiHost = QStringLiteral("http://127.0.0.1:9");
        uploads.token = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        images_ = std::make_unique<ImageUploadsService>(std::move(uploads));
        test::LibraryAccount &account = *account_;
        // Both bundles and the selection come from the same account object, so a change the flow
        // makes can be read back through account_.
        flow_ = std::make_unique<DesktopProjectsFlow>(
            ProjectEditorServices { account.scope->projects(),
                *images_,
                *account.analytics.manager,
                account.preferences.preferences() },
            DesktopProjectEditorServices { account.scope->projects(),
                account.preferences.preferences(),
                *account.analytics.manager,
                account.covers,
                nullptr,
                [] { return false; },
                nullptr,
                {},
                {},
                {} },
            account.selection());
        page_ = account.makePage(screen_->window(), flow_.get());
        // The list does not have to be there as soon as the page is made. Waiting here lets each
        // test start from a page that already shows its kits.
        QTRY_VERIFY(account.listShown());
    }

    // Takes things down from the users to what they use: open dialogs first, then the page, the
    // flow it was given, the uploads service, the account, and the window. colors_ goes last
    // because a leftovers page may have been using it.
    void cleanup()
    {
        screen_->navigator().popUntilFirst();
        delete page_;
        flow_.reset();
        images_.reset();
        account_.reset();
        screen_.reset();
        colors_.reset();
    }

    void creatingAWishlistItemSelectsItAndRecordsWhereItCameFrom()
    {
        // Drops what init has recorded, so the event checked below can only come from this
        // createProject call.
        account_->analytics.sink->calls.clear();
        // The task ends once the editor has been opened, not when the person is done with it: the
        // editor is still there to be filled in and saved afterwards.
        test::awaitTask(flow_->createProject(page_, true, QStringLiteral("toolbar")));
        DesktopProjectEditor *editor = shownEditor();
        QVERIFY(editor);
        QCOMPARE(screen_->navigator().topRoute()->name(), QStringLiteral("WishList Item Adder"));
        QVERIFY(account_->analytics.sink->calls.contains(
            QStringLiteral("wishlist_add_opened(source=toolbar,first_kit=false)")));

        editor->editor().setText(ProjectTextField::projectName, QStringLiteral("Lighthouse"));
        test::awaitTask(editor->save());
        // The save task may finish before the dialog has closed, so the count is polled. The
        // selection is read only after that.
        QTRY_COMPARE(screen_->navigator().overlayCount(), 0);
        // Both kits from init are started ones, so the new item is the only wishlist entry and
        // first() is certain to be it.
        QCOMPARE(account_->scope->projects().currentWishlist().size(), 1);
        const Project item = account_->scope->projects().currentWishlist().first();
        const auto selected = account_->selection().state();
        QVERIFY(selected);
        QCOMPARE(selected->projectId, *item->documentID);
        QVERIFY(selected->isWishList);
    }

    void openingAKitClosesWhatIsOpenAndSelectsIt()
    {
        auto *dialog = new QWidget;
        // The returned value is kept in a local so that it lives as long as the test; the test
        // does not wait for the dialog's result.
        auto showing = screen_->navigator().push(
            RouteHandle<void>(new Route(dialog, plainRoute(QStringLiteral("Statistics List")))));
        QCOMPARE(screen_->navigator().overlayCount(), 1);
        flow_->openProject(page_, account_->scope->projects().projectByDocumentId("k2").value());
        // Checked without polling: openProject has to have closed the dialog and moved the
        // selection by the time it returns.
        QCOMPARE(screen_->navigator().overlayCount(), 0);
        QCOMPARE(account_->selection().state(), (DesktopSelection { QStringLiteral("k2"), false }));
    }

    // The selection after each ending of an editor opened on the selected kit "k1".
    void theResultMovesTheSelection_data()
    {
        // "ending" picks the branch the test takes, and "selection" is the state expected
        // afterwards. An empty optional means nothing is selected, as after deleting the selected
        // kit. Moving to the wishlist keeps the id "k1" and changes only the flag from false to
        // true.
        QTest::addColumn<QString>("ending");
        QTest::addColumn<std::optional<DesktopSelection>>("selection");
        const DesktopSelection kit { QStringLiteral("k1"), false };
        QTest::newRow("cancelled") << "cancel" << std::optional(kit);
        QTest::newRow("saved") << "save" << std::optional(kit);
        QTest::newRow("moved to the wishlist")
            << "wishlist" << std::optional(DesktopSelection { QStringLiteral("k1"), true });
        QTest::newRow("deleted") << "delete" << std::optional<DesktopSelection>();
    }
    void theResultMovesTheSelection()
    {
        QFETCH(QString, ending);
        QFETCH(std::optional<DesktopSelection>, selection);
        // Selecting "k1" first gives the cancelled and saved rows something to keep and the
        // deleted row something to lose.
        account_->selection().select(QStringLiteral("k1"), false);
        flow_->editProject(page_, account_->scope->projects().projectByDocumentId("k1").value());
        DesktopProjectEditor *editor = shownEditor();
        QVERIFY(editor);
        QCOMPARE(screen_->navigator().topRoute()->name(), QStringLiteral("Project Editor"));
        if (ending == QLatin1String("cancel")) {
            editor->cancel();
        } else if (ending == QLatin1String("delete")) {
            // Deletes through the editor's controller and then reports the ending to the flow
            // directly, where the other rows let the editor report its own.
            editor->editor().deleteProject();
            flow_->onEditorFinished(editor, ProjectEditorDeleted {});
        } else {
            // The wishlist row is an ordinary save with a changed status, so the flow has to take
            // the new flag from the saved project.
            if (ending == QLatin1String("wishlist"))
                editor->editor().changeStatus(S::wishList);
            test::awaitTask(editor->save());
        }
        QTRY_COMPARE(screen_->navigator().overlayCount(), 0);
        QCOMPARE(account_->selection().state(), selection);
    }

    // The flow closes the editor's own dialog only: a late second ending, or one while another
    // dialog is on top, never closes what is not the editor.
    void onlyTheEditorsOwnDialogCloses()
    {
        flow_->editProject(page_, account_->scope->projects().projectByDocumentId("k2").value());
        // A QPointer turns null when its object is destroyed. The wait below therefore lasts until
        // the editor itself is gone, not just hidden.
        QPointer<DesktopProjectEditor> editor = shownEditor();
        QVERIFY(editor);
        editor->cancel();
        QTRY_VERIFY(!editor);
        auto *other = new QWidget;
        auto showing = screen_->navigator().push(
            RouteHandle<void>(new Route(other, plainRoute(QStringLiteral("Other")))));
        // The late ending arrives with no editor to name. One overlay, still called "Other", must
        // remain.
        flow_->onEditorFinished(nullptr, ProjectEditorCancelled {});
        QCOMPARE(screen_->navigator().overlayCount(), 1);
        QCOMPARE(screen_->navigator().topRoute()->name(), QStringLiteral("Other"));
    }

    // The form starts with the kit's numbers as the person's language writes them, and saving
    // it unchanged keeps them.
    void theEditorWritesNumbersInThePersonsLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("drills");
        QTest::addColumn<QString>("cost");
        // The three fields are written differently: 12345 drills get a grouping mark, while the
        // cost 1234.5 gets only a decimal mark. In German the two marks swap roles, giving
        // "12.345" and "1234,5".
        QTest::newRow("English") << "en"
                                 << "40"
                                 << "12,345"
                                 << "1234.5";
        QTest::newRow("German") << "de"
                                << "40"
                                << "12.345"
                                << "1234,5";
    }
    void theEditorWritesNumbersInThePersonsLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, width);
        QFETCH(QString, drills);
        QFETCH(QString, cost);
        ProjectsRepository &projects = account_->scope->projects();
        Project kit = projects.projectByDocumentId("k2").value();
        kit.edit().dimensions = PictureDimensions { 40.0, 50.0, SizeMeasureUnit::cm };
        kit.edit().numberOfDrills = 12345;
        kit.edit().cost = 1234.5;
        // The numbers are stored and the language is set before the editor opens, because the form
        // is checked for the texts it starts with.
        test::awaitTask(projects.modifyProjectData(kit));
        screen_->setLanguage(language);

        flow_->editProject(page_, projects.projectByDocumentId("k2").value());
        DesktopProjectEditor *editor = shownEditor();
        QVERIFY(editor);
        // Finds a field by its object name, a fixed prefix followed by the field's own name, such
        // as "projectEditorField_width".
        const auto shown = [editor](const char *field) {
            return editor->findChild<QLineEdit *>(QStringLiteral("projectEditorField_") + field)
                ->text();
        };
        QCOMPARE(shown("width"), width);
        QCOMPARE(shown("numberOfDrills"), drills);
        QCOMPARE(shown("cost"), cost);

        // Saving reads the texts back into numbers. A German "12.345" read by English rules would
        // come back as 12.345 instead of 12345, which the comparisons below would catch.
        test::awaitTask(editor->save());
        QTRY_COMPARE(screen_->navigator().overlayCount(), 0);
        const Project saved = projects.projectByDocumentId("k2").value();
        QCOMPARE(saved->dimensions->width, std::optional(40.0));
        QCOMPARE(saved->numberOfDrills, std::optional(12345.0));
        QCOMPARE(saved->cost, std::optional(1234.5));
    }

    // Finishing a kit whose leftovers are unrecorded asks once the editor has closed.
    void aFinishedKitOffersItsLeftovers_data()
    {
        QTest::addColumn<bool>("add");
        QTest::addColumn<QString>("event");
        QTest::newRow("not now") << false
                                 << "finish_prompt_answered(answer=not_now,status=finished)";
        QTest::newRow("add") << true << "finish_prompt_answered(answer=add,status=finished)";
    }
    void aFinishedKitOffersItsLeftovers()
    {
        QFETCH(bool, add);
        QFETCH(QString, event);
        // Starts at -1 so that an offer that was never made cannot pass for one made with no
        // editor open, which records 0.
        int editorsWhenAsked = -1;
        QStringList opened;
        // Stands in for the real prompt with two callbacks: the first gives the answer, the second
        // is called with the kit when the answer is to add. They write to this test's locals by
        // reference.
        flow_->setLeftoversOffer(
            [&](QWidget *, Project) -> QCoro::Task<bool> {
                editorsWhenAsked = screen_->navigator().overlayCount();
                co_return add;
            },
            [&](QWidget *, const Project &kit) { opened << *kit->documentID; });
        flow_->editProject(page_, account_->scope->projects().projectByDocumentId("k1").value());
        DesktopProjectEditor *editor = shownEditor();
        QVERIFY(editor);
        editor->editor().changeStatus(S::completedKept);
        test::awaitTask(editor->save());
        // The offer comes after the save, so the recorded answer is awaited before the locals are
        // compared.
        QTRY_VERIFY(account_->analytics.sink->calls.contains(event));
        QCOMPARE(editorsWhenAsked, 0);
        QCOMPARE(opened, add ? QStringList { QStringLiteral("k1") } : QStringList());
    }

    // The real offer: the prompt over the flow's navigator, and "Add leftovers" opens the kit's
    // leftovers in the page dialog.
    void finishingAKitAsksInThePromptAndOpensTheLeftovers_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QStringList>("routes");
        // "routes" lists the navigator from the bottom up once the prompt is answered: declining
        // leaves just "Home", while adding leaves the leftovers dialog above it.
        QTest::newRow("not now") << "finishLeftoversPromptNotNow"
                                 << "finish_prompt_answered(answer=not_now,status=abandoned)"
                                 << QStringList { "Home" };
        QTest::newRow("add") << "finishLeftoversPromptAdd"
                             << "finish_prompt_answered(answer=add,status=abandoned)"
                             << QStringList { "Home", "Add Leftovers" };
    }
    void finishingAKitAsksInThePromptAndOpensTheLeftovers()
    {
        QFETCH(QString, button);
        QFETCH(QString, event);
        QFETCH(QStringList, routes);
        // Held in a member instead of a local because the "add" row ends with the leftovers dialog
        // still open. The load is awaited so the catalogue is ready before any page uses it.
        colors_ = std::make_unique<ColorCodesService>();
        test::awaitTask(colors_->loaded());
        AccountScope &scope = *account_->scope;
        setDesktopLeftoversOffer(*flow_,
            ProjectColorsServices { scope.projects(),
                scope.drillsStock(),
                scope.customColors(),
                *colors_,
                *account_->analytics.manager,
                &account_->preferences.preferences() });
        flow_->editProject(page_, scope.projects().projectByDocumentId("k1").value());
        DesktopProjectEditor *editor = shownEditor();
        QVERIFY(editor);
        editor->editor().changeStatus(S::abandoned);
        test::awaitTask(editor->save());
        // The exact list shows that the prompt sits directly on "Home", with the editor already
        // closed beneath it.
        QTRY_COMPARE(
            screen_->navigator().routeNames(), QStringList({ "Home", "Finish Leftovers Prompt" }));
        auto *answer = screen_->navigator().topRoute()->findChild<QPushButton *>(button);
        QVERIFY(answer);
        // The click is sent to a widget on screen, so the button has to be visible first.
        QTRY_VERIFY(answer->isVisible());
        QTest::mouseClick(answer, Qt::LeftButton);
        QTRY_VERIFY(account_->analytics.sink->calls.contains(event));
        QTRY_COMPARE(screen_->navigator().routeNames(), routes);
    }

private:
    // Polls the window, running the event loop, until an editor exists and is visible or the wait
    // times out. If none ever appears the result is null, so callers check the pointer before
    // using it.
    DesktopProjectEditor *shownEditor() const
    {
        DesktopProjectEditor *editor = nullptr;
        [[maybe_unused]] const bool shown = QTest::qWaitFor([&] {
            editor = screen_->window()->findChild<DesktopProjectEditor *>();
            return editor && editor->isVisible();
        });
        return editor;
    }

    std::unique_ptr<test::ScreenFixture> screen_;
    std::unique_ptr<test::LibraryAccount> account_;
    std::unique_ptr<ImageUploadsService> images_;
    std::unique_ptr<DesktopProjectsFlow> flow_;
    // A plain pointer that cleanup deletes by hand, ahead of the flow and the window the page was
    // made with; init sets it anew.
    DesktopProjectsPage *page_ = nullptr;
    // The catalogues of the leftovers page the prompt opens; outlives the window.
    std::unique_ptr<ColorCodesService> colors_;
};

MOSALO_TEST(DesktopProjectsFlowTest)
#include "desktop_projects_flow_test.moc"
