#pragma once

#include "models/project.h"
#include "models/project_enums.h"

#include <QList>
#include <QString>

#include <optional>

namespace mosalo {

class ProjectsTexts;

// How the kit lists are arranged, in the order the sort pickers list the choices. The first
// three group the kits by status; the others give one sorted list.
enum class ProjectSortType {
    activeFirst,
    defaultOrder,
    completedFirst,
    recentlyStarted,
    recentlyOrdered,
    recentlyFinished,
    nameAZ,
    nameZA,
    highestRating,
    mostTimeSpent,
};

namespace ProjectSortTypeExtension {

// Every value, in declaration order.
[[nodiscard]] const QList<ProjectSortType> &values();

// The stored form, kept under "projects_sort_type": the value's name ("nameAZ").
[[nodiscard]] QString name(ProjectSortType type);
// "ProjectSortType.nameAZ".
[[nodiscard]] QString textForm(ProjectSortType type);
// The value of exactly that name; activeFirst for none or any other text (other letter case,
// empty, a name this version does not know).
[[nodiscard]] ProjectSortType fromStorageString(const std::optional<QString> &text);

// True for the three types that group the kits by status.
[[nodiscard]] bool usesSections(ProjectSortType type);
// The status sections in their order; the types without sections give the declaration order.
[[nodiscard]] const QList<ProjectStatusTypes> &statusOrder(ProjectSortType type);
// The fixed English title of the one section of a sorted list ("Recently Finished"), shown as it
// is in every language; none for the types with status sections.
[[nodiscard]] std::optional<QString> sectionTitle(ProjectSortType type);

// Negative when `a` comes first. Dates newest first with missing dates last; rating and logged
// time highest first; names lower-cased, code unit by code unit (a kit without a name sorts as
// the empty name). 0 for the types with status sections, whose kits are ordered by name within
// their sections.
[[nodiscard]] int compare(ProjectSortType type, const Project &a, const Project &b);
// 0 when both are missing, a missing date after a present one, else the later date first.
[[nodiscard]] int compareDatesDescending(
    const std::optional<QDateTime> &a, const std::optional<QDateTime> &b);
// The kit's name lower-cased, the empty text for a kit without a name: the key of every name
// order and name search.
[[nodiscard]] QString lowerCasedName(const Project &kit);

// The texts of the sort pickers.
[[nodiscard]] QString localizedTitle(ProjectSortType type, const ProjectsTexts &l10n);
[[nodiscard]] QString localizedSubtitle(ProjectSortType type, const ProjectsTexts &l10n);
[[nodiscard]] QString localizedCategory(ProjectSortType type, const ProjectsTexts &l10n);

} // namespace ProjectSortTypeExtension

} // namespace mosalo
