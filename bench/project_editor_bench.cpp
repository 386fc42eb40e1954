// The kit editor dialog over an account of 5,000 kits: opening it on a kit with 40 work
// sessions, 30 colours and 10 progress photos until its first paint, and a save of a new name
// until the library beside it has repainted with it.
#include "bench_collection.h"
#include "bench_main.h"
#include "blocs/running_timer/running_timer_cubit.h"
#include "desktop/projects/desktop_projects_page.h"
#include "desktop/projects/editor/desktop_project_editor.h"
#include "desktop/shell/desktop_selection_cubit.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "pages/projects/project_editor_controller.h"
#include "pages/projects/projects_bloc.h"
#include "pages/shell/shell_test_support.h"
#include "pages/tags/person_tags_scope.h"
#include "repos/power_sync_projects_repository.h"
#include "services/image_uploads_service.h"
#include "styles/app_theme.h"
#include "support/account_database_fixture.h"
#include "support/temp_preferences.h"
#include "utils/locator.h"
#include "utils/second_tick.h"
#include "widgets/navigator.h"
#include "widgets/photo_thumbnails.h"
#include "widgets/route.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QTest>
#include <QWidget>

#include <memory>

namespace {

using namespace mosalo;

// Builds the library page over a temporary account database, then times the editor dialog inside
// that window. EditorScreen owns the repository, the list's state holder, the navigator and the
// window; open() pushes a dialog, and close() pops it and drains the events, so the next round
// starts from the bare library. Opening is timed until a FirstPaint filter sees a paint event.
// Saving is timed until the holder signals a new state and the events posted by then have run.
// Each round reports its own seconds through SetIterationTime.
const QString kKit = QStringLiteral("kit-1");

void settle()
{
    // Handling one event can post others, such as a layout request that leads to a paint, so a
    // single pass could leave work behind for the next measurement. The number of passes is fixed;
    // the loop does not test whether the queue is empty.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Notes the first paint of the widget it watches.
class FirstPaint final : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        // False lets the event go on to the widget. The filter runs before the widget's own
        // handler, so the flag is set just before the painting itself starts.
        return false;
    }
};

// The account with its library page in a window, and what the editor reads.
class EditorScreen {
public:
    EditorScreen()
        : account_(QStringLiteral("bench"))
    {
        // The theme and the texts are registered before the first widget of the page is built.
        AppTheme &theme = locator().emplace<AppTheme>(ThemeMode::light);
        theme.apply();
        locator().emplace<LocalizationScope>().install(
            lookupAppLocalizations(QStringLiteral("en")));
        writeBenchCollection(*account_.database(), true);
        repository_ = std::make_unique<PowerSyncProjectsRepository>(account_.database());
        runUntil([this] { return repository_->hasPublishedBothLists(); });
        bloc_ = std::make_unique<ProjectsBloc>(
            *repository_, PersonTags(), preferences_.preferences());
        bloc_->watchAllStarted();
        // The holder follows the repository from its next list on.
        Project kit = *repository_->projectByDocumentId(QStringLiteral("kit-2"));
        // The edit goes to kit-2, so kit-1, the kit that both benchmarks open, stays as it was
        // written.
        kit.edit().rating = 4;
        finishTask(repository_->modifyProjectData(kit));
        runUntil([this] { return std::holds_alternative<ProjectsAvailable>(bloc_->state()); });

        ImageUploadsService::Dependencies uploads;
        // The address is this machine and the token is empty, so the service is built without a
        // remote host or a signed-in user.
        uploads.api.apiHost = QStringLiteral("http://127.0.0.1:9");
        uploads.token = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        images_ = std::make_unique<ImageUploadsService>(std::move(uploads));
        timer_ = std::make_unique<RunningTimerCubit>(
            preferences_.preferences(), *repository_, *analytics_.manager, QStringLiteral("bench"));
        window_.resize(1440, 900);
        navigator_ = std::make_unique<Navigator>(&window_, QStringLiteral("Home"));
        auto *layout = new QHBoxLayout(&window_);
        layout->setContentsMargins(0, 0, 0, 0);
        page_ = new DesktopProjectsPage(DesktopProjectsPageServices { *bloc_,
                                            *repository_,
                                            selection_,
                                            preferences_.preferences(),
                                            tags_,
                                            { *timer_, tick_, tags_, covers_ },
                                            [] { return false; },
                                            nullptr,
                                            {} },
            &window_);
        layout->addWidget(page_);
        window_.show();
        runUntil([this] { return window_.isVisible(); });
        settle();
    }
    ~EditorScreen()
    {
        // The order matters: open dialogs go first, while everything they refer to is alive, then
        // the navigator, then the timer and the list holder, and last the repository that both
        // were given by reference.
        navigator_->popUntilFirst();
        settle();
        navigator_.reset();
        timer_->close();
        bloc_->close();
        repository_->close();
    }

    // The dialog on the kit, shown over the library.
    DesktopProjectEditor *open(FirstPaint *firstPaint = nullptr)
    {
        // The kit is read from the repository on each call, so after a save the next dialog starts
        // from the name saved in the round before.
        auto controller = std::make_unique<ProjectEditorController>(
            ProjectEditorServices {
                *repository_, *images_, *analytics_.manager, preferences_.preferences() },
            false,
            repository_->projectByDocumentId(kKit));
        DesktopProjectEditor *editor = nullptr;
        // The builder captures locals of open() by reference and moves the controller out, so it
        // may run only once and only during this call. The code below uses editor straight away
        // and so relies on the route having built it by then.
        Route *route = makeDesktopProjectEditorRoute(
            [&](QWidget *parent) {
                editor = new DesktopProjectEditor(
                    DesktopProjectEditorServices { *repository_,
                        preferences_.preferences(),
                        *analytics_.manager,
                        covers_,
                        nullptr,
                        [] { return false; },
                        nullptr,
                        {},
                        {},
                        {} },
                    std::move(controller),
                    [this](const ProjectEditorResult &) { navigator_->pop(); },
                    parent);
                return editor;
            },
            QStringLiteral("Project Editor"),
            navigator_->host());
        // Installed before the push, so that the first paint cannot slip past the filter.
        if (firstPaint)
            editor->installEventFilter(firstPaint);
        auto showing = navigator_->push(RouteHandle<void>(route));
        return editor;
    }

    void close()
    {
        // Popping down to the first route works whether or not the dialog has already popped
        // itself through its result callback after a save.
        navigator_->popUntilFirst();
        settle();
    }

    [[nodiscard]] ProjectsBloc &bloc() { return *bloc_; }
    [[nodiscard]] ProjectsRepository &repository() { return *repository_; }

private:
    // Members are destroyed from the last to the first: the navigator and the window with its page
    // go before the covers, selection, timer, holder, repository and database they refer to. Keep
    // that order when adding a member.
    test::AccountDatabaseFixture account_;
    test::TempPreferences preferences_;
    test::RecordedAnalytics analytics_;
    std::unique_ptr<PowerSyncProjectsRepository> repository_;
    std::unique_ptr<ProjectsBloc> bloc_;
    std::unique_ptr<ImageUploadsService> images_;
    std::unique_ptr<RunningTimerCubit> timer_;
    SecondTick tick_;
    PersonTagsScope tags_ { nullptr, nullptr };
    DesktopSelectionCubit selection_;
    // Covers never load here: the slot and the tiles show their placeholders.
    PhotoThumbnails covers_ { [](QString url) -> QCoro::Task<QString> { co_return url; } };
    QWidget window_;
    std::unique_ptr<Navigator> navigator_;
    // Owned by window_ as its parent; this is only a pointer to it.
    DesktopProjectsPage *page_ = nullptr;
};

void openEditorUntilFirstPaint(benchmark::State &state)
{
    EditorScreen screen;
    for (auto _ : state) {
        // A new filter for each round starts with painted false. It outlives the dialog it
        // watches, because close() runs before the end of the loop body.
        FirstPaint firstPaint;
        QElapsedTimer clock;
        clock.start();
        screen.open(&firstPaint);
        runUntil([&] { return firstPaint.painted; });
        // The benchmark library expects seconds: 25,000,000 ns become 0.025. The clock is read
        // before close(), so taking the dialog down is not part of the figure.
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        screen.close();
    }
}

void saveUntilTheLibraryShowsIt(benchmark::State &state)
{
    EditorScreen screen;
    int round = 0;
    for (auto _ : state) {
        DesktopProjectEditor *editor = screen.open();
        // Lets the dialog finish opening before the clock starts, so that its first paints are not
        // counted as part of the save.
        settle();
        // The counter makes each name differ from the last (Renamed 1, Renamed 2), so every save
        // is a real change that the list has to show.
        const QString name = QStringLiteral("Renamed %1").arg(++round);
        editor->editor().setText(ProjectTextField::projectName, name);
        bool shown = false;
        // Connected just before the save, so states emitted while the dialog opened do not count.
        // The connection ends with its first signal, so later states do not write to this round's
        // local flag.
        QObject::connect(
            &screen.bloc(),
            &StateHolderBase::stateChanged,
            &screen.bloc(),
            [&] { shown = true; },
            Qt::SingleShotConnection);
        QElapsedTimer clock;
        clock.start();
        // The task is kept rather than awaited here, because the measurement ends at the library's
        // repaint and not at the end of the save.
        auto saving = editor->save();
        runUntil([&] { return shown; });
        // The library's repaint of the changed row.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        // Whatever the save still has to do after the repaint is completed here, outside the
        // measured time and before the stored name is checked.
        finishTask(std::move(saving));
        if (screen.repository().projectByDocumentId(kKit).value()->projectName != name) {
            state.SkipWithError("the save did not reach the repository");
            return;
        }
        screen.close();
    }
}

} // namespace

BENCHMARK(openEditorUntilFirstPaint)->Apply(screenTiming);
BENCHMARK(saveUntilTheLibraryShowsIt)->Apply(screenTiming);

int main(int argc, char **argv)
{
    // Qt reads this variable when the application object is constructed, so it must be set first.
    // With it the windows need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
