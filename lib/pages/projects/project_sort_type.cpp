/*
 * Maps each sort type to its stored name, status section order, comparison and picker texts. The
 * names and fixed titles sit in one table indexed by the enumeration's numeric value, and storage,
 * listing and the question whether a type has status sections are all answered from it. Status
 * order, comparison and localized texts are chosen by switches instead. A new type therefore needs
 * a table row at its own position as well as its cases in the switches.
 */
#include "pages/projects/project_sort_type.h"

#include "l10n/texts/projects_texts.h"

#include <array>
#include <cstddef>

namespace mosalo::ProjectSortTypeExtension {

namespace {

using Status = ProjectStatusTypes;

// The null title doubles as the flag that usesSections reads, so giving a status type a title here
// would also turn it into a single sorted list.
struct SortTypeInfo {
    const char *name;
    const char *sectionTitle; // null for the types with status sections
};

// Rows stand in the declaration order of ProjectSortType: nameAZ has the value 6 and finds its
// name at index 6. The names are also the stored form, so after renaming one, a choice saved under
// the old name reads back as activeFirst.
constexpr std::array<SortTypeInfo, 10> kInfo { {
    { "activeFirst", nullptr },
    { "defaultOrder", nullptr },
    { "completedFirst", nullptr },
    { "recentlyStarted", "Recently Started" },
    { "recentlyOrdered", "Recently Ordered" },
    { "recentlyFinished", "Recently Finished" },
    { "nameAZ", "Name (A → Z)" },
    { "nameZA", "Name (Z → A)" },
    { "highestRating", "Highest Rating" },
    { "mostTimeSpent", "Most Time Spent" },
} };

const SortTypeInfo &infoOf(ProjectSortType type)
{
    // at() throws std::out_of_range for a value beyond the table instead of reading past it.
    return kInfo.at(static_cast<std::size_t>(type));
}

// Three-way result with the larger number first: 4.5 against 3 gives -1, 3 against 4.5 gives 1.
int compareNumbersDescending(double a, double b)
{
    if (a == b)
        return 0;
    return a > b ? -1 : 1;
}

} // namespace

const QList<ProjectSortType> &values()
{
    // Built from the table's size on the first call and kept, so the returned reference stays
    // valid and a new row shows up here without further edits.
    static const QList<ProjectSortType> all = [] {
        QList<ProjectSortType> list;
        for (std::size_t i = 0; i < kInfo.size(); ++i)
            list << static_cast<ProjectSortType>(i);
        return list;
    }();
    return all;
}

QString name(ProjectSortType type)
{
    return QString::fromLatin1(infoOf(type).name);
}

QString textForm(ProjectSortType type)
{
    return QStringLiteral("ProjectSortType.") + name(type);
}

ProjectSortType fromStorageString(const std::optional<QString> &text)
{
    // Missing text skips the search and meets the same fallback as a name that matches no row.
    if (text) {
        for (ProjectSortType type : values()) {
            if (*text == QLatin1String(infoOf(type).name))
                return type;
        }
    }
    return ProjectSortType::activeFirst;
}

bool usesSections(ProjectSortType type)
{
    return infoOf(type).sectionTitle == nullptr;
}

// ProjectsBloc builds its sections by walking this list, so a status left out of an order would
// drop its kits from the screen. Both local lists name all nine statuses; defaultOrder and the
// sorted types take the declaration order.
const QList<ProjectStatusTypes> &statusOrder(ProjectSortType type)
{
    static const QList<Status> activeFirst { Status::started,
        Status::onHold,
        Status::receivedNotStarted,
        Status::notReceived,
        Status::wishList,
        Status::completedKept,
        Status::completedSold,
        Status::completedGifted,
        Status::abandoned };
    static const QList<Status> completedFirst { Status::completedKept,
        Status::completedSold,
        Status::completedGifted,
        Status::started,
        Status::onHold,
        Status::receivedNotStarted,
        Status::notReceived,
        Status::wishList,
        Status::abandoned };
    switch (type) {
    case ProjectSortType::activeFirst:
        return activeFirst;
    case ProjectSortType::completedFirst:
        return completedFirst;
    default:
        return enumValues<ProjectStatusTypes>();
    }
}

std::optional<QString> sectionTitle(ProjectSortType type)
{
    const char *title = infoOf(type).sectionTitle;
    if (!title)
        return std::nullopt;
    // The name titles contain an arrow outside Latin-1, hence UTF-8 here, while the plain ASCII
    // names are read as Latin-1.
    return QString::fromUtf8(title);
}

int compareDatesDescending(const std::optional<QDateTime> &a, const std::optional<QDateTime> &b)
{
    if (!a && !b)
        return 0;
    // Both missing was settled above, so from here a missing date means the other one is present,
    // and the present one goes first.
    if (!a)
        return 1;
    if (!b)
        return -1;
    if (*a == *b)
        return 0;
    // With 3 May as a and 1 May as b, b is earlier, so the result is -1 and 3 May comes first.
    return *b < *a ? -1 : 1;
}

QString lowerCasedName(const Project &kit)
{
    return kit->projectName ? kit->projectName->toLower() : QString();
}

// Gives a sign, not a fixed set of values: the name cases pass on whatever QString::compare
// returns, so callers should test for below, equal to or above zero.
int compare(ProjectSortType type, const Project &a, const Project &b)
{
    switch (type) {
    case ProjectSortType::activeFirst:
    case ProjectSortType::defaultOrder:
    case ProjectSortType::completedFirst:
        return 0;
    case ProjectSortType::recentlyStarted:
        return compareDatesDescending(a->dateStarted, b->dateStarted);
    case ProjectSortType::recentlyOrdered:
        return compareDatesDescending(a->dateOrdered, b->dateOrdered);
    case ProjectSortType::recentlyFinished:
        return compareDatesDescending(a->dateFinished, b->dateFinished);
    case ProjectSortType::nameAZ:
        return lowerCasedName(a).compare(lowerCasedName(b));
    case ProjectSortType::nameZA:
        // Swapping the two arguments reverses the order; names that are equal once lower-cased
        // still give 0.
        return lowerCasedName(b).compare(lowerCasedName(a));
    case ProjectSortType::highestRating:
        return compareNumbersDescending(a->rating, b->rating);
    case ProjectSortType::mostTimeSpent:
        // The duration counts become doubles so that they can share the helper used for ratings.
        return compareNumbersDescending(
            static_cast<double>(a.totalDurationSpentOnProject().count()),
            static_cast<double>(b.totalDurationSpentOnProject().count()));
    }
    // Reached only by a value outside the enumeration, since every enumerator returns above.
    return 0;
}

// The text follows the language of l10n, unlike sectionTitle, which stays English. A value outside
// the enumeration gives an empty string.
QString localizedTitle(ProjectSortType type, const ProjectsTexts &l10n)
{
    switch (type) {
    case ProjectSortType::activeFirst:
        return l10n.sortActiveFirst();
    case ProjectSortType::defaultOrder:
        return l10n.sortDefaultOrder();
    case ProjectSortType::completedFirst:
        return l10n.sortCompletedFirst();
    case ProjectSortType::recentlyStarted:
        return l10n.sortRecentlyStarted();
    case ProjectSortType::recentlyOrdered:
        return l10n.sortRecentlyOrdered();
    case ProjectSortType::recentlyFinished:
        return l10n.sortRecentlyFinished();
    case ProjectSortType::nameAZ:
        return l10n.sortNameAZ();
    case ProjectSortType::nameZA:
        return l10n.sortNameZA();
    case ProjectSortType::highestRating:
        return l10n.sortHighestRating();
    case ProjectSortType::mostTimeSpent:
        return l10n.sortMostTimeSpent();
    }
    return {};
}

QString localizedSubtitle(ProjectSortType type, const ProjectsTexts &l10n)
{
    switch (type) {
    case ProjectSortType::activeFirst:
        return l10n.sortActiveFirstDesc();
    case ProjectSortType::defaultOrder:
        return l10n.sortDefaultOrderDesc();
    case ProjectSortType::completedFirst:
        return l10n.sortCompletedFirstDesc();
    case ProjectSortType::recentlyStarted:
        return l10n.sortRecentlyStartedDesc();
    case ProjectSortType::recentlyOrdered:
        return l10n.sortRecentlyOrderedDesc();
    case ProjectSortType::recentlyFinished:
        return l10n.sortRecentlyFinishedDesc();
    case ProjectSortType::nameAZ:
        return l10n.sortNameAZDesc();
    case ProjectSortType::nameZA:
        return l10n.sortNameZADesc();
    case ProjectSortType::highestRating:
        return l10n.sortHighestRatingDesc();
    case ProjectSortType::mostTimeSpent:
        return l10n.sortMostTimeSpentDesc();
    }
    return {};
}

// Types of one category are neighbours in values(), so a picker walking that list meets each
// category as one unbroken run: three by status, three by date, two by name, two others.
QString localizedCategory(ProjectSortType type, const ProjectsTexts &l10n)
{
    switch (type) {
    case ProjectSortType::activeFirst:
    case ProjectSortType::defaultOrder:
    case ProjectSortType::completedFirst:
        return l10n.sortCategoryByStatus();
    case ProjectSortType::recentlyStarted:
    case ProjectSortType::recentlyOrdered:
    case ProjectSortType::recentlyFinished:
        return l10n.sortCategoryByDate();
    case ProjectSortType::nameAZ:
    case ProjectSortType::nameZA:
        return l10n.sortCategoryByName();
    case ProjectSortType::highestRating:
    case ProjectSortType::mostTimeSpent:
        return l10n.sortCategoryByOther();
    }
    return {};
}

} // namespace mosalo::ProjectSortTypeExtension
