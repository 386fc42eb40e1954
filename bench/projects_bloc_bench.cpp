// The kit list's state over a large collection: 5,000 kits with 10 of the account's 50 tags each.
// Measures what a person waits for after a gesture: the whole recomputation of the sections for
// a search keystroke, a filter change and a re-sort, until the new state is emitted. Also the
// handling of a newly published list (the name index is reused for unchanged kits).
#include "bench_main.h"
#include "pages/projects/filter_options.h"
#include "pages/projects/projects_bloc.h"
#include "pages/projects/projects_filter_selections.h"
#include "pages/projects/published_projects_repository.h"
#include "repos/tags/power_sync_tags_repository.h"
#include "services/feature_flags.h"
#include "support/account_database_fixture.h"
#include "support/await_task.h"
#include "support/feature_flags_fixture.h"
#include "support/loaded_tags_repository.h"
#include "support/temp_preferences.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSignalSpy>

#include <array>
#include <memory>

namespace {

using namespace mosalo;

constexpr int kKits = 5000;
constexpr int kTags = 50;
constexpr int kTagsPerKit = 10;

const std::array<const char *, 12> kWords { "Rose",
    "Garden",
    "Owl",
    "Sunset",
    "Harbour",
    "Cat",
    "Forest",
    "Lantern",
    "Winter",
    "Peacock",
    "Meadow",
    "Lighthouse" };

Project benchKit(int index, const QList<Tag> &tags)
{
    const auto statuses = enumValues<ProjectStatusTypes>();
    Project kit = Project::createEmptyProject(statuses.at(1 + index % (statuses.size() - 1)));
    ProjectFields &fields = kit.edit();
    fields.documentID = QStringLiteral("kit-%1").arg(index);
    fields.projectName = QStringLiteral("%1 %2 %3")
                             .arg(QLatin1String(kWords.at(index % kWords.size())))
                             .arg(QLatin1String(kWords.at((index / 7) % kWords.size())))
                             .arg(index);
    fields.artistName = QStringLiteral("Artist %1").arg(index % 40);
    fields.rating = index % 6;
    fields.cost = 5.0 + index % 60;
    const QDateTime start(QDate(2020, 1, 1), QTime(9, 0));
    if (index % 3 != 0)
        fields.dateStarted = start.addDays(index % 1500);
    if (index % 2 == 0)
        fields.dateOrdered = start.addDays(index % 1200);
    if (index % 5 == 0)
        fields.dateFinished = start.addDays(200 + index % 1000);
    for (int i = 0; i < kTagsPerKit; ++i)
        fields.tags.append(tags.at((index + i * 7) % tags.size()).id);
    for (int i = 0; i < index % 8; ++i) {
        WorkLogRecord session;
        session.recordId = QStringLiteral("s-%1-%2").arg(index).arg(i);
        session.timeStarted = start.addDays(i);
        session.timeEnded = start.addDays(i).addSecs(3600 + index % 900);
        fields.workLogRecords.append(session);
    }
    return kit;
}

// The account: tags on, 50 tags, and a holder that has received the collection.
class Library {
public:
    Library()
        : features_({ FeatureFlags::tags })
        , account_(QStringLiteral("bench"))
        , tags_(test::loadedTagsRepository(account_.database()))
    {
        for (int i = 0; i < kTags; ++i) {
            test::awaitTask(tags_->createTag(
                QStringLiteral("Tag %1 %2").arg(QLatin1String(kWords.at(i % kWords.size()))).arg(i),
                TagColor::red));
        }
        for (int i = 0; i < kKits; ++i)
            kits_.append(benchKit(i, tags_->currentTags()));
        bloc_ = std::make_unique<ProjectsBloc>(
            repository_, PersonTags(tags_.get(), &features_.flags()), preferences_.preferences());
        bloc_->watchAllStarted();
        publish(kits_);
    }

    [[nodiscard]] bool ready() const
    {
        return features_.isReady() && std::holds_alternative<ProjectsAvailable>(bloc_->state());
    }
    [[nodiscard]] ProjectsBloc &bloc() { return *bloc_; }
    [[nodiscard]] const QList<Tag> &tags() const { return tags_->currentTags(); }
    [[nodiscard]] QList<Project> &kits() { return kits_; }

    // Publishes the list and waits until the holder has handled it.
    void publish(const QList<Project> &kits)
    {
        QSignalSpy changed(bloc_.get(), &StateHolderBase::stateChanged);
        repository_.publishKits(kits);
        changed.wait(5000);
    }

private:
    test::FeatureFlagsFixture features_;
    test::AccountDatabaseFixture account_;
    std::unique_ptr<PowerSyncTagsRepository> tags_;
    test::TempPreferences preferences_;
    test::PublishedProjectsRepository repository_;
    QList<Project> kits_;
    std::unique_ptr<ProjectsBloc> bloc_;
};

std::unique_ptr<Library> &libraryInstance()
{
    static std::unique_ptr<Library> instance;
    return instance;
}

Library &library()
{
    auto &instance = libraryInstance();
    if (!instance)
        instance = std::make_unique<Library>();
    return *instance;
}

void checkedReady(benchmark::State &state)
{
    if (!library().ready())
        state.SkipWithError("the collection did not load");
}

// Typing "rose garden 12" one key at a time, then deleting it again.
void BM_SearchKeystroke(benchmark::State &state)
{
    checkedReady(state);
    ProjectsBloc &bloc = library().bloc();
    bloc.onSortChanged(ProjectSortType::activeFirst);
    const QString typed = QStringLiteral("rose garden 12");
    int step = 0;
    for (auto _ : state) {
        const int length = 1 + step % (2 * typed.size() - 1);
        bloc.onSearchTextChanged(
            typed.left(length <= typed.size() ? length : 2 * typed.size() - length));
        ++step;
    }
    bloc.onSearchTextChanged(QString());
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

// A click in the sidebar: a status and a tag, on and off in turn.
void BM_FilterChange(benchmark::State &state)
{
    checkedReady(state);
    ProjectsBloc &bloc = library().bloc();
    bloc.onSortChanged(ProjectSortType::activeFirst);
    const QString tagId = library().tags().at(3).id;
    int step = 0;
    for (auto _ : state) {
        const bool on = step % 2 == 0;
        bloc.changeFilters([&](ProjectsFilterSelections &selections) {
            if (on) {
                selections.projectStatusTypes
                    = { std::make_shared<ProjectStatusFilterOption>(ProjectStatusTypes::started),
                          std::make_shared<ProjectStatusFilterOption>(ProjectStatusTypes::onHold) };
                selections.showKitsWithTags({ tagId });
            } else {
                selections.projectStatusTypes.clear();
                selections.showKitsWithTags({});
            }
        });
        ++step;
    }
    bloc.onFiltersApplied(nullptr);
}
BENCHMARK(BM_FilterChange)->Unit(benchmark::kMillisecond);

// Choosing a sort type; the argument is the type's index.
void BM_Resort(benchmark::State &state)
{
    checkedReady(state);
    ProjectsBloc &bloc = library().bloc();
    const auto type = static_cast<ProjectSortType>(state.range(0));
    state.SetLabel(ProjectSortTypeExtension::name(type).toStdString());
    for (auto _ : state)
        bloc.onSortChanged(type);
}
BENCHMARK(BM_Resort)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

// A list published with one kit changed: the holder's whole handling after the publication.
void BM_OneKitChanged(benchmark::State &state)
{
    checkedReady(state);
    ProjectsBloc &bloc = library().bloc();
    bloc.onSortChanged(ProjectSortType::activeFirst);
    QList<Project> &kits = library().kits();
    // Counted across runs, so that every publication really changes a kit.
    static int step = 0;
    for (auto _ : state) {
        Project &kit = kits[step % kits.size()];
        kit.edit().rating = kit->rating + 0.5;
        library().publish(kits);
        ++step;
    }
}
BENCHMARK(BM_OneKitChanged)->Unit(benchmark::kMillisecond);

// A list in which every kit is new to the holder (as the first list after sign-in): each
// publication alternates between two lists of equal kits that share no payload, so the repository
// compares every kit and the holder prepares every entry again.
void BM_WholeListReceived(benchmark::State &state)
{
    checkedReady(state);
    ProjectsBloc &bloc = library().bloc();
    bloc.onSortChanged(ProjectSortType::activeFirst);
    const QList<Project> &kits = library().kits();
    std::array<QList<Project>, 2> lists;
    for (QList<Project> &list : lists) {
        for (const Project &kit : kits)
            list.append(Project(ProjectFields(kit.fields())));
    }
    // The lists differ from each other and from the published one in one kit, so that each
    // publication is a change.
    lists[0][0].edit().rating += 1;
    lists[1][0].edit().rating += 2;
    int step = 0;
    for (auto _ : state) {
        library().publish(lists.at(static_cast<std::size_t>(step % 2)));
        ++step;
    }
    library().publish(kits);
}
BENCHMARK(BM_WholeListReceived)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int result = mosalo::runBenchmarks(argc, argv);
    libraryInstance().reset(); // its database closes on the event loop
    return result;
}
