// The statistics over 5,000 kits with 40 work sessions each, seen on 10 December 2026 (so the
// year's recap is offered): the year's figures and its recap computed, the desktop statistics
// page shown over a signed-in account until it has settled and painted, and the recap card
// rendered into its PNG with nine covers.
#include "bench_main.h"
#include "bench_screen.h"
#include "desktop/projects/library_test_account.h"
#include "desktop/stats/desktop_stats_page.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "l10n/texts/stats_texts.h"
#include "pages/stats/recap_card.h"
#include "pages/tags/person_tags_scope.h"
#include "repos/account_preferences.h"
#include "repos/projects_repository.h"
#include "services/stats/stats_calculator.h"
#include "services/stats/stats_recap.h"
#include "styles/app_theme.h"
#include "support/await_task.h"
#include "sync/sync_schema.h"
#include "utils/clock.h"
#include "utils/locator.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QWidget>

#include <chrono>
#include <memory>

namespace {

using namespace mosalo;
using namespace mosalo::bench;
using namespace std::chrono_literals;

constexpr int kKits = 5000;
constexpr int kSessions = 40;
constexpr int kYear = 2026;

QDateTime localAt(int year, int month, int day, int hour = 12)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0), Qt::LocalTime);
}

// The evening the statistics are looked at.
QDateTime benchNow()
{
    return localAt(kYear, 12, 10, 20);
}

// A kit of the collection: bought in one of 2021–2026, its status by its index (half of them
// finished, most of those with a finish date), 40 evening sessions from its start, drills
// counted or estimated from the canvas, prices in three currencies, a shop and an artist among
// a few (with the shops' short forms), and a cover.
Project statsBenchKit(int index)
{
    static const QStringList shops { QStringLiteral("Diamond Art Club"),
        QStringLiteral("DAC"),
        QStringLiteral("Paint With Diamonds"),
        QStringLiteral("Diamond Dotz"),
        QStringLiteral("Heartful Diamonds"),
        QStringLiteral("AliExpress"),
        QStringLiteral("Amazon"),
        QStringLiteral("Craftibly") };
    static const QList<ProjectStatusTypes> statuses { ProjectStatusTypes::completedKept,
        ProjectStatusTypes::completedKept,
        ProjectStatusTypes::completedKept,
        ProjectStatusTypes::completedSold,
        ProjectStatusTypes::completedGifted,
        ProjectStatusTypes::started,
        ProjectStatusTypes::onHold,
        ProjectStatusTypes::receivedNotStarted,
        ProjectStatusTypes::notReceived,
        ProjectStatusTypes::abandoned };
    const ProjectStatusTypes status = statuses.at(index % statuses.size());
    Project kit = Project::createEmptyProject(status);
    ProjectFields &fields = kit.edit();
    fields.documentID = QStringLiteral("kit-%1").arg(index);
    fields.projectName = QStringLiteral("Kit number %1").arg(index);
    fields.imageUrl = QStringLiteral("https://photos.example/covers/kit-%1.jpg").arg(index);
    fields.drillType = index % 2 == 0 ? DrillType::Round : DrillType::Square;
    fields.obtainedFrom = shops.at(index % shops.size());
    fields.artistName = QStringLiteral("Artist %1").arg(index % 15);
    fields.numberOfColors = 30 + index % 40;
    if (index % 4 == 0)
        fields.dimensions
            = PictureDimensions { 30.0 + index % 30, 40.0 + index % 40, SizeMeasureUnit::cm };
    else
        fields.numberOfDrills = 10000 + (index * 131) % 40000;
    if (index % 13 != 0)
        fields.cost = 15.99 + index % 45;
    if (index % 3 == 0)
        fields.shippingCost = 4.5;
    if (index % 7 == 0)
        fields.currency = QStringLiteral("EUR");
    else if (index % 11 == 0)
        fields.currency = QStringLiteral("GBP");

    const int year = 2021 + index % 6;
    const QDateTime ordered = localAt(year, 1, 1, 10).addDays((index * 37) % 180);
    fields.dateOrdered = ordered;
    if (status != ProjectStatusTypes::notReceived)
        fields.dateReceived = ordered.addDays(14);
    const QDateTime started = ordered.addDays(21);
    if (status != ProjectStatusTypes::notReceived
        && status != ProjectStatusTypes::receivedNotStarted)
        fields.dateStarted = started;
    if (isFinishedStatus(status) && index % 50 != 0)
        fields.dateFinished = started.addDays(130);
    if (status == ProjectStatusTypes::completedSold)
        fields.priceSold = 80.0;
    if (status == ProjectStatusTypes::abandoned)
        fields.dateAbandoned = started.addDays(60);

    for (int i = 0; i < kSessions; ++i) {
        const QDateTime began = started.addDays(3LL * i).addSecs(9 * 3600);
        const std::chrono::minutes length
            = index % 97 == 0 && i == 0 ? 13h : std::chrono::minutes(60 + (index + i) % 4 * 30);
        WorkLogRecord session;
        session.recordId = QStringLiteral("session-%1-%2").arg(index).arg(i);
        session.timeStarted = began;
        session.timeEnded = began.addSecs(std::chrono::seconds(length).count());
        session.activeDuration = std::chrono::milliseconds(length) - 5min;
        fields.workLogRecords.append(session);
    }
    return kit;
}

const QList<Project> &collection()
{
    static const QList<Project> kits = [] {
        QList<Project> all;
        all.reserve(kKits);
        for (int i = 0; i < kKits; ++i)
            all.append(statsBenchKit(i));
        return all;
    }();
    return kits;
}

// The signed-in account holding the collection, its kits published, the clock at benchNow()
// and a window of the workspace's size.
class StatsScreen {
public:
    StatsScreen()
        : clock_(std::make_shared<ManualClock>(benchNow()))
    {
        locator().registerSingleton<Clock>(clock_);
        AppTheme &theme = locator().emplace<AppTheme>(ThemeMode::light);
        theme.apply();
        locator().emplace<LocalizationScope>().install(
            lookupAppLocalizations(QStringLiteral("en")));
        const QList<Project> &kits = collection();
        test::awaitTask(
            account_.databases->database()->writeTransaction([kits](SqlTransaction &tx) {
                for (const Project &kit : kits) {
                    const SqlStatement insert = insertProjectStatement(*kit->documentID, kit);
                    tx.execute(insert.sql, insert.params);
                }
                tx.execute(QStringLiteral("DELETE FROM ps_crud"));
            }));
        while (projects().currentProjects().size() < kKits)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        window_.resize(1440, 900);
        window_.show();
        settle();
    }
    ~StatsScreen() { close(); }

    [[nodiscard]] ProjectsRepository &projects() const { return account_.scope->projects(); }
    [[nodiscard]] PhotoThumbnails &covers() { return account_.covers; }

    // The page, made as the workspace makes it, filling the window and shown.
    DesktopStatsPage *open()
    {
        AccountScope &scope = *account_.scope;
        DesktopStatsPageServices services { scope.projects(),
            account_.preferences.preferences(),
            *account_.analytics.manager,
            account_.covers,
            &scope.accountPreferences().defaultCurrencyStream(),
            &personTagsScopeOf(scope),
            &flow_,
            askRecapSavePath,
            nullptr };
        page_ = new DesktopStatsPage(std::move(services), &window_);
        page_->setGeometry(window_.rect());
        page_->show();
        return page_;
    }
    void close()
    {
        delete page_;
        page_ = nullptr;
        settle();
    }

private:
    std::shared_ptr<ManualClock> clock_;
    test::LibraryAccount account_;
    test::RecordingFlow flow_;
    QWidget window_;
    DesktopStatsPage *page_ = nullptr;
};

StatsScreen &screen()
{
    return sharedScreen<StatsScreen>();
}

// The year's figures and the recap of the year, as the statistics' state computes them (the
// recap reusing the collection's groups of names).
void BM_StatsYearComputed(benchmark::State &state)
{
    const QList<Project> &kits = collection();
    const Currency currency = Currency::fromCode(QStringLiteral("USD"));
    const QDateTime now = benchNow();
    int finished = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        StatsSnapshot stats = computeStats(currency, now, StatsYear { kYear }, kits);
        StatsRecap recap = recapFor(kits, kYear, stats.collection);
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        finished = recap.finished;
        benchmark::DoNotOptimize(stats);
        benchmark::DoNotOptimize(recap);
    }
    state.counters["finished"] = finished;
    if (finished == 0)
        state.SkipWithError("nothing was finished in the year");
}
BENCHMARK(BM_StatsYearComputed)->Apply(screenTiming);

// From making the page (its state holder computing the year) until it is laid out and its
// recap card painted.
void BM_StatsPageShown(benchmark::State &state)
{
    screen();
    for (auto _ : state) {
        PaintCounter counter;
        DesktopStatsPage *page = timeUntilSettled(state, [&] {
            DesktopStatsPage *made = screen().open();
            if (QWidget *card = made->recapCard())
                card->installEventFilter(&counter);
            return made;
        });
        const bool shown = page->cubit().state().stats.overview.finished > 0
            && page->cubit().state().recap && counter.paints > 0;
        screen().close();
        if (!shown) {
            state.SkipWithError("the statistics page did not show the year and its recap");
            break;
        }
    }
}
BENCHMARK(BM_StatsPageShown)->Apply(screenTiming);

// The recap card of the year with its nine covers loaded, painted and encoded as PNG.
void BM_RecapPngRendered(benchmark::State &state)
{
    RecapCardController controller(screen().covers(), recapFor(collection(), kYear));
    test::awaitTask(controller.loadCovers());
    const RecapCardContent content = controller.content();
    if (content.covers.size() < kRecapMaxCovers) {
        state.SkipWithError("the covers did not load");
        return;
    }
    const StatsTexts &l10n = StatsTexts::of();
    qsizetype bytes = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const QByteArray png = renderRecapPng(content, l10n);
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        bytes = png.size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    if (bytes == 0)
        state.SkipWithError("the card did not encode");
}
BENCHMARK(BM_RecapPngRendered)->Apply(screenTiming);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int result = runBenchmarks(argc, argv);
    screenInstance<StatsScreen>().reset();
    locator().reset();
    return result;
}
