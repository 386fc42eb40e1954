#pragma once

#include "models/project_enums.h"
#include "pages/projects/filter_options.h"
#include "utils/json_fwd.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace mosalo {

class Project;

// The filter applied to the kit list, or being edited on the filters page. Within a group any
// option lets a kit through and every group that holds options must let it through; every date
// filter must hold. A group holding only its OptionAny filters nothing. Lives in memory only:
// the map form serves copy().
class ProjectsFilterSelections final {
public:
    // The unit in which the filters page offers its size options; no effect on matching.
    SizeMeasureUnit sizeMeasureUnit = SizeMeasureUnit::cm;
    FilterOptionList projectStatusTypes;
    // At most one per date kind.
    FilterOptionList dateFilterOptions;
    FilterOptionList sizeOptions;
    FilterOptionList priceOptions;
    FilterOptionList numberOfDrillsOptions;
    FilterOptionList drillTypeOptions;
    FilterOptionList fullPartialOptions;
    FilterOptionList ratingOptions;
    // At most one ObtainedFromOption, ArtistNameOption.
    FilterOptionList obtainedFromOptions;
    FilterOptionList artistNameOptions;
    // One TagsFilterOption or one UntaggedOption, never both.
    FilterOptionList tagOptions;

    // Whether the kit passes every applied filter. `knownTagIds` are the account's existing
    // tags: the tag group sees only the kit's ids among them, the other groups the kit itself.
    // Allocates nothing.
    [[nodiscard]] bool isPass(const Project &kit, const QSet<QString> &knownTagIds) const;
    // Each date filter counts, the tag group counts once when not empty, and each other group
    // once when it holds an option other than its OptionAny. 0 means no filter at all.
    [[nodiscard]] int numberOfAppliedFilters() const;

    // {"sizeMeasureUnit": stored name, then each group, in field order, as a list of option
    // maps}.
    [[nodiscard]] Json toJson() const;
    // Reads toJson's form: "sizeMeasureUnit" is required, a missing or null group stays empty.
    // A key of the wrong type throws std::invalid_argument naming the key.
    [[nodiscard]] static std::shared_ptr<ProjectsFilterSelections> fromJson(const Json &json);
    // fromJson(toJson()): new lists of new option objects. Counts survive only for status,
    // drill type, coverage and rating options.
    [[nodiscard]] std::shared_ptr<ProjectsFilterSelections> copy() const;

    // The tag group becomes one TagsFilterOption with these ids, or empty for none.
    void showKitsWithTags(const QStringList &tagIds);
    // The ids of every TagsFilterOption of the tag group, in order.
    [[nodiscard]] QStringList tagIds() const;
    [[nodiscard]] bool isUntaggedOnly() const;
    // On: the tag group becomes one UntaggedOption; off: it is emptied.
    void showUntaggedKits(bool on);

    // Every option except OptionAny, in the order statuses, dates, sizes, prices, numbers of
    // drills, drill types, coverage, ratings, shops, artists, tags.
    [[nodiscard]] FilterOptionList activeOptions() const;
    // The non-empty chip titles of activeOptions(), in that order.
    [[nodiscard]] QStringList activeFilterTexts(const FilterTextContext &context) const;

    // For the text forms of the list states: "ProjectsFilterSelections(" + the map form as
    // compact JSON + ")".
    [[nodiscard]] QString toString() const;
};

} // namespace mosalo
