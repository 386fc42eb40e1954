// Painting the library's sections while scrolling through 5,000 kits whose covers are decoded
// and held already: one frame is the repaint of a full viewport (1200 x 800) after the content
// moved by 120 pixels, as a wheel step does. The goal is well under 16 ms a frame.
#include "bench_collection.h"
#include "bench_kits.h"
#include "bench_main.h"
#include "blocs/running_timer/running_timer_cubit.h"
#include "blocs/running_timer/timer_test_account.h"
#include "desktop/library/desktop_project_sections_view.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "pages/tags/person_tags_scope.h"
#include "styles/app_theme.h"
#include "utils/locator.h"
#include "utils/second_tick.h"
#include "widgets/photo_thumbnails.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>

namespace {

using namespace mosalo;

// Times single scroll steps of DesktopProjectSectionsView, in its grid and in its list mode.
// benchSections() makes the kits; paintWhileScrolling() writes the cover files, scrolls ahead
// until each cover has been reported and found ready, and only then starts to measure. The
// addresses from coverUrl() tie this together, because the kits, the loader and the readiness
// check all depend on their ending in the name of a written file. main() installs the theme and
// the texts before the benchmark builds its view.
constexpr int kKits = 5000;
constexpr int kCovers = 100;
constexpr int kWheelStep = 120;

QString coverUrl(int index)
{
    // The covers are shared in rotation: kit 4217 gets cover-17.jpg, as kit 17 does.
    return QStringLiteral("https://photos.bench/cover-%1.jpg").arg(index % kCovers);
}

// Deals the kits out by index % 3, so the sections hold 1667, 1667 and 1666 of them. As 3 and 100
// have no common factor, the first 100 kits of a section already use all 100 covers, and the
// warm-up pass can stop early.
Sections benchSections()
{
    const ProjectStatusTypes statuses[] { ProjectStatusTypes::started,
        ProjectStatusTypes::receivedNotStarted,
        ProjectStatusTypes::completedKept };
    QList<Project> kits[3];
    for (int i = 0; i < kKits; ++i) {
        Project kit = makeBenchKit(i);
        kit.edit().imageUrl = coverUrl(i);
        kit.edit().status = statuses[i % 3];
        kit.edit().numberOfColors = 30 + i % 40;
        kit.edit().dimensions = PictureDimensions { 40.0, 50.0, SizeMeasureUnit::cm };
        kits[i % 3] << kit;
    }
    Sections sections;
    for (int s = 0; s < 3; ++s)
        sections << std::make_shared<const SectionWithProjects>(
            SectionWithProjects { statuses[s], std::nullopt, kits[s] });
    return sections;
}

void paintWhileScrolling(benchmark::State &state)
{
    const bool grid = state.range(0) != 0;
    test::TimerTestAccount account;
    RunningTimerCubit &timer = account.makeTimer();
    SecondTick tick;
    PersonTagsScope tags(nullptr, nullptr);

    QTemporaryDir folder;
    for (int i = 0; i < kCovers; ++i) {
        QImage cover(900, 675, QImage::Format_RGB32);
        cover.fill(QColor::fromHsv(i * 3 % 360, 160, 200));
        cover.save(folder.filePath(QStringLiteral("cover-%1.jpg").arg(i)), "JPEG", 85);
    }
    const QString dir = folder.path();
    // Answers from the temporary folder instead of the network: the text after the last slash is
    // taken as the file name, so it must match the names written above.
    PhotoThumbnails covers([dir](QString url) -> QCoro::Task<QString> {
        co_return dir + QLatin1Char('/') + url.section(QLatin1Char('/'), -1);
    });
    // A set, so that a cover reported twice still counts once towards the 100.
    QSet<QString> loaded;
    QObject::connect(
        &covers, &PhotoThumbnails::changed, [&loaded](const QString &url) { loaded.insert(url); });

    DesktopProjectSectionsView view(DesktopProjectTileServices { timer, tick, tags, covers });
    view.resize(1200, 800);
    view.setGridView(grid);
    view.setSections(benchSections());
    view.show();
    runUntil([&] { return view.isVisible(); });
    QScrollBar *bar = view.verticalScrollBar();
    // Every cover decoded and held before measuring: one pass over the first pages.
    for (int y = 0; loaded.size() < kCovers && y <= bar->maximum();
         y += view.viewport()->height()) {
        bar->setValue(y);
        view.viewport()->repaint();
        QCoreApplication::processEvents();
    }
    // The pass also ends at the bottom of the list, when some covers may still be outstanding.
    runUntil([&] { return loaded.size() >= kCovers; });
    const QSize picture = grid
        ? DesktopProjectTiles::cardPictureSize(view.tileRect(QStringLiteral("kit-0")).size())
        : DesktopProjectTiles::rowPictureSize();
    // The signal alone does not prove success, so each cover must be ready at the picture size of
    // the chosen mode and the view's pixel ratio.
    for (int i = 0; i < kCovers; ++i) {
        if (covers.thumbnail(coverUrl(i), picture, view.devicePixelRatioF()).status
            != PhotoThumbnails::Status::ready) {
            state.SkipWithError("A cover was not decoded");
            return;
        }
    }
    // Pending events are handled now, so that they do not fall into the first measured frame.
    bar->setValue(0);
    QCoreApplication::processEvents();

    int y = 0;
    for (auto _ : state) {
        y += kWheelStep;
        // Starting again from the top lets the measurement run for as many frames as it needs.
        if (y > bar->maximum())
            y = 0;
        QElapsedTimer clock;
        clock.start();
        bar->setValue(y);
        // repaint() paints before it returns, whereas update() would only schedule the work, so
        // the clock covers the whole frame. 4,000,000 ns are reported as 0.004 s.
        view.viewport()->repaint();
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    }
    state.counters["pages"] = static_cast<double>(bar->maximum()) / view.viewport()->height();
    timer.close();
}

} // namespace

BENCHMARK(paintWhileScrolling)
    ->ArgName("grid")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->Repetitions(3)
    ->ComputeStatistics("max", maximum);

int main(int argc, char **argv)
{
    // Qt reads this when the application object is made, so it must be set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppTheme &theme = locator().emplace<AppTheme>(ThemeMode::light);
    theme.apply();
    locator().emplace<LocalizationScope>().install(lookupAppLocalizations(QStringLiteral("en")));
    return runBenchmarks(argc, argv);
}
