// The one-second tick while a timer runs, over an account of 5,000 kits: the work on the UI
// thread from the tick until every view that shows the time has repainted. The views that show
// time today are the sidebar's timer card; the library's tiles join them when the library page
// is built.
#include "bench_collection.h"
#include "bench_main.h"
#include "blocs/running_timer/running_timer_cubit.h"
#include "blocs/running_timer/timer_test_account.h"
#include "desktop/projects/desktop_timer_actions.h"
#include "desktop/widgets/desktop_timer_card.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "styles/app_theme.h"
#include "utils/locator.h"
#include "utils/second_tick.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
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
    RunningTimerCubit &timer = account.makeTimer();
    timer.startTimer(QStringLiteral("kit"));
    SecondTick tick;
    QWidget window;
    window.resize(1200, 800);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new DesktopRunningTimerCard(
        DesktopTimerServices { timer, *account.repository, {}, {} }, tick, &window));
    layout->addStretch(1);
    window.show();
    runUntil([&] { return window.isVisible(); });
    QCoreApplication::processEvents();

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
