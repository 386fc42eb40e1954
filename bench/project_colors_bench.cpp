// One kit's colour state in a large collection: 1,000 kits of 40 colours each (so every catalogue
// colour is used by about 80 other kits, of every status, some with leftovers), the drill stock
// of 400 colours under several drill types, and the kit measured with 120 colours, 10 of them
// flagged. Measures the state rebuilt after a stock change of one of the kit's colours, from the
// stock list's publication until the controller announces its new state, and the first state
// built when a controller is made.
#include "bench_catalogues.h"
#include "bench_main.h"
#include "pages/projects/project_colors_controller.h"
#include "platform/sync/sqlite_sync_database.h"
#include "repos/power_sync_custom_colors_repository.h"
#include "repos/power_sync_drills_stock_repository.h"
#include "repos/power_sync_projects_repository.h"
#include "services/analytics_events.h"
#include "services/color_codes_service.h"
#include "support/await_task.h"
#include "sync/sync_schema.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace mosalo;
using namespace mosalo::bench;

// Times ProjectColorsController over a real database file instead of lists in memory.
// collectionFile() fills the file once per process, and each Account opens it again, loads the
// repositories and hands them to a controller. stateAfterAStockChange() writes a stock total and
// follows it through the repository's signal to the controller's new state, while firstState()
// only constructs controllers. Loading and rebuilding both progress through the event loop, so the
// waits process events instead of blocking the thread.
constexpr int kKits = 1000;
constexpr int kKitColors = 40;
constexpr int kMeasuredColors = 120;
constexpr int kStockColors = 400;
const QString kMeasuredKit = QStringLiteral("measured");

// Events go nowhere.
class SilentAnalytics final : public AnalyticsEvents {
protected:
    void record(const QString &, const Json &) override { }
};

// Searched for once and then kept for the life of the process, so the returned reference stays
// valid. Without a catalogue of that name the list is empty; the kit builders take indexes modulo
// its size and therefore need at least one colour.
const QList<ColorCodeItem> &dmcColors()
{
    static const QList<ColorCodeItem> colors = [] {
        for (const ColorsCatalogue &catalogue : catalogues().colorCatalogues()) {
            if (catalogue.name == QLatin1String("DMC"))
                return catalogue.colors;
        }
        return QList<ColorCodeItem>();
    }();
    return colors;
}

// Everything in the kit follows from its index, so each run measures the same collection.
Project collectionKit(int index)
{
    static const QList<ProjectStatusTypes> statuses { ProjectStatusTypes::started,
        ProjectStatusTypes::completedKept,
        ProjectStatusTypes::abandoned,
        ProjectStatusTypes::receivedNotStarted,
        ProjectStatusTypes::onHold,
        ProjectStatusTypes::completedSold,
        ProjectStatusTypes::notReceived };
    const QList<ColorCodeItem> &colors = dmcColors();
    Project kit = Project::createEmptyProject(statuses[index % statuses.size()]);
    ProjectFields &fields = kit.edit();
    fields.documentID = QStringLiteral("kit-%1").arg(index);
    fields.projectName = QStringLiteral("Kit number %1").arg(index);
    // Every third kit gets a finish date: kit 4 gets 1 January 2024 plus 4 days, which is 5
    // January.
    if (index % 3 == 1)
        fields.dateFinished = QDateTime(QDate(2024, 1, 1), QTime(9, 0)).addDays(index % 400);
    ProjectLeftovers leftovers;
    for (int i = 0; i < kKitColors; ++i) {
        // The start moves by 7 from kit to kit and by 11 from colour to colour, so that kits
        // overlap in part of their colours. For kit 2 and i = 3 this is 14 + 33 = 47, as long as
        // the catalogue is longer than that.
        const QString colorId = colors[(index * 7 + i * 11) % colors.size()].colorId;
        fields.bagsRequired.append({ DrillType::Square, colorId, 1.0 + i % 4 });
        // Kits 0, 5, 10 and so on keep half a bag of every fourth colour, which is i = 0, 4, ...
        // 36.
        if (index % 5 == 0 && i % 4 == 0)
            leftovers.bags.insert(colorId, 0.5);
    }
    if (!leftovers.bags.isEmpty())
        fields.leftovers = leftovers;
    // The steps above wrap round the catalogue, so the colours are not appended in a sorted order.
    sortBagsRequired(fields.bagsRequired);
    return kit;
}

// Takes every third catalogue colour and flags those with i = 0, 12, ... 108, which makes the 10
// issues. stateAfterAStockChange() needs at least one of them, because it takes its colour from
// the flagged ones.
Project measuredKit()
{
    const QList<ColorCodeItem> &colors = dmcColors();
    Project kit = Project::createEmptyProject(ProjectStatusTypes::started);
    ProjectFields &fields = kit.edit();
    fields.documentID = kMeasuredKit;
    fields.projectName = QStringLiteral("Measured kit");
    for (int i = 0; i < kMeasuredColors; ++i) {
        const QString colorId = colors[i * 3 % colors.size()].colorId;
        fields.bagsRequired.append({ DrillType::Square, colorId, 2.0 });
        if (i % 12 == 0) {
            ColourIssue issue;
            issue.colorId = colorId;
            issue.issue = ColourIssueType::notEnough;
            issue.bagsShort = 1.5;
            // One minute apart, so no two issues share a time: i = 24 is flagged at 10:24.
            issue.flaggedAt = QDateTime(QDate(2025, 3, 1), QTime(10, 0)).addSecs(60LL * i);
            fields.colourIssues.append(issue);
        }
    }
    sortBagsRequired(fields.bagsRequired);
    return kit;
}

// The account's database file, filled once.
const QString &collectionFile()
{
    // Declared before the path that is built inside it, and static so that the file outlives every
    // Account that opens it.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("powersync-bench.db"));
        SqliteSyncDatabase db(file, syncSchema());
        test::awaitTask(db.initialize());
        // Built here: the transaction runs on the database's own thread.
        QList<Project> kits { measuredKit() };
        for (int i = 0; i < kKits; ++i)
            kits.append(collectionKit(i));
        QStringList stockColors;
        for (int i = 0; i < kStockColors && i < dmcColors().size(); ++i)
            stockColors.append(dmcColors()[i].colorId);
        // The lists are captured by value, so the work on the database's thread holds its own and
        // does not reach into this function's variables.
        test::awaitTask(db.writeTransaction([kits, stockColors](SqlTransaction &tx) {
            for (const Project &kit : kits) {
                const SqlStatement insert = insertProjectStatement(*kit->documentID, kit);
                tx.execute(insert.sql, insert.params);
            }
            const QString insertStock = drillsStockInsertSql();
            for (int i = 0; i < stockColors.size(); ++i) {
                SqlParams params { newRowId().toStdString(), stockColors[i].toStdString() };
                // The values follow the id and the colour in the order of the statement's columns.
                // Each colour has stock under two of the six types: for i = 4 these are types 2
                // and 5, with 0.5 * 5 = 2.5 bags, and the rest get 0.
                for (int type = 0; type < 6; ++type)
                    params.emplace_back((i + type) % 3 == 0 ? 0.5 * (1 + i % 5) : 0.0);
                tx.execute(insertStock, params);
            }
            // ps_crud is the PowerSync queue of local writes waiting for upload. Emptying it in
            // the same transaction keeps the prepared rows from counting as pending changes.
            tx.execute(QStringLiteral("DELETE FROM ps_crud"));
        }));
        test::awaitTask(db.close());
        return file;
    }();
    return path;
}

// The three repositories over the collection, loaded.
struct Account {
    // The database is initialized before the repositories are made on it. They fill as events are
    // processed, so the constructor returns only once both the kits and the stock have reached
    // their counts; the custom colours are not waited for.
    Account()
        : database(openSqliteSyncDatabase(collectionFile(), syncSchema()))
    {
        test::awaitTask(database->initialize());
        projects = std::make_unique<PowerSyncProjectsRepository>(database);
        stock = std::make_unique<PowerSyncDrillsStockRepository>(database);
        customColors
            = std::make_unique<PowerSyncCustomColorsRepository>(QStringLiteral("u1"), database);
        while (projects->currentProjects().size() < kKits
            || stock->stockRecords().size() < kStockColors)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // The repositories work on the shared database, so they are closed before it.
    ~Account()
    {
        customColors->close();
        stock->close();
        projects->close();
        test::awaitTask(database->close());
    }

    [[nodiscard]] ProjectColorsServices services()
    {
        return { *projects, *stock, *customColors, catalogues(), analytics, nullptr };
    }

    std::shared_ptr<SyncDatabase> database;
    std::unique_ptr<PowerSyncProjectsRepository> projects;
    std::unique_ptr<PowerSyncDrillsStockRepository> stock;
    std::unique_ptr<PowerSyncCustomColorsRepository> customColors;
    SilentAnalytics analytics;
};

void stateAfterAStockChange(benchmark::State &state)
{
    Account account;
    // Declared after the account, so it is destroyed before the account closes the repositories it
    // was given.
    ProjectColorsController controller(
        account.services(), *account.projects->projectByDocumentId(kMeasuredKit));
    controller.watchAll();
    // Copied out, because the controller's state is replaced in every round. A flagged colour
    // belongs to the measured kit, so changing its stock concerns this controller.
    const QString colorId = controller.state().flagged.first().item.colorId;

    QElapsedTimer clock;
    qint64 publishedAt = 0;
    qint64 rebuiltAt = 0;
    // Connected after the controller, so it runs after the controller has asked for a rebuild.
    QObject::connect(account.stock.get(), &DrillsStockRepository::stockChanged, [&] {
        publishedAt = clock.nsecsElapsed();
    });
    QObject::connect(
        &controller, &StateHolderBase::stateChanged, [&] { rebuiltAt = clock.nsecsElapsed(); });
    int round = 0;
    for (auto _ : state) {
        // Alternates between 3 and 1 bags, so that each round differs from the one before. Writing
        // the same total again might bring no new state, and the wait below ends only with one.
        const double bags = round++ % 2 == 0 ? 3.0 : 1.0;
        // Zero means that no state has arrived yet. It is reset before the write, so a state
        // announced before the await returns still counts.
        rebuiltAt = 0;
        clock.start();
        test::awaitTask(
            account.stock->restoreBags({ StockTotal { colorId, DrillType::Square, bags } }));
        while (rebuiltAt == 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // Both times come from the same clock, so the write before the publication drops out:
        // published at 12 ms and rebuilt at 15 ms gives 0.003 s.
        state.SetIterationTime(static_cast<double>(rebuiltAt - publishedAt) / 1e9);
    }
    state.counters["colours"] = static_cast<double>(controller.state().colors().size());
    // Added up colour by colour, so this is not a number of distinct kits.
    qint64 others = 0;
    for (const ProjectColor &color : controller.state().colors())
        others += color.otherKits.size();
    state.counters["other_kits"] = static_cast<double>(others);
}

// The account and the kit are fetched before the loop and stay out of the time. Each iteration
// covers making the controller, reading its state and destroying it again.
void firstState(benchmark::State &state)
{
    Account account;
    const Project kit = *account.projects->projectByDocumentId(kMeasuredKit);
    for (auto _ : state) {
        ProjectColorsController controller(account.services(), kit);
        benchmark::DoNotOptimize(controller.state().colors().size());
    }
}

} // namespace

// Every round also waits for a stored write, so the rounds are counted rather than timed.
BENCHMARK(stateAfterAStockChange)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(firstState)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Must exist before the benchmarks run, since they process events while they wait.
    QCoreApplication app(argc, argv);
    return mosalo::runBenchmarks(argc, argv);
}
