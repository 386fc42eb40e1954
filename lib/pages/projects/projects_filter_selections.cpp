/*
 * Keeps the chosen filter options by group and tests kits against them. Options within a choice
 * group or the tag group are alternatives, while the groups themselves and the single date options
 * must all be satisfied; an empty group demands nothing. A copy is made by writing the selections
 * to a JSON map and reading them back, so a copy holds what both directions handle. The groups are
 * listed in choiceGroups, kGroupKeys and activeOrder, and a new group has to be entered in those
 * that concern it.
 */
#include "pages/projects/projects_filter_selections.h"

#include "models/project.h"
#include "utils/json.h"

#include <array>
#include <stdexcept>
#include <string>

namespace mosalo {

namespace {

// The nine choice groups a kit must pass one option of, in the order they are tested.
std::array<const FilterOptionList *, 9> choiceGroups(const ProjectsFilterSelections &selections)
{
    // Dates and tags are missing on purpose, as isPass and numberOfAppliedFilters treat them by
    // rules of their own. The pointers lead into the selections passed in and must not outlive
    // them.
    return {
        &selections.projectStatusTypes,
        &selections.sizeOptions,
        &selections.priceOptions,
        &selections.numberOfDrillsOptions,
        &selections.drillTypeOptions,
        &selections.fullPartialOptions,
        &selections.ratingOptions,
        &selections.obtainedFromOptions,
        &selections.artistNameOptions,
    };
}

// The map keys of the groups; a copy reads back what toJson wrote under them.
struct GroupKey {
    const char *key;
    // A pointer to member lets one table serve both directions: toJson reads the group through it
    // and fromJson fills the group through it.
    FilterOptionList ProjectsFilterSelections::*group;
};

// A group without an entry here would be lost without an error in copy(). A renamed key has a
// similar effect on maps written earlier: fromJson takes the missing key as an empty group.
constexpr std::array<GroupKey, 11> kGroupKeys { {
    { "projectStatusTypes", &ProjectsFilterSelections::projectStatusTypes },
    { "dateFilterOptions", &ProjectsFilterSelections::dateFilterOptions },
    { "sizeOptions", &ProjectsFilterSelections::sizeOptions },
    { "priceOptions", &ProjectsFilterSelections::priceOptions },
    { "numberOfDrillsOptions", &ProjectsFilterSelections::numberOfDrillsOptions },
    { "drillTypeOptions", &ProjectsFilterSelections::drillTypeOptions },
    { "fullPartialOptions", &ProjectsFilterSelections::fullPartialOptions },
    { "ratingOptions", &ProjectsFilterSelections::ratingOptions },
    { "obtainedFromOptions", &ProjectsFilterSelections::obtainedFromOptions },
    { "artistNameOptions", &ProjectsFilterSelections::artistNameOptions },
    { "tagOptions", &ProjectsFilterSelections::tagOptions },
} };

// The groups in the order of activeOptions.
std::array<const FilterOptionList *, 11> activeOrder(const ProjectsFilterSelections &selections)
{
    // This order also fixes the order of the texts from activeFilterTexts.
    return {
        &selections.projectStatusTypes,
        &selections.dateFilterOptions,
        &selections.sizeOptions,
        &selections.priceOptions,
        &selections.numberOfDrillsOptions,
        &selections.drillTypeOptions,
        &selections.fullPartialOptions,
        &selections.ratingOptions,
        &selections.obtainedFromOptions,
        &selections.artistNameOptions,
        &selections.tagOptions,
    };
}

// Gives false for an empty group, so the caller has to check for emptiness first; otherwise a
// group without a choice would reject every kit.
bool passesOne(const FilterOptionList &group, const Project &kit)
{
    for (const auto &option : group) {
        if (option->isPass(kit))
            return true;
    }
    return false;
}

// The kit's tag ids reduced to the known ones, tested without building the reduced list.
bool passesTagGroup(
    const FilterOptionList &group, const Project &kit, const QSet<QString> &knownTagIds)
{
    // With the kit's tags a and b and only b known, the kit is tested as if it carried b alone.
    const QStringList &kitTagIds = kit->tags;
    for (const auto &option : group) {
        bool passes = false;
        // The kind decides which cast is valid, since static_cast does not check the type.
        switch (option->kind()) {
        case BaseFilterOption::Kind::tags:
            passes = static_cast<const TagsFilterOption &>(*option).passesKnownTagIds(
                kitTagIds, knownTagIds);
            break;
        case BaseFilterOption::Kind::untagged:
            passes = static_cast<const UntaggedOption &>(*option).passesKnownTagIds(
                kitTagIds, knownTagIds);
            break;
        default:
            // No other option looks at tags, so the kit itself stands for the reduced one.
            passes = option->isPass(kit);
            break;
        }
        if (passes)
            return true;
    }
    return false;
}

// A group that holds nothing but its OptionAny is not empty, yet it does not count as an applied
// filter.
bool holdsMoreThanAny(const FilterOptionList &group)
{
    for (const auto &option : group) {
        if (option->kind() != BaseFilterOption::Kind::any)
            return true;
    }
    return false;
}

// It never returns, which lets callers use the value right after the check without an else branch.
[[noreturn]] void failKey(const char *key, const char *expected, const Json &value)
{
    throw std::invalid_argument(std::string("Filter selections key \"") + key + "\": expected "
        + expected + ", got " + jsonExcerpt(value));
}

} // namespace

bool ProjectsFilterSelections::isPass(const Project &kit, const QSet<QString> &knownTagIds) const
{
    // Tags, dates and choices are joined by "and", so their order does not affect the answer, only
    // how early a kit is rejected. With nothing selected, each kit passes.
    if (!tagOptions.isEmpty() && !passesTagGroup(tagOptions, kit, knownTagIds))
        return false;
    // Unlike the other groups, one passing option is not enough: with the ordered and the received
    // date both selected, a kit must pass both.
    for (const auto &option : dateFilterOptions) {
        if (!option->isPass(kit))
            return false;
    }
    for (const FilterOptionList *group : choiceGroups(*this)) {
        if (!group->isEmpty() && !passesOne(*group, kit))
            return false;
    }
    return true;
}

int ProjectsFilterSelections::numberOfAppliedFilters() const
{
    // Date options count one by one, the tag group counts once, and a choice group counts once
    // however many options it holds. Two dates, a tag option with three tags and two sizes give 2
    // + 1 + 1 = 4; a status group with only its OptionAny adds nothing.
    int count = static_cast<int>(dateFilterOptions.size());
    if (!tagOptions.isEmpty())
        ++count;
    for (const FilterOptionList *group : choiceGroups(*this)) {
        if (holdsMoreThanAny(*group))
            ++count;
    }
    return count;
}

Json ProjectsFilterSelections::toJson() const
{
    Json json = Json::object();
    json["sizeMeasureUnit"] = toStoredName(sizeMeasureUnit).toStdString();
    // Empty groups are written too, as empty arrays, and the order of the options within a group
    // is kept.
    for (const auto &[key, group] : kGroupKeys) {
        Json list = Json::array();
        for (const auto &option : this->*group)
            list.push_back(option->toJson());
        json[key] = std::move(list);
    }
    return json;
}

std::shared_ptr<ProjectsFilterSelections> ProjectsFilterSelections::fromJson(const Json &json)
{
    if (!json.is_object())
        failKey("(selections)", "a map", json);
    auto selections = std::make_shared<ProjectsFilterSelections>();
    const auto unit = json.find("sizeMeasureUnit");
    // The unit is required, while the groups may be missing. The end test has to come first, as
    // the end iterator must not be dereferenced; a missing unit is reported as null.
    if (unit == json.end() || !unit->is_string())
        failKey("sizeMeasureUnit", "a unit name", unit == json.end() ? Json() : *unit);
    selections->sizeMeasureUnit = SizeMeasureBuilder::fromString(
        QString::fromStdString(unit->get_ref<const std::string &>()));
    for (const auto &[key, group] : kGroupKeys) {
        const auto found = json.find(key);
        // A missing or null group stays empty; any other value that is not an array is an error
        // rather than being skipped.
        if (found == json.end() || found->is_null())
            continue;
        if (!found->is_array())
            failKey(key, "a list of option maps or null", *found);
        FilterOptionList &options = (*selections).*group;
        options.reserve(static_cast<qsizetype>(found->size()));
        for (const auto &element : *found)
            options.append(BaseFilterOption::fromJson(element));
    }
    return selections;
}

std::shared_ptr<ProjectsFilterSelections> ProjectsFilterSelections::copy() const
{
    // The options are rebuilt from the map instead of sharing the pointers, so that changing an
    // option of the copy, such as the bounds of a custom range, does not reach into the original.
    return fromJson(toJson());
}

void ProjectsFilterSelections::showKitsWithTags(const QStringList &tagIds)
{
    // Replaces the former tag choice, an untagged option included. All the ids go into a single
    // option, and an empty list just removes the tag filter.
    tagOptions.clear();
    if (!tagIds.isEmpty())
        tagOptions.append(std::make_shared<TagsFilterOption>(tagIds));
}

QStringList ProjectsFilterSelections::tagIds() const
{
    // Ids are joined in the order of the options, and repeated ones are kept. An untagged option
    // contributes none.
    QStringList ids;
    for (const auto &option : tagOptions) {
        if (option->kind() == BaseFilterOption::Kind::tags)
            ids += static_cast<const TagsFilterOption &>(*option).tagIds;
    }
    return ids;
}

bool ProjectsFilterSelections::isUntaggedOnly() const
{
    // One untagged option anywhere in the group is enough. showUntaggedKits and showKitsWithTags
    // both clear the group first, so choices made through them do not mix.
    for (const auto &option : tagOptions) {
        if (option->kind() == BaseFilterOption::Kind::untagged)
            return true;
    }
    return false;
}

void ProjectsFilterSelections::showUntaggedKits(bool on)
{
    // The group is cleared for false as well, so switching this off also drops tags chosen by id.
    tagOptions.clear();
    if (on)
        tagOptions.append(std::make_shared<UntaggedOption>());
}

FilterOptionList ProjectsFilterSelections::activeOptions() const
{
    // The result shares the option objects with the groups, so a change made through it changes
    // these selections.
    FilterOptionList active;
    for (const FilterOptionList *group : activeOrder(*this)) {
        for (const auto &option : *group) {
            if (option->kind() != BaseFilterOption::Kind::any)
                active.append(option);
        }
    }
    return active;
}

QStringList ProjectsFilterSelections::activeFilterTexts(const FilterTextContext &context) const
{
    QStringList texts;
    for (const auto &option : activeOptions()) {
        const auto text = option->localizedTitleForChip(context);
        // Options without a chip title are left out, so the texts can be fewer than activeOptions
        // and an index in one list need not match the other.
        if (text && !text->isEmpty())
            texts.append(*text);
    }
    return texts;
}

QString ProjectsFilterSelections::toString() const
{
    // The -1 keeps the output on one line, and false leaves non-ASCII characters unescaped. The
    // replace handler puts U+FFFD in place of invalid UTF-8, where the default handler would
    // throw.
    const std::string map = toJson().dump(-1, ' ', false, Json::error_handler_t::replace);
    return QStringLiteral("ProjectsFilterSelections(") + QString::fromStdString(map)
        + QLatin1Char(')');
}

} // namespace mosalo
