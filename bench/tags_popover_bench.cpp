// The desktop tags popover on one kit of an account with 5,000 kits and 200 tags: opening it
// (the kit's controller made, its kit counts taken, the card laid out and painted), and a key
// typed into its search, each measured from the gesture until the window has repainted.
#include "bench_library.h"
#include "bench_main.h"
#include "bench_screen.h"
#include "desktop/tags/open_kit_tags_popover.h"
#include "desktop/tags/tags_popover.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "pages/shell/shell_test_support.h"
#include "pages/tags/kit_tags_controller.h"
#include "styles/app_theme.h"
#include "support/navigator_window.h"
#include "utils/locator.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

using namespace mosalo;
using namespace mosalo::bench;

constexpr int kPopoverTags = 200;

// The account (5,000 kits with 10 tags each out of 200), a window with its navigator and the
// button the popover opens under.
class TagsScreen {
public:
    TagsScreen()
        : account_(QStringLiteral("bench"))
        , tags_(test::loadedTagsRepository(account_.database()))
        , window_(QSize(1440, 900))
    {
        AppTheme &theme = locator().emplace<AppTheme>(ThemeMode::light);
        theme.apply();
        locator().emplace<LocalizationScope>().install(
            lookupAppLocalizations(QStringLiteral("en")));
        for (int i = 0; i < kPopoverTags; ++i) {
            test::awaitTask(
                tags_->createTag(QStringLiteral("Tag %1 %2")
                                     .arg(QLatin1String(bench::kWords.at(i % bench::kWords.size())))
                                     .arg(i),
                    static_cast<TagColor>(i % 10)));
        }
        // The table's watch may still bring a list from before the last tags.
        if (!QTest::qWaitFor([this] { return tags_->currentTags().size() == kPopoverTags; }, 10000))
            qWarning("The tags list did not settle; the figures include a late delivery");
        QList<Project> kits;
        for (int i = 0; i < bench::kKits; ++i)
            kits.append(bench::benchKit(i, tags_->currentTags()));
        kits_.publishKits(kits);
        anchor_ = new QPushButton(QStringLiteral("Tags"), window_.window.get());
        anchor_->setGeometry(400, 120, 200, 32);
        anchor_->show();
        settle();
    }

    [[nodiscard]] bool ready() const
    {
        return tags_ && tags_->currentTags().size() == kPopoverTags
            && kits_.projectByDocumentId(QStringLiteral("kit-7")).has_value();
    }

    // Opens the popover on kit-7; the popover once it is shown.
    TagsPopover *open()
    {
        const Project kit = *kits_.projectByDocumentId(QStringLiteral("kit-7"));
        openKitTagsPopover(anchor_, [this, kit] {
            return KitTagsController::ofKit(kit, kits_, *tags_, *analytics_.manager);
        });
        return window_.window->findChild<TagsPopover *>();
    }
    void closeAll()
    {
        window_.navigator->popUntilFirst();
        QTest::qWait(1); // the routes' deferred deletion
    }

private:
    test::AccountDatabaseFixture account_;
    std::unique_ptr<PowerSyncTagsRepository> tags_;
    test::PublishedProjectsRepository kits_;
    test::RecordedAnalytics analytics_;
    test::NavigatorWindow window_;
    QPushButton *anchor_ = nullptr;
};

TagsScreen &screen()
{
    return sharedScreen<TagsScreen>();
}

// From the click's call until the card is laid out and painted with the kit's tags and counts.
void BM_TagsPopoverOpened(benchmark::State &state)
{
    if (!screen().ready()) {
        state.SkipWithError("the account did not load");
        return;
    }
    for (auto _ : state) {
        TagsPopover *popover = timeUntilSettled(state, [&] { return screen().open(); });
        if (!popover || popover->rowCount() != kPopoverTags) {
            state.SkipWithError("the popover did not show the tags");
            break;
        }
        screen().closeAll();
    }
}
BENCHMARK(BM_TagsPopoverOpened)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One key typed into the popover's search ("winter 1" typed and deleted again), from the key
// until the rows and the key hints have repainted.
void BM_TagsPopoverKeystroke(benchmark::State &state)
{
    if (!screen().ready()) {
        state.SkipWithError("the account did not load");
        return;
    }
    TagsPopover *popover = screen().open();
    settle();
    QTest::qWait(200);
    auto *input = popover ? popover->findChild<QLineEdit *>(QStringLiteral("tagsQuery")) : nullptr;
    if (!input) {
        state.SkipWithError("the popover did not open");
        return;
    }
    // A key that does not reach the rows would measure nothing.
    QTest::keyClick(input, 'w');
    settle();
    const bool filtered = popover->rowCount() < kPopoverTags;
    QTest::keyClick(input, Qt::Key_Backspace);
    settle();
    if (!filtered) {
        state.SkipWithError("the search did not reach the rows");
        return;
    }
    const QString typed = QStringLiteral("winter 1");
    int step = 0;
    for (auto _ : state) {
        timeUntilSettled(state, [&] { typeOrDeleteKey(input, typed, step); });
        ++step;
    }
    screen().closeAll();
}
BENCHMARK(BM_TagsPopoverKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int result = runBenchmarks(argc, argv);
    screenInstance<TagsScreen>().reset(); // its database closes on the event loop
    locator().reset();
    return result;
}
