#pragma once

#include "models/project.h"
#include "models/project_enums.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

namespace mosalo {

class AppLocalizations;
class ProjectsFilterSelections;

// One section of a kit list: the kits of one status (`status` set), or every kit of a sorted
// list under a fixed title (`title` set). Sections have no value equality: a list state holds
// them by pointer and two separately built sections are never equal.
struct SectionWithProjects {
    std::optional<ProjectStatusTypes> status;
    std::optional<QString> title;
    QList<Project> projects;

    // The localised status title, else the title, else the empty text.
    [[nodiscard]] QString sectionName(const AppLocalizations &l10n) const;
    [[nodiscard]] QString toString() const;
};

using SectionPtr = std::shared_ptr<const SectionWithProjects>;
using Sections = QList<SectionPtr>;
// A filter selection as the list states hold it: compared by identity, none for no filter.
using AppliedFilters = std::shared_ptr<const ProjectsFilterSelections>;

// ---- The states of the kit list ----

struct ProjectsLoading {
    bool operator==(const ProjectsLoading &) const = default;
};

// The account has no kits, and neither a search text nor a filter is applied.
struct ProjectsEmpty {
    bool operator==(const ProjectsEmpty &) const = default;
};

// Sections are compared element by element by identity, the filters by identity; isLoading is
// false in every state the list holder makes and takes no part in equality.
struct ProjectsAvailable {
    Sections sectionsWithProjects;
    bool isLoading = false;
    AppliedFilters filtersApplied;

    bool operator==(const ProjectsAvailable &other) const;
};

using ProjectsState = std::variant<ProjectsLoading, ProjectsEmpty, ProjectsAvailable>;

// "ProjectsState.loading()", "ProjectsState.projectsAvailable(sectionsWithProjects: [...],
// isLoading: false, filtersApplied: null)".
[[nodiscard]] QString textForm(const ProjectsState &state);
[[nodiscard]] size_t qHash(const ProjectsState &state, size_t seed = 0);

// ---- The events of the kit list holder ----

struct WatchAllStarted {
    bool operator==(const WatchAllStarted &) const = default;
};
struct ProjectsReceived {
    QList<Project> errorOrItems;
    bool operator==(const ProjectsReceived &) const = default;
};
struct OnFiltersApplied {
    AppliedFilters filters;
    bool operator==(const OnFiltersApplied &) const = default;
};
struct ProjectSectionsUpdated {
    Sections errorOrItems;
    AppliedFilters filters;
    bool operator==(const ProjectSectionsUpdated &) const = default;
};
struct OnFilterTextChanged {
    QString filterText;
    bool operator==(const OnFilterTextChanged &) const = default;
};

using ProjectsEvent = std::variant<WatchAllStarted,
    ProjectsReceived,
    OnFiltersApplied,
    ProjectSectionsUpdated,
    OnFilterTextChanged>;

// "ProjectsEvent.onFilterTextChanged(filterText: rose)".
[[nodiscard]] QString textForm(const ProjectsEvent &event);
[[nodiscard]] size_t qHash(const ProjectsEvent &event, size_t seed = 0);

} // namespace mosalo
