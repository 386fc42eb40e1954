// The desktop colour picker over the four shipped catalogues (about 1,900 colours) and 200
// custom colours, on a kit of 40 colours: opening it (the picker's state built, the sections
// laid out and the colours in sight painted), and a key typed into its search, each measured
// from the gesture until the grid has repainted.
#include "bench_main.h"
#include "bench_screen.h"
#include "desktop/projects/desktop_colors_picker.h"
#include "desktop/projects/desktop_colors_picker_grid.h"
#include "desktop/widgets/desktop_search_field.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "models/bags_required_record.h"
#include "pages/projects/published_projects_repository.h"
#include "pages/shell/shell_test_support.h"
#include "repos/custom_colors_repository.h"
#include "services/color_codes_service.h"
#include "styles/app_theme.h"
#include "support/await_task.h"
#include "support/navigator_window.h"
#include "utils/locator.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <memory>

namespace {

using namespace mosalo;
using namespace mosalo::bench;

constexpr int kCustomColors = 200;
constexpr int kKitColors = 40;
const QString kKitId = QStringLiteral("kit-1");

// Custom colours kept in memory only.
class MemoryCustomColors final : public CustomColorsRepository {
protected:
    void writeCustomColors(const Json &) override { }
    void stopWatching() override { }
};

// The catalogues, the account's custom colours and its kit, and a window of the workspace's size
// with its navigator.
class PickerScreen {
public:
    PickerScreen()
        : window_(QSize(1440, 900))
    {
        AppTheme &theme = locator().emplace<AppTheme>(ThemeMode::light);
        theme.apply();
        locator().emplace<LocalizationScope>().install(
            lookupAppLocalizations(QStringLiteral("en")));
        test::awaitTask(colors_.loaded());
        for (int i = 0; i < kCustomColors; ++i) {
            custom_.addNewCustomColor(QColor::fromHsv((i * 37) % 360, 120, 200),
                QStringLiteral("M%1").arg(i),
                QStringLiteral("My colour %1").arg(i));
        }
        Project kit = Project::createEmptyProject(ProjectStatusTypes::started);
        kit.edit().documentID = kKitId;
        kit.edit().projectName = QStringLiteral("Kit");
        const QList<ColorsCatalogue> &catalogues = colors_.colorCatalogues();
        for (int i = 0; i < kKitColors; ++i) {
            const ColorsCatalogue &catalogue = catalogues.at(i % catalogues.size());
            const ColorCodeItem &item = catalogue.colors.at((i * 11) % catalogue.colors.size());
            kit.edit().bagsRequired.append({ DrillType::Square, item.colorId, 1.0 });
            kitColorIds_ << item.colorId;
        }
        kits_.publishKits({ kit });
        settle();
    }

    [[nodiscard]] bool ready() const
    {
        return colors_.isLoaded() && custom_.customColors().size() == kCustomColors
            && kits_.projectByDocumentId(kKitId).has_value();
    }
    [[nodiscard]] int colorCount() const
    {
        int count = static_cast<int>(custom_.customColors().size());
        for (const ColorsCatalogue &catalogue : colors_.colorCatalogues())
            count += static_cast<int>(catalogue.colors.size());
        return count;
    }

    // Opens the picker; its grid, with `counter` watching its paints.
    DesktopColorsPickerGrid *open(PaintCounter &counter)
    {
        [[maybe_unused]] auto showing = showDesktopColorsPicker(window_.window.get(),
            { kits_, custom_, colors_, nullptr, *analytics_.manager },
            kitColorIds_,
            kKitId);
        auto *grid = window_.window->findChild<DesktopColorsPickerGrid *>();
        if (grid)
            grid->viewport()->installEventFilter(&counter);
        return grid;
    }
    void closeAll()
    {
        window_.navigator->popUntilFirst();
        QTest::qWait(1); // the routes' deferred deletion
    }

private:
    ColorCodesService colors_;
    MemoryCustomColors custom_;
    test::PublishedProjectsRepository kits_;
    test::RecordedAnalytics analytics_;
    test::NavigatorWindow window_;
    QStringList kitColorIds_;
};

PickerScreen &screen()
{
    return sharedScreen<PickerScreen>();
}

// From the call until the dialog is laid out and its grid painted with every section.
void BM_ColorsPickerOpened(benchmark::State &state)
{
    if (!screen().ready()) {
        state.SkipWithError("the catalogues or the account did not load");
        return;
    }
    state.counters["colours"] = screen().colorCount();
    for (auto _ : state) {
        PaintCounter counter;
        DesktopColorsPickerGrid *grid
            = timeUntilSettled(state, [&] { return screen().open(counter); });
        if (!grid || grid->headings().size() != 5 || counter.paints == 0) {
            state.SkipWithError("the picker did not show its sections");
            break;
        }
        screen().closeAll();
    }
}
BENCHMARK(BM_ColorsPickerOpened)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One key typed into the search ("red 3" typed and deleted again), from the key until the
// grid has repainted.
void BM_ColorsPickerKeystroke(benchmark::State &state)
{
    if (!screen().ready()) {
        state.SkipWithError("the catalogues or the account did not load");
        return;
    }
    PaintCounter counter;
    DesktopColorsPickerGrid *grid = screen().open(counter);
    settle();
    auto *field = grid ? grid->window()->findChild<DesktopSearchField *>() : nullptr;
    if (!field || grid->headings().size() != 5) {
        state.SkipWithError("the picker did not open");
        return;
    }
    QLineEdit *input = field->input();
    const QString typed = QStringLiteral("red 3");
    int step = 0;
    int repainted = 0;
    for (auto _ : state) {
        const int paintsBefore = counter.paints;
        timeUntilSettled(state, [&] { typeOrDeleteKey(input, typed, step); });
        if (counter.paints > paintsBefore)
            ++repainted;
        ++step;
    }
    // The share of keys after which the grid painted again (a key that keeps the same colours
    // repaints only the field).
    state.counters["repainted"] = step > 0 ? static_cast<double>(repainted) / step : 0.0;
    screen().closeAll();
}
BENCHMARK(BM_ColorsPickerKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int result = runBenchmarks(argc, argv);
    screenInstance<PickerScreen>().reset();
    locator().reset();
    return result;
}
