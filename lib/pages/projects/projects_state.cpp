/*
 * Writes the kit list's states and events as text, hashes them for lookup and picks the heading a
 * section shows. std::visit with one lambda per alternative does most of the work, so an
 * alternative added without its lambda breaks the build there. Texts print sections and filters by
 * content, while the hashes take their addresses, because equality compares them by identity. Any
 * change to what equality compares must be carried into the hash of the same type.
 */
#include "pages/projects/projects_state.h"

#include "models/record_support.h"
#include "pages/projects/projects_filter_selections.h"
#include "utils/overloaded.h"
#include "widgets/localized_texts.h"

#include <QHashFunctions>

#include <functional>

namespace mosalo {

namespace {

// A null pointer prints as "null" instead of being dereferenced, so a list holding one can still
// be logged.
QString sectionText(const SectionPtr &section)
{
    return section ? section->toString() : QStringLiteral("null");
}

QString filtersText(const AppliedFilters &filters)
{
    return filters ? filters->toString() : QStringLiteral("null");
}

QString sectionsText(const Sections &sections)
{
    return listTextForm(sections, sectionText);
}

QString projectsText(const QList<Project> &kits)
{
    return listTextForm(kits, [](const Project &kit) { return kit.toString(); });
}

// Each address is hashed with the result so far as seed, which makes the order of sections count.
// An empty list returns the seed unchanged.
size_t sectionsHash(const Sections &sections, size_t seed)
{
    for (const SectionPtr &section : sections)
        seed = ::qHash(section.get(), seed);
    return seed;
}

} // namespace

QString SectionWithProjects::sectionName(const AppLocalizations &l10n) const
{
    // A status takes precedence over a title when both are set.
    if (status)
        return LocalizedProjectStatus::localizedTitle(*status, l10n);
    return title.value_or(QString());
}

QString SectionWithProjects::toString() const
{
    return recordTextForm("SectionWithProjects",
        { { "status", nullOr(status, [](ProjectStatusTypes value) { return toTextForm(value); }) },
            { "title", nullableTextForm(title) },
            { "projects", projectsText(projects) } });
}

// Two states that differ only in isLoading are equal, and qHash(ProjectsState) relies on that.
bool ProjectsAvailable::operator==(const ProjectsAvailable &other) const
{
    // Pointer equality of the elements is what QList's own comparison of shared_ptrs does.
    return sectionsWithProjects == other.sectionsWithProjects
        && filtersApplied == other.filtersApplied;
}

QString textForm(const ProjectsState &state)
{
    return std::visit(
        overloaded {
            [](const ProjectsLoading &) { return QStringLiteral("ProjectsState.loading()"); },
            [](const ProjectsEmpty &) { return QStringLiteral("ProjectsState.empty()"); },
            [](const ProjectsAvailable &available) {
                return QStringLiteral("ProjectsState.projectsAvailable(sectionsWithProjects: ")
                    + sectionsText(available.sectionsWithProjects) + QStringLiteral(", isLoading: ")
                    + (available.isLoading ? QStringLiteral("true") : QStringLiteral("false"))
                    + QStringLiteral(", filtersApplied: ") + filtersText(available.filtersApplied)
                    + QLatin1Char(')');
            },
        },
        state);
}

// The alternative's index goes in first, since loading and empty hold nothing else that could tell
// them apart. The global ::qHash is spelled out because the overloads of this namespace hide it
// from plain lookup for integers and pointers.
size_t qHash(const ProjectsState &state, size_t seed)
{
    seed = ::qHash(state.index(), seed);
    if (const auto *available = std::get_if<ProjectsAvailable>(&state)) {
        seed = sectionsHash(available->sectionsWithProjects, seed);
        // A constant takes the place of isLoading: hashing the real flag could give two equal
        // states different hashes.
        seed = ::qHash(false, seed);
        seed = ::qHash(available->filtersApplied.get(), seed);
    }
    return seed;
}

QString textForm(const ProjectsEvent &event)
{
    return std::visit(
        overloaded {
            [](const WatchAllStarted &) {
                return QStringLiteral("ProjectsEvent.watchAllStarted()");
            },
            [](const ProjectsReceived &received) {
                return QStringLiteral("ProjectsEvent.projectsReceived(errorOrItems: ")
                    + projectsText(received.errorOrItems) + QLatin1Char(')');
            },
            [](const OnFiltersApplied &applied) {
                return QStringLiteral("ProjectsEvent.onFiltersApplied(filters: ")
                    + filtersText(applied.filters) + QLatin1Char(')');
            },
            [](const ProjectSectionsUpdated &updated) {
                return QStringLiteral("ProjectsEvent.projectSectionsUpdated(errorOrItems: ")
                    + sectionsText(updated.errorOrItems) + QStringLiteral(", filters: ")
                    + filtersText(updated.filters) + QLatin1Char(')');
            },
            [](const OnFilterTextChanged &changed) {
                // The text goes in as typed, without quotes, so an empty search reads "filterText:
                // )".
                return QStringLiteral("ProjectsEvent.onFilterTextChanged(filterText: ")
                    + changed.filterText + QLatin1Char(')');
            },
        },
        event);
}

size_t qHash(const ProjectsEvent &event, size_t seed)
{
    seed = ::qHash(event.index(), seed);
    return std::visit(
        overloaded {
            [&](const WatchAllStarted &) { return seed; },
            [&](const ProjectsReceived &received) {
                // Kits are hashed by value and in order, as this event's equality compares its
                // list by value.
                for (const Project &kit : received.errorOrItems)
                    seed = qHash(kit, seed);
                return seed;
            },
            [&](const OnFiltersApplied &applied) { return ::qHash(applied.filters.get(), seed); },
            [&](const ProjectSectionsUpdated &updated) {
                // The inner call runs first, so the sections are folded into the seed before the
                // filter's address.
                return ::qHash(updated.filters.get(), sectionsHash(updated.errorOrItems, seed));
            },
            [&](const OnFilterTextChanged &changed) { return ::qHash(changed.filterText, seed); },
        },
        event);
}

} // namespace mosalo
