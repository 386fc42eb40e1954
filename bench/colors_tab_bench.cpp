// The desktop colours tab over the four shipped catalogues (about 1,900 colours) and an account
// with 500 stocked colours and 300 kits: the tab shown (the view's sections built, the page laid
// out and the wall in sight painted), a key typed into its search, and a step of a colour's
// stock in the inspector, each measured from the gesture until the wall has repainted.
#include "bench_catalogues.h"
#include "bench_main.h"
#include "bench_screen.h"
#include "desktop/colors/desktop_color_inspector.h"
#include "desktop/colors/desktop_colors_page.h"
#include "desktop/colors/desktop_colors_wall.h"
#include "desktop/widgets/desktop_search_field.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "platform/sync/sqlite_sync_database.h"
#include "repos/power_sync_custom_colors_repository.h"
#include "repos/power_sync_drills_stock_repository.h"
#include "repos/power_sync_projects_repository.h"
#include "services/color_codes_service.h"
#include "services/mosa_shared_preferences.h"
#include "styles/app_theme.h"
#include "support/await_task.h"
#include "support/navigator_window.h"
#include "sync/sync_schema.h"
#include "utils/locator.h"
#include "widgets/photo_thumbnails.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using namespace mosalo;
using namespace mosalo::bench;

constexpr int kStocked = 500;
constexpr int kKits = 300;
constexpr int kKitColors = 30;

// Every catalogue colour, in catalogue order.
const QList<ColorCodeItem> &allColors()
{
    static const QList<ColorCodeItem> colors = [] {
        QList<ColorCodeItem> all;
        for (const ColorsCatalogue &catalogue : catalogues().colorCatalogues())
            all.append(catalogue.colors);
        return all;
    }();
    return colors;
}

// The account's database file, filled once: Round kits using colours of every catalogue, and
// Round stock of every third or so colour.
const QString &accountFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("colors-tab-bench.db"));
        SqliteSyncDatabase db(file, syncSchema());
        test::awaitTask(db.initialize());
        const QList<ColorCodeItem> &colors = allColors();
        QList<Project> kits;
        for (int k = 0; k < kKits; ++k) {
            Project kit = Project::createEmptyProject(ProjectStatusTypes::started);
            kit.edit().documentID = QStringLiteral("kit-%1").arg(k);
            kit.edit().projectName = QStringLiteral("Kit %1").arg(k);
            kit.edit().drillType = DrillType::Round;
            for (int i = 0; i < kKitColors; ++i)
                kit.edit().bagsRequired.append({ DrillType::Round,
                    colors[(k * 13 + i * 61) % colors.size()].colorId,
                    1.0 + i % 3 });
            sortBagsRequired(kit.edit().bagsRequired);
            kits.append(kit);
        }
        QStringList stocked;
        for (int i = 0; i < kStocked; ++i)
            stocked.append(colors[(i * 37) % colors.size()].colorId);
        stocked.removeDuplicates();
        test::awaitTask(db.writeTransaction([kits, stocked](SqlTransaction &tx) {
            for (const Project &kit : kits) {
                const SqlStatement insert = insertProjectStatement(*kit->documentID, kit);
                tx.execute(insert.sql, insert.params);
            }
            const QString insertStock = drillsStockInsertSql();
            for (int i = 0; i < stocked.size(); ++i) {
                SqlParams params { newRowId().toStdString(), stocked[i].toStdString() };
                for (int type = 0; type < 6; ++type)
                    params.emplace_back(type == 1 || i % 4 != 0 ? 0.5 * (1 + i % 6) : 0.0);
                tx.execute(insertStock, params);
            }
            tx.execute(QStringLiteral("DELETE FROM ps_crud"));
        }));
        test::awaitTask(db.close());
        return file;
    }();
    return path;
}

// The account's repositories, loaded, and a window of the workspace's size.
class ColorsTabScreen {
public:
    ColorsTabScreen()
        : database_(openSqliteSyncDatabase(accountFile(), syncSchema()))
        , covers_([](QString) -> QCoro::Task<QString> { co_return QString(); })
        , window_(QSize(1440, 900))
    {
        AppTheme &theme = locator().emplace<AppTheme>(ThemeMode::light);
        theme.apply();
        locator().emplace<LocalizationScope>().install(
            lookupAppLocalizations(QStringLiteral("en")));
        preferences_ = std::make_unique<MosaSharedPreferences>(
            folder_.filePath(QStringLiteral("preferences.ini")));
        test::awaitTask(preferences_->initialize());
        catalogues();
        test::awaitTask(database_->initialize());
        projects_ = std::make_unique<PowerSyncProjectsRepository>(database_);
        stock_ = std::make_unique<PowerSyncDrillsStockRepository>(database_);
        custom_
            = std::make_unique<PowerSyncCustomColorsRepository>(QStringLiteral("u1"), database_);
        while (projects_->currentProjects().size() < kKits || stock_->stockRecords().isEmpty())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        settle();
    }
    ~ColorsTabScreen()
    {
        close();
        custom_->close();
        stock_->close();
        projects_->close();
        test::awaitTask(database_->close());
    }

    [[nodiscard]] int stocked() const { return static_cast<int>(stock_->stockRecords().size()); }
    [[nodiscard]] DrillsStockRepository &stock() const { return *stock_; }

    // The view state and the page, shown filling the window; the page.
    DesktopColorsPage *open(PaintCounter &counter)
    {
        bloc_ = std::make_unique<ColorsTabBloc>(
            ColorsTabServices { *custom_, *stock_, *projects_, catalogues(), *preferences_ });
        bloc_->watchAll();
        bloc_->onSwitchedDrillType(DrillType::Round);
        page_
            = new DesktopColorsPage(DesktopColorsPageServices { *bloc_,
                                        catalogues(),
                                        DesktopColorInspectorServices {
                                            ColorDetailsServices { *stock_, *projects_, *custom_ },
                                            covers_,
                                            nullptr,
                                            {} } },
                window_.window.get());
        page_->wall()->viewport()->installEventFilter(&counter);
        page_->setGeometry(window_.window->rect());
        page_->show();
        return page_;
    }
    void close()
    {
        delete page_;
        page_ = nullptr;
        if (bloc_)
            bloc_->close();
        bloc_.reset();
        settle();
    }

private:
    QTemporaryDir folder_;
    std::unique_ptr<MosaSharedPreferences> preferences_;
    std::shared_ptr<SyncDatabase> database_;
    std::unique_ptr<PowerSyncProjectsRepository> projects_;
    std::unique_ptr<PowerSyncDrillsStockRepository> stock_;
    std::unique_ptr<PowerSyncCustomColorsRepository> custom_;
    PhotoThumbnails covers_;
    test::NavigatorWindow window_;
    std::unique_ptr<ColorsTabBloc> bloc_;
    DesktopColorsPage *page_ = nullptr;
};

ColorsTabScreen &screen()
{
    return sharedScreen<ColorsTabScreen>();
}

// From making the view state until the page is laid out and its wall painted.
void BM_ColorsTabShown(benchmark::State &state)
{
    state.counters["colours"] = static_cast<double>(allColors().size());
    state.counters["stocked"] = screen().stocked();
    for (auto _ : state) {
        PaintCounter counter;
        DesktopColorsPage *page = timeUntilSettled(state, [&] { return screen().open(counter); });
        if (!page || page->colorCount() < static_cast<int>(allColors().size())
            || counter.paints == 0) {
            state.SkipWithError("the colours tab did not show its colours");
            break;
        }
        screen().close();
    }
}
BENCHMARK(BM_ColorsTabShown)->Apply(screenTiming);

// One key typed into the search ("red 3" typed and deleted again), from the key until the wall
// has repainted.
void BM_ColorsTabKeystroke(benchmark::State &state)
{
    PaintCounter counter;
    DesktopColorsPage *page = screen().open(counter);
    settle();
    QLineEdit *input = page->searchField()->input();
    const QString typed = QStringLiteral("red 3");
    int step = 0;
    for (auto _ : state) {
        timeUntilSettled(state, [&] { bench::typeOrDeleteKey(input, typed, step); });
        ++step;
    }
    screen().close();
}
BENCHMARK(BM_ColorsTabKeystroke)->Apply(screenTiming);

// A click on the inspector's plus (then minus) step of a colour in sight, from the click until
// the stock has published the new count and the wall has repainted that tile.
void BM_ColorsTabStockStep(benchmark::State &state)
{
    PaintCounter counter;
    DesktopColorsPage *page = screen().open(counter);
    settle();
    const SectionWithColors &first = page->wall()->sections().constFirst();
    const QString colorId
        = first.cells.at(std::min<qsizetype>(3, first.cells.size() - 1)).item.colorId;
    page->select(colorId);
    settle();
    DesktopColorInspector *inspector = page->inspector();
    if (!inspector) {
        state.SkipWithError("the inspector did not open");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        QAbstractButton *button
            = step++ % 2 == 0 ? inspector->plusButton() : inspector->minusButton();
        const int paintsBefore = counter.paints;
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(button, Qt::LeftButton);
        // The wall repaints once the stock has published the step.
        while (counter.paints == paintsBefore && clock.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        settle();
    }
    screen().close();
}
BENCHMARK(BM_ColorsTabStockStep)->Apply(screenTiming);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int result = runBenchmarks(argc, argv);
    screenInstance<ColorsTabScreen>().reset();
    locator().reset();
    return result;
}
