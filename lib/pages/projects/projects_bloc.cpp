/*
 * Turns the repository's kits, the applied filter, the search text and the sort type into the
 * sections of the kit list and emits them as state. Input arrives as events through add(); the
 * handlers for a new list, a filter or a search text compute sections and add a
 * ProjectSectionsUpdated, whose handler picks the state to emit. A repository signal just marks
 * the list as pending and schedules a recompute, which reads the kits later. The repository is not
 * followed until watchAllStarted() is called, and after close() events are dropped. The applied
 * filter is kept in the emitted state, while search text and sort type are members.
 */
#include "pages/projects/projects_bloc.h"

#include "account/account_scope.h"
#include "pages/projects/projects_filter_selections.h"
#include "repos/projects_repository.h"
#include "services/mosa_shared_preferences.h"
#include "utils/overloaded.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace mosalo {

namespace {

using Entry = KitNameIndex::Entry;

ProjectSortType storedSortType(const MosaSharedPreferences &preferences)
{
    // A preference stored with another type throws on reading; the list then opens in the same
    // order as with no stored choice.
    try {
        return ProjectSortTypeExtension::fromStorageString(preferences.get(kProjectsSortType));
    } catch (const PreferenceTypeError &) {
        return ProjectSortType::activeFirst;
    }
}

// Newest first, a missing date after every present one.
bool laterDateFirst(const std::optional<qint64> &a, const std::optional<qint64> &b)
{
    // With both dates missing this is false in either direction, so the two kits count as equal
    // and the stable sort leaves them in name order.
    if (!a || !b)
        return a.has_value() && !b.has_value();
    return *a > *b;
}

// A rating that is not a number counts as the lowest, so that the order stays strict.
double ratingKey(const Entry &entry)
{
    const double rating = entry.kit->rating;
    // NaN compares false with everything, so it would count as equal to both 5 and 3 although
    // those differ, which breaks the ordering std::stable_sort requires.
    return std::isnan(rating) ? -std::numeric_limits<double>::infinity() : rating;
}

// Sorts kits already in name order by the type's order; kits that compare equal keep their name
// order.
void sortForType(ProjectSortType type, std::vector<const Entry *> &entries)
{
    // Only pointers are moved; the index entries they point to stay where they are.
    const auto sortBy = [&](auto before) {
        std::stable_sort(entries.begin(), entries.end(), [&](const Entry *a, const Entry *b) {
            return before(*a, *b);
        });
    };
    switch (type) {
    case ProjectSortType::activeFirst:
    case ProjectSortType::defaultOrder:
    case ProjectSortType::completedFirst:
    case ProjectSortType::nameAZ:
        return;
    case ProjectSortType::nameZA:
        // The input is in name order, so Z to A needs no comparisons.
        std::reverse(entries.begin(), entries.end());
        return;
    case ProjectSortType::recentlyStarted:
        return sortBy([](const Entry &a, const Entry &b) {
            return laterDateFirst(a.startedAt(), b.startedAt());
        });
    case ProjectSortType::recentlyOrdered:
        return sortBy([](const Entry &a, const Entry &b) {
            return laterDateFirst(a.orderedAt(), b.orderedAt());
        });
    case ProjectSortType::recentlyFinished:
        return sortBy([](const Entry &a, const Entry &b) {
            return laterDateFirst(a.finishedAt(), b.finishedAt());
        });
    case ProjectSortType::highestRating:
        return sortBy([](const Entry &a, const Entry &b) { return ratingKey(a) > ratingKey(b); });
    case ProjectSortType::mostTimeSpent:
        return sortBy([](const Entry &a, const Entry &b) { return a.timeSpent() > b.timeSpent(); });
    }
}

} // namespace

ProjectsBloc::ProjectsBloc(ProjectsRepository &repository,
    PersonTags tags,
    MosaSharedPreferences &preferences,
    QObject *parent)
    : StateHolder(ProjectsLoading {}, parent)
    , repository_(&repository)
    , tags_(std::move(tags))
    , preferences_(preferences)
    , sortType_(storedSortType(preferences))
{
    // Tag changes are followed from construction on, whereas the kit list waits for
    // WatchAllStarted.
    track(tags_.subscribeToChanges(this, [this](const QList<Tag> &) { onTagsChanged(); }));
}

ProjectsBloc::~ProjectsBloc() = default;

// The handler runs within this call, so a ProjectSectionsUpdated added by a handler is dealt with
// before that handler returns. A new event alternative does not compile until it has a handler
// here.
void ProjectsBloc::add(ProjectsEvent event)
{
    if (isClosed())
        return;
    std::visit(
        overloaded {
            [this](const WatchAllStarted &) { onWatchAllStarted(); },
            [this](const ProjectsReceived &received) { onProjectsReceived(received.errorOrItems); },
            [this](const OnFiltersApplied &applied) { onFiltersAppliedEvent(applied.filters); },
            [this](const ProjectSectionsUpdated &updated) {
                onProjectSectionsUpdated(updated.errorOrItems, updated.filters);
            },
            [this](const OnFilterTextChanged &changed) {
                onFilterTextChangedEvent(changed.filterText);
            },
        },
        event);
}

void ProjectsBloc::watchAllStarted()
{
    add(WatchAllStarted {});
}

void ProjectsBloc::onSearchTextChanged(const QString &text)
{
    add(OnFilterTextChanged { text });
}

void ProjectsBloc::onFiltersApplied(AppliedFilters filters)
{
    add(OnFiltersApplied { std::move(filters) });
}

// Edits a copy, because the applied selection is shared with the state already emitted. With no
// filter applied, the change starts from a fresh selection.
void ProjectsBloc::changeFilters(const std::function<void(ProjectsFilterSelections &)> &change)
{
    const AppliedFilters applied = filtersApplied();
    std::shared_ptr<ProjectsFilterSelections> next
        = applied ? applied->copy() : std::make_shared<ProjectsFilterSelections>();
    change(*next);
    // A change that clears the last active filter leaves a count of 0, and null is then applied,
    // the form used for no filter.
    if (next->numberOfAppliedFilters() == 0)
        next.reset();
    onFiltersApplied(std::move(next));
}

void ProjectsBloc::onSortChanged(ProjectSortType type)
{
    // add() would drop the event on a closed bloc, but the preference would already have been
    // written, so the check comes first.
    if (isClosed())
        return;
    // Set before the sections are built, since sectionsOf reads the member and takes no sort type.
    sortType_ = type;
    preferences_.set(kProjectsSortType, ProjectSortTypeExtension::name(type));
    const AppliedFilters filters = filtersApplied();
    add(ProjectSectionsUpdated { sectionsOf(currentKits(), filters, searchText_), filters });
}

// ProjectsAvailable is the one state a filter is read from. Nothing is lost when ProjectsEmpty
// replaces it, as that state is emitted only when no filter is active.
AppliedFilters ProjectsBloc::filtersApplied() const
{
    if (const auto *available = std::get_if<ProjectsAvailable>(&state()))
        return available->filtersApplied;
    return nullptr;
}

ProjectsAvailable ProjectsBloc::currentOrDefaultProjectsAvailable() const
{
    if (const auto *available = std::get_if<ProjectsAvailable>(&state()))
        return *available;
    return ProjectsAvailable {};
}

// Ignores the applied filter and the search text but keeps the current sort type.
Sections ProjectsBloc::allSections()
{
    return sectionsOf(currentKits(), nullptr, QString());
}

void ProjectsBloc::close()
{
    if (isClosed())
        return;
    // Disconnecting and clearing the flag come before the base class closes, so a recompute that
    // is already scheduled finds nothing to do.
    QObject::disconnect(kitsSubscription_);
    listPending_ = false;
    StateHolder::close();
}

// Several publications before this runs cost one pass, because it reads the list as it is now. If
// a filter change has meanwhile built its sections through currentKits(), the flag is down and the
// pass is skipped.
void ProjectsBloc::recompute()
{
    if (!listPending_ || !repository_)
        return;
    listPending_ = false;
    // The name order is read from the index, so the index has to take in the new list first.
    index_.follow(repository_->currentProjects());
    add(ProjectsReceived { index_.kitsInNameOrder() });
}

QList<Project> ProjectsBloc::currentKits()
{
    // A list published but not yet handled is part of what this answers from.
    listPending_ = false;
    return repository_ ? repository_->currentProjects() : QList<Project>();
}

void ProjectsBloc::onWatchAllStarted()
{
    // Dropping the earlier connection keeps a second start from following the repository twice.
    QObject::disconnect(kitsSubscription_);
    listPending_ = false;
    if (!repository_)
        return;
    kitsSubscription_ = connectTo(repository_.data(), &ProjectsRepository::projectsChanged, [this] {
        listPending_ = true;
        scheduleRecompute();
    });
}

void ProjectsBloc::onProjectsReceived(const QList<Project> &kits)
{
    // Filter, search text and sort type carry over, so a newly published list appears under the
    // choices already made.
    const AppliedFilters filters = currentOrDefaultProjectsAvailable().filtersApplied;
    add(ProjectSectionsUpdated { sectionsOf(kits, filters, searchText_), filters });
}

void ProjectsBloc::onFiltersAppliedEvent(const AppliedFilters &filters)
{
    add(ProjectSectionsUpdated { sectionsOf(currentKits(), filters, searchText_), filters });
}

void ProjectsBloc::onFilterTextChangedEvent(const QString &text)
{
    // Stored before the event is added: onProjectSectionsUpdated reads it to tell an empty account
    // from a search without matches, and later lists are searched with it too.
    searchText_ = text;
    const AppliedFilters filters = currentOrDefaultProjectsAvailable().filtersApplied;
    add(ProjectSectionsUpdated { sectionsOf(currentKits(), filters, searchText_), filters });
}

void ProjectsBloc::onProjectSectionsUpdated(const Sections &sections, const AppliedFilters &filters)
{
    // ProjectsEmpty means there is nothing to show even without narrowing. If five kits exist and
    // the search matches none, the state stays ProjectsAvailable with no sections.
    const bool noFilter = !filters || filters->numberOfAppliedFilters() == 0;
    if (sections.isEmpty() && searchText_.isEmpty() && noFilter)
        emitState(ProjectsEmpty {});
    else
        emitState(ProjectsAvailable { sections, false, filters });
}

// The filter is applied again even if it lost no tag, because the search also matches tag names
// and a renamed tag can change the result. Outside ProjectsAvailable there is no list to rebuild.
void ProjectsBloc::onTagsChanged()
{
    if (std::holds_alternative<ProjectsAvailable>(state()))
        add(OnFiltersApplied { withoutDeletedTags(filtersApplied()) });
}

// Returns the same object when every tag still exists. With tags a and b selected and only a
// known, a copy with a alone is returned; if the copy has no active filter left, the result is
// null.
AppliedFilters ProjectsBloc::withoutDeletedTags(const AppliedFilters &filters) const
{
    const QStringList ids = filters ? filters->tagIds() : QStringList();
    if (ids.isEmpty())
        return filters;
    const QSet<QString> known = tags_.ids();
    QStringList remaining;
    for (const QString &id : ids) {
        if (known.contains(id))
            remaining.append(id);
    }
    if (remaining.size() == ids.size())
        return filters;
    std::shared_ptr<ProjectsFilterSelections> copy = filters->copy();
    copy->showKitsWithTags(remaining);
    if (copy->numberOfAppliedFilters() == 0)
        return nullptr;
    return copy;
}

// Follows the list, drops kits that fail the filter or the search, then groups or sorts the rest.
// The kept pointers refer to entries of index_, so the index must not follow another list until
// the sections are built.
Sections ProjectsBloc::sectionsOf(
    const QList<Project> &kits, const AppliedFilters &filters, const QString &text)
{
    index_.follow(kits);
    // The account's tag ids are worked out once for the whole list.
    const QSet<QString> knownTagIds = filters ? tags_.ids() : QSet<QString>();
    std::optional<KitTextSearch> search;
    // The text is lower-cased and the tags with a matching name are looked up once here, not again
    // for each kit.
    if (!text.isEmpty())
        search = KitTextSearch { text.toLower(), tags_.idsNamedLike(text), true };

    std::vector<const Entry *> kept;
    kept.reserve(index_.entries().size());
    for (const Entry &entry : index_.entries()) {
        if (filters && !filters->isPass(entry.kit, knownTagIds))
            continue;
        if (search && !search->matches(entry))
            continue;
        kept.push_back(&entry);
    }
    // No section is made for an empty result, not even in the sorted types, so an empty return
    // value means that no kit passed.
    if (kept.empty())
        return {};

    Sections sections;
    if (ProjectSortTypeExtension::usesSections(sortType_)) {
        // The kits are in name order already; each status keeps it.
        std::array<QList<Project>, 9> byStatus;
        // The status value is the index into the nine lists; at() throws for a value beyond them.
        for (const Entry *entry : kept)
            byStatus.at(static_cast<std::size_t>(entry->kit->status)).append(entry->kit);
        for (ProjectStatusTypes status : ProjectSortTypeExtension::statusOrder(sortType_)) {
            // Moving the list out below relies on each status appearing once in the order; a
            // repeated one would find its list already emptied.
            QList<Project> &kitsOfStatus = byStatus.at(static_cast<std::size_t>(status));
            if (!kitsOfStatus.isEmpty()) {
                sections.append(std::make_shared<const SectionWithProjects>(
                    SectionWithProjects { status, std::nullopt, std::move(kitsOfStatus) }));
            }
        }
        return sections;
    }

    // Ties are settled by the name order in which kept was filled, so nothing may reorder it
    // before this call.
    sortForType(sortType_, kept);
    QList<Project> ordered;
    ordered.reserve(static_cast<qsizetype>(kept.size()));
    for (const Entry *entry : kept)
        ordered.append(entry->kit);
    // A sorted type gives exactly one section, with a title and no status, the reverse of the
    // status sections above.
    sections.append(std::make_shared<const SectionWithProjects>(SectionWithProjects {
        std::nullopt, ProjectSortTypeExtension::sectionTitle(sortType_), std::move(ordered) }));
    return sections;
}

const AccountKey<ProjectsBloc> projectsBlocKey("projectsBloc");

ProjectsBloc &projectsBlocOf(AccountScope &scope)
{
    return scope.object<ProjectsBloc>(
        projectsBlocKey,
        [&scope] {
            auto bloc = std::make_unique<ProjectsBloc>(
                scope.projects(), personTagsOf(scope), scope.services().preferences);
            // The watch starts inside the factory, so a caller gets a bloc that already follows
            // the repository and need not start it. The last function passed hands the scope
            // close() as the way to end it.
            bloc->watchAllStarted();
            return bloc;
        },
        [](ProjectsBloc &bloc) { bloc.close(); });
}

} // namespace mosalo
