// The kit list's state over a large collection: 5,000 kits with 10 of the account's 50 tags each.
// Measures what a person waits for after a gesture: the whole recomputation of the sections for
// a search keystroke, a filter change and a re-sort, until the new state is emitted. Also the
// handling of a newly published list (the name index is reused for unchanged kits).
#include "bench_library.h"
#include "bench_main.h"
#include "pages/projects/filter_options.h"
#include "pages/projects/projects_bloc.h"
#include "pages/projects/projects_filter_selections.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <array>
#include <memory>

namespace {

using namespace mosalo;
using bench::Library;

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
