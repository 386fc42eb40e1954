// The one-second tick while a timer runs, over an account of 5,000 kits: the work on the UI
// thread from the tick until every view that shows the time has repainted: the sidebar's timer
// card and the library's grid, whose running kit's chip and logged time count.
#include "bench_collection.h"
#include "bench_main.h"
#include "blocs/running_timer/running_timer_cubit.h"
#include "blocs/running_timer/timer_test_account.h"
#include "desktop/library/desktop_project_sections_view.h"
#include "desktop/library/desktop_project_tiles.h"
#include "desktop/projects/desktop_projects_page.h"
#include "desktop/shell/desktop_selection_cubit.h"
#include "desktop/timer/desktop_timer_actions.h"
#include "desktop/timer/desktop_timer_card.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "pages/projects/projects_bloc.h"
#include "pages/tags/person_tags_scope.h"
#include "styles/app_theme.h"
#include "utils/locator.h"
#include "utils/second_tick.h"
#include "widgets/photo_thumbnails.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace {

using namespace mosalo;

void tickWithRunningTimer(benchmark::State &state)
{
    AppTheme &theme = locator().emplace<AppTheme>(ThemeMode::light);
    theme.apply();
    locator().emplace<LocalizationScope>().install(lookupAppLocalizations(QStringLiteral("en")));
    test::TimerTestAccount account;
    writeBenchCollection(*account.database.database(), true);
    account.repository = account.openRepository();
    // The library follows the repository from its next list on.
    ProjectsBloc projects(*account.repository, PersonTags(), account.preferences.preferences());
    projects.watchAllStarted();
    Project running = *account.repository->projectByDocumentId(QStringLiteral("kit"));
    running.edit().rating = running->rating + 1;
    finishTask(account.repository->modifyProjectData(running));
    runUntil([&] { return std::holds_alternative<ProjectsAvailable>(projects.state()); });

    RunningTimerCubit &timer = account.makeTimer();
    timer.startTimer(QStringLiteral("kit"));
    SecondTick tick;
    PersonTagsScope tags(nullptr, nullptr);
    DesktopSelectionCubit selection;
    // Covers never load here: the tiles show their placeholders and error marks.
    PhotoThumbnails covers([](QString url) -> QCoro::Task<QString> { co_return url; });
    QWidget window;
    window.resize(1440, 900);
    auto *layout = new QHBoxLayout(&window);
    layout->addWidget(new DesktopRunningTimerCard(
        DesktopTimerServices { timer, *account.repository, {}, {} }, tick, &window));
    auto *page = new DesktopProjectsPage(DesktopProjectsPageServices { projects,
                                             *account.repository,
                                             selection,
                                             account.preferences.preferences(),
                                             tags,
                                             { timer, tick, tags, covers },
                                             [] { return false; },
                                             nullptr,
                                             {} },
        &window);
    layout->addWidget(page, 1);
    window.show();
    runUntil([&] { return window.isVisible(); });
    QTest::mouseClick(window.findChild<QWidget *>(QStringLiteral("gridSegment")), Qt::LeftButton);
    // The running kit's card in sight, first in its section.
    auto *sections = window.findChild<DesktopProjectSectionsView *>();
    sections->scrollToKit(QStringLiteral("kit"));
    QTest::qWait(500);
    if (!sections->isGridView() || sections->timerChipRect(QStringLiteral("kit")).isEmpty()) {
        state.SkipWithError("the running kit's card is not in sight");
        return;
    }

    for (auto _ : state) {
        account.clock->advanceMs(1000);
        QElapsedTimer clock;
        clock.start();
        Q_EMIT tick.ticked();
        // The repaints the tick asked for.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    }
}

} // namespace

BENCHMARK(tickWithRunningTimer)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
