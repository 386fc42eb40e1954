#pragma once

#include "blocs/state_holder.h"
#include "pages/projects/kit_name_index.h"
#include "pages/projects/project_sort_type.h"
#include "pages/projects/projects_state.h"
#include "pages/tags/tags_api.h"
#include "services/preference.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace mosalo {

template <class T>
struct AccountKey;

class AccountScope;
class MosaSharedPreferences;
class ProjectsFilterSelections;
class ProjectsRepository;

// The order of the kits list, as ProjectSortTypeExtension::name gives it.
inline const Preference<std::optional<QString>> kProjectsSortType { QStringLiteral(
    "projects_sort_type") };

// The state behind every list of the account's kits (wishlist items are not among them): it
// follows the repository's kit list, keeps the kits that pass the applied filters and the search
// text, and arranges them as status sections or as one sorted section by the chosen sort type,
// which it keeps in the preferences. One per signed-in account; the account's scope makes it,
// starts it with watchAllStarted() and is the only one that closes it.
//
// Events are handled at once and in order, each working out the new sections from the
// repository's current list; lists the repository publishes within one turn of the event loop
// are handled once, after that turn.
class ProjectsBloc final : public StateHolder<ProjectsState> {
    Q_OBJECT
public:
    // Reads the sort type stored under "projects_sort_type": an unknown, unreadable or missing
    // value gives activeFirst.
    ProjectsBloc(ProjectsRepository &repository,
        PersonTags tags,
        MosaSharedPreferences &preferences,
        QObject *parent = nullptr);
    ~ProjectsBloc() override;

    // Handles one event now; nothing once the holder is closed.
    void add(ProjectsEvent event);

    // Follows the repository's kit list from its next publication on: the current list is not
    // read, so the state stays loading until the repository publishes.
    void watchAllStarted();
    void onSearchTextChanged(const QString &text);
    // None, or selections without an applied filter, clears the filters.
    void onFiltersApplied(AppliedFilters filters);
    // Applies `change` to a copy of the applied filters (or to new selections when none are
    // applied); a result without any applied filter clears the filters.
    void changeFilters(const std::function<void(ProjectsFilterSelections &)> &change);
    // Stores the type's name and arranges the current kits again, also when it is the type
    // already chosen.
    void onSortChanged(ProjectSortType type);

    [[nodiscard]] ProjectSortType sortType() const { return sortType_; }
    [[nodiscard]] const QString &searchText() const { return searchText_; }
    // The filters of the current state when it lists kits, else none.
    [[nodiscard]] AppliedFilters filtersApplied() const;
    // The current state when it lists kits, else one without sections or filters.
    [[nodiscard]] ProjectsAvailable currentOrDefaultProjectsAvailable() const;
    // Every kit of the repository's current list in the current sort type, without filters or
    // search.
    [[nodiscard]] Sections allSections();

    // Ends the subscriptions to the repository and the tags and closes the holder; the
    // repository stays open for the account's other readers until the account's scope closes
    // it. A second call does nothing.
    void close() override;

protected:
    void recompute() override;

private:
    void onWatchAllStarted();
    void onProjectsReceived(const QList<Project> &kits);
    void onFiltersAppliedEvent(const AppliedFilters &filters);
    void onFilterTextChangedEvent(const QString &text);
    void onProjectSectionsUpdated(const Sections &sections, const AppliedFilters &filters);
    void onTagsChanged();

    // The repository's current kits (none once it is gone).
    [[nodiscard]] QList<Project> currentKits();
    [[nodiscard]] Sections sectionsOf(
        const QList<Project> &kits, const AppliedFilters &filters, const QString &text);
    [[nodiscard]] AppliedFilters withoutDeletedTags(const AppliedFilters &filters) const;

    QPointer<ProjectsRepository> repository_;
    PersonTags tags_;
    MosaSharedPreferences &preferences_;
    ProjectSortType sortType_ = ProjectSortType::activeFirst;
    QString searchText_;
    KitNameIndex index_;
    QMetaObject::Connection kitsSubscription_;
    bool listPending_ = false;
};

// The account's kit list state, started when first asked for.
extern const AccountKey<ProjectsBloc> projectsBlocKey;
[[nodiscard]] ProjectsBloc &projectsBlocOf(AccountScope &scope);

} // namespace mosalo
