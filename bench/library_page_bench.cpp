// The desktop library page over 5,000 kits whose covers are already held: the page shown from a
// published list, and a search keystroke, each measured from the gesture until the window has
// repainted.
#include "bench_library.h"
#include "bench_main.h"
#include "bench_screen.h"
#include "blocs/running_timer/running_timer_cubit.h"
#include "desktop/library/desktop_project_tiles.h"
#include "desktop/projects/desktop_projects_page.h"
#include "desktop/shell/desktop_selection_cubit.h"
#include "desktop/widgets/desktop_search_field.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "pages/shell/shell_test_support.h"
#include "pages/tags/person_tags_scope.h"
#include "styles/app_theme.h"
#include "utils/locator.h"
#include "utils/second_tick.h"
#include "widgets/photo_thumbnails.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

using namespace mosalo;
using namespace mosalo::bench;

// Deletes what the search field holds, key by key.
void eraseTyped(QLineEdit *input)
{
    while (!input->text().isEmpty())
        QTest::keyClick(input, Qt::Key_Backspace);
    settle();
}

// The account, the page's services and one cover file that every kit's address leads to.
class LibraryScreen {
public:
    LibraryScreen()
    {
        AppTheme &theme = locator().emplace<AppTheme>(ThemeMode::light);
        theme.apply();
        locator().emplace<LocalizationScope>().install(
            lookupAppLocalizations(QStringLiteral("en")));
        QImage cover(400, 300, QImage::Format_RGB32);
        cover.fill(QColor(0x2a6f97));
        coverFile_ = folder_.filePath(QStringLiteral("cover.jpg"));
        cover.save(coverFile_);
        covers_ = std::make_unique<PhotoThumbnails>(
            [file = coverFile_](QString) { return fileOf(file); });
        QList<Project> &kits = library_.kits();
        for (int i = 0; i < kits.size(); ++i)
            kits[i].edit().imageUrl = QStringLiteral("https://photos.example/kit-%1.jpg").arg(i);
        library_.publish(kits);
        timer_ = std::make_unique<RunningTimerCubit>(library_.preferences(),
            library_.repository(),
            *analytics_.manager,
            QStringLiteral("bench"));
    }

    [[nodiscard]] bool ready() const { return library_.ready(); }

    // A new page in a window of 1440 x 900, shown.
    std::unique_ptr<QWidget> showPage()
    {
        auto window = std::make_unique<QWidget>();
        window->resize(1440, 900);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        DesktopProjectsPageServices services { library_.bloc(),
            library_.repository(),
            selection_,
            library_.preferences(),
            tags_,
            DesktopProjectTileServices { *timer_, tick_, tags_, *covers_ },
            [] { return true; },
            nullptr,
            {} };
        page_ = new DesktopProjectsPage(std::move(services), window.get());
        layout->addWidget(page_);
        window->show();
        return window;
    }

    [[nodiscard]] DesktopProjectsPage &page() { return *page_; }
    [[nodiscard]] PhotoThumbnails &covers() { return *covers_; }

private:
    static QCoro::Task<QString> fileOf(QString file) { co_return file; }

    QTemporaryDir folder_;
    QString coverFile_;
    Library library_;
    PersonTagsScope tags_ { &library_.tagsRepository(), &library_.flags() };
    test::RecordedAnalytics analytics_;
    DesktopSelectionCubit selection_;
    SecondTick tick_;
    std::unique_ptr<PhotoThumbnails> covers_;
    std::unique_ptr<RunningTimerCubit> timer_;
    DesktopProjectsPage *page_ = nullptr;
};

LibraryScreen &screen()
{
    return sharedScreen<LibraryScreen>();
}

// From a published list to the painted page: the page is made over the holder's current state,
// laid out and painted with the covers of the first screen in memory.
void BM_LibraryShown(benchmark::State &state)
{
    if (!screen().ready()) {
        state.SkipWithError("the collection did not load");
        return;
    }
    {
        // Decodes the first screen's covers once, as an earlier visit would have.
        auto window = screen().showPage();
        QTest::qWait(1500);
    }
    for (auto _ : state) {
        auto window = timeUntilSettled(state, [&] { return screen().showPage(); });
    }
}
BENCHMARK(BM_LibraryShown)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One key typed into the library's search ("rose garden 12" typed and deleted again, in the list
// and in the grid), from the key until the sections and the toolbar have repainted.
void BM_SearchKeystroke(benchmark::State &state)
{
    if (!screen().ready()) {
        state.SkipWithError("the collection did not load");
        return;
    }
    auto window = screen().showPage();
    settle();
    auto *grid = window->findChild<QWidget *>(QStringLiteral("gridSegment"));
    if (state.range(0) == 1 && grid)
        QTest::mouseClick(grid, Qt::LeftButton);
    state.SetLabel(state.range(0) == 1 ? "grid" : "list");
    QTest::qWait(1000);
    auto *search = window->findChild<DesktopSearchField *>(QStringLiteral("librarySearch"));
    QLineEdit *input = search->input();
    input->setFocus();
    const QString typed = QStringLiteral("rose garden 12");
    eraseTyped(input);
    // A key that does not reach the search would measure nothing.
    const int before = screen().page().shownKitCount();
    QTest::keyClick(input, 'q');
    settle();
    const bool searched = screen().page().searchText() == QStringLiteral("q")
        && screen().page().shownKitCount() != before;
    QTest::keyClick(input, Qt::Key_Backspace);
    settle();
    if (!searched) {
        state.SkipWithError("the search did not reach the list");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        timeUntilSettled(state, [&] { typeOrDeleteKey(input, typed, step); });
        ++step;
    }
    eraseTyped(input);
}
BENCHMARK(BM_SearchKeystroke)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int result = runBenchmarks(argc, argv);
    screenInstance<LibraryScreen>().reset(); // its database closes on the event loop
    return result;
}
