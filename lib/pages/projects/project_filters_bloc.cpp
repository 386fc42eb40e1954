/*
 * Keeps the filters chosen for a list of kits and edits them one group at a time. The constructor
 * prepares the price presets, starts from a copy of the given selections or from the defaults, and
 * then counts the kits that pass each countable preset. Presets are shared objects: choosing one
 * puts the same object into a selection group that the catalogue in allOptions_ still holds. An
 * edit runs from an update method, often through genericUpdateOption, to publish(), which queues a
 * signal carrying selections_.
 */
#include "pages/projects/project_filters_bloc.h"

#include <QMetaObject>
#include <QSet>
#include <QStringView>

#include <algorithm>
#include <utility>

namespace mosalo {

namespace {

// Sorted by UTF-16 code unit, so upper case comes before lower case and no locale rule applies.
QStringList sortedByCodeUnit(const QSet<QString> &names)
{
    QStringList sorted(names.cbegin(), names.cend());
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
        const QStringView left(a);
        const QStringView right(b);
        // Where one name begins another, the shorter comes first: "Art" sorts before "Arts".
        return std::lexicographical_compare(
            left.utf16(), left.utf16() + left.size(), right.utf16(), right.utf16() + right.size());
    });
    return sorted;
}

// Matches by id rather than by pointer, so an entry that is a different object with the same id,
// such as one from a copied selection, is removed too. The id must outlive the call: callers hold
// their own pointer to the option it belongs to.
void removeId(FilterOptionList &group, const QString &optionId)
{
    group.removeIf([&optionId](const FilterOption &entry) { return entry->optionId == optionId; });
}

// Tells whether a range option restricts nothing. One bound is enough to restrict: no minimum with
// a maximum of 40 gives false. A bound of 0 counts as set, because only its presence is tested.
bool hasNoBound(const BaseFilterOption &option)
{
    switch (option.kind()) {
    case BaseFilterOption::Kind::size:
    case BaseFilterOption::Kind::price:
    case BaseFilterOption::Kind::numberOfDrills: {
        const auto &range = static_cast<const FilterRangeOption<double> &>(option);
        return !range.min && !range.max;
    }
    case BaseFilterOption::Kind::dates: {
        const auto &range = static_cast<const DatesFilterOption &>(option);
        return !range.min && !range.max;
    }
    // Kinds without a range never count as unbounded, so an "any" option passes this test and is
    // handled by genericUpdateOption.
    default:
        return false;
    }
}

// The first editable option of `kind` in the group.
template <class Option>
std::shared_ptr<Option> editableIn(const FilterOptionList &group, BaseFilterOption::Kind kind)
{
    // The kind is tested before the cast, because `editable` may be read only once the entry is
    // known to be an Option. The result is the group's own object, so writing to it changes the
    // group's entry. Null when nothing matches.
    for (const auto &option : group) {
        if (option->kind() == kind && static_cast<const Option &>(*option).editable)
            return std::static_pointer_cast<Option>(option);
    }
    return nullptr;
}

} // namespace

ProjectFiltersBloc::ProjectFiltersBloc(QList<Project> kits,
    std::shared_ptr<const ProjectsFilterSelections> applied,
    QString currencySymbol,
    QObject *parent)
    : QObject(parent)
    , currencySymbol_(std::move(currencySymbol))
{
    // The price presets are built now, with the symbol of this moment.
    (void)allOptions_.priceOptions(currencySymbol_);
    if (applied) {
        // Later edits work on this copy instead of the object the caller handed in.
        selections_ = applied->copy();
        for (const auto &chosen : std::as_const(selections_->dateFilterOptions)) {
            if (chosen->kind() != BaseFilterOption::Kind::dates)
                continue;
            const auto &chosenDate = static_cast<const DatesFilterOption &>(*chosen);
            // The presets take over the bounds of the chosen date filter of the same type, so the
            // catalogue agrees with the selection. This comes before countPresets, whose counts
            // would otherwise use the presets' earlier bounds.
            for (const auto &preset : std::as_const(allOptions_.dateOptions)) {
                auto &date = static_cast<DatesFilterOption &>(*preset);
                if (date.dateFilterType == chosenDate.dateFilterType) {
                    date.min = chosenDate.min;
                    date.max = chosenDate.max;
                }
            }
        }
    } else {
        selections_ = std::make_shared<ProjectsFilterSelections>();
        // This also queues a publication. It is delivered from the event loop, so a receiver
        // connected right after construction still gets it. Starting from applied selections
        // queues none.
        resetAllFilters();
    }
    countPresets(kits);
}

// Adds to the counters already in the presets, so a second run over the same kits would count them
// twice. The sets reduce repeated names to one: three kits from the same shop give one entry in
// allObtainSources.
void ProjectFiltersBloc::countPresets(const QList<Project> &kits)
{
    const FilterOptionList countable = allOptions_.optionsForNumResultsCalc(currencySymbol_);
    QSet<QString> shops;
    QSet<QString> artists;
    for (const auto &kit : kits) {
        if (kit->obtainedFrom)
            shops.insert(*kit->obtainedFrom);
        if (kit->artistName)
            artists.insert(*kit->artistName);
        for (const auto &option : countable) {
            if (option->isPass(kit))
                ++option->numberOfResults;
        }
    }
    allOptions_.allObtainSources = sortedByCodeUnit(shops);
    allOptions_.allArtistNames = sortedByCodeUnit(artists);
}

const FilterOptionList &ProjectFiltersBloc::priceOptions() const
{
    return allOptions_.priceOptions(currencySymbol_);
}

// The lambda reads selections_ when it runs, not when it is queued. Two edits made before control
// returns to the event loop therefore give two signals, both showing the state after the second
// edit.
void ProjectFiltersBloc::publish()
{
    // Queued on this object, so the call is dropped with the bloc.
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT selectionsPublished(selections_); }, Qt::QueuedConnection);
}

// Keeps the group either at its "any" option alone or at specific options without it. Starting
// from {any}, selecting A gives {A}, selecting B gives {A, B}, deselecting A gives {B}, and
// deselecting B gives {any} again. The options are taken by value because the caller's reference
// may point into the group being edited, whose entry could vanish midway.
void ProjectFiltersBloc::genericUpdateOption(
    FilterOption option, bool select, FilterOptionList &group, FilterOption anyOption)
{
    // "Any" replaces the whole group whatever `select` says, so deselecting it cannot leave the
    // group empty.
    if (option->kind() == BaseFilterOption::Kind::any) {
        group = { option };
    } else if (select) {
        // Removing first keeps a repeated selection from making a duplicate; the option moves to
        // the end of the group instead.
        removeId(group, option->optionId);
        group.append(option);
        removeId(group, anyOption->optionId);
    } else {
        removeId(group, option->optionId);
        if (group.isEmpty())
            group.append(anyOption);
    }
    publish();
}

void ProjectFiltersBloc::updateProjectStatuses(const FilterOption &option, bool select)
{
    genericUpdateOption(
        option, select, selections_->projectStatusTypes, allOptions_.statusOptions.first());
}

void ProjectFiltersBloc::updateDrillTypeOption(const FilterOption &option, bool select)
{
    genericUpdateOption(
        option, select, selections_->drillTypeOptions, allOptions_.drillTypeOptions.first());
}

void ProjectFiltersBloc::updateFullPartialOption(const FilterOption &option, bool select)
{
    genericUpdateOption(
        option, select, selections_->fullPartialOptions, allOptions_.fullPartialOptions.first());
}

void ProjectFiltersBloc::updateRatingOption(const FilterOption &option, bool select)
{
    genericUpdateOption(
        option, select, selections_->ratingOptions, allOptions_.ratingOptions.first());
}

void ProjectFiltersBloc::updateNumberOfDrillsOption(const FilterOption &option, bool select)
{
    // Selecting a range with neither bound is treated as deselecting it, so the group falls back
    // to "any" if nothing else is chosen.
    genericUpdateOption(option,
        select && !hasNoBound(*option),
        selections_->numberOfDrillsOptions,
        allOptions_.numberOfDrillsOptions.first());
}

void ProjectFiltersBloc::updatePriceOption(const FilterOption &option, bool select)
{
    genericUpdateOption(option,
        select && !hasNoBound(*option),
        selections_->priceOptions,
        allOptions_.priceOptionAny(currencySymbol_));
}

void ProjectFiltersBloc::updateSizeOption(const FilterOption &option, bool select)
{
    // Both units' any options read "any_size"; the cm one stands for either.
    genericUpdateOption(option,
        select && !hasNoBound(*option),
        selections_->sizeOptions,
        allOptions_.sizeOptionsCm.first());
}

void ProjectFiltersBloc::updateDateOption(const FilterOption &option, bool select)
{
    FilterOption kept = option; // `option` may be an entry of the list edited below
    removeId(selections_->dateFilterOptions, kept->optionId);
    // Dates have no "any" entry: with nothing chosen the list stays empty. Several date filters
    // can be held together, one per id.
    if (select && !hasNoBound(*kept))
        selections_->dateFilterOptions.append(kept);
    publish();
}

void ProjectFiltersBloc::updateArtistNameOption(const FilterOption &option, bool select)
{
    // Holds the option alive, since clearing the list may drop the entry that `option` refers to.
    FilterOption kept = option;
    const bool named = kept->kind() == BaseFilterOption::Kind::artistName
        && !static_cast<const ArtistNameOption &>(*kept).artistNames.isEmpty();
    // At most one artist option is held, and it carries all the chosen names. A new choice
    // replaces the old one, and an option without names only clears the filter.
    selections_->artistNameOptions.clear();
    if (select && named)
        selections_->artistNameOptions.append(kept);
    publish();
}

void ProjectFiltersBloc::updateObtainedFromOption(const FilterOption &option, bool select)
{
    FilterOption kept = option;
    const bool named = kept->kind() == BaseFilterOption::Kind::obtainedFrom
        && !static_cast<const ObtainedFromOption &>(*kept).obtainSources.isEmpty();
    // As with artists, one option carries all the chosen shops, so the previous one goes before
    // the new one is added.
    selections_->obtainedFromOptions.clear();
    if (select && named)
        selections_->obtainedFromOptions.append(kept);
    publish();
}

void ProjectFiltersBloc::updateTags(const QStringList &tagIds)
{
    selections_->showKitsWithTags(tagIds);
    publish();
}

void ProjectFiltersBloc::updateUntaggedOnly(bool on)
{
    selections_->showUntaggedKits(on);
    publish();
}

// Writes the bounds into the catalogue's editable entry and selects that same object. With both
// bounds absent it is deselected; a minimum of 0 alone still selects it, because `min || max`
// tests presence and not value.
void ProjectFiltersBloc::updateCustomNumberOfDrillsOptionValues(
    std::optional<double> min, std::optional<double> max)
{
    const auto custom = editableIn<NumberOfDrillsFilterOption>(
        allOptions_.numberOfDrillsOptions, BaseFilterOption::Kind::numberOfDrills);
    custom->min = min;
    custom->max = max;
    genericUpdateOption(custom,
        min || max,
        selections_->numberOfDrillsOptions,
        allOptions_.numberOfDrillsOptions.first());
}

void ProjectFiltersBloc::updateCustomSizeOptionValues(
    std::optional<double> min, std::optional<double> max)
{
    // Each unit has its own editable entry, so the bounds are taken as numbers in the unit
    // currently selected.
    const auto &presets = selections_->sizeMeasureUnit == SizeMeasureUnit::cm
        ? allOptions_.sizeOptionsCm
        : allOptions_.sizeOptionsInch;
    const auto custom = editableIn<SizeFilterOption>(presets, BaseFilterOption::Kind::size);
    custom->min = min;
    custom->max = max;
    genericUpdateOption(
        custom, min || max, selections_->sizeOptions, allOptions_.sizeOptionsCm.first());
}

void ProjectFiltersBloc::updateCustomPriceOptionValues(
    std::optional<double> min, std::optional<double> max)
{
    const auto custom
        = editableIn<PriceFilterOption>(priceOptions(), BaseFilterOption::Kind::price);
    custom->min = min;
    custom->max = max;
    genericUpdateOption(
        custom, min || max, selections_->priceOptions, allOptions_.priceOptionAny(currencySymbol_));
}

// The size choice is dropped even when `unit` is the one already in use, as the two are not
// compared.
void ProjectFiltersBloc::changeSizeMeasurement(SizeMeasureUnit unit)
{
    // Bounds are not converted: a chosen size preset or custom range is dropped.
    selections_->sizeMeasureUnit = unit;
    selections_->sizeOptions = { allOptions_.sizeOptionsCm.first() };
    publish();
}

// Dispatches on the option's kind to the matching update method, which does the publishing. For
// tags, artists and shops the option only names the group, and the whole filter is cleared.
void ProjectFiltersBloc::unsetOption(const FilterOption &option)
{
    switch (option->kind()) {
    case BaseFilterOption::Kind::untagged:
        updateUntaggedOnly(false);
        return;
    case BaseFilterOption::Kind::tags:
        updateTags({});
        return;
    case BaseFilterOption::Kind::artistName:
        updateArtistNameOption(option, false);
        return;
    case BaseFilterOption::Kind::obtainedFrom:
        updateObtainedFromOption(option, false);
        return;
    case BaseFilterOption::Kind::rating:
        updateRatingOption(option, false);
        return;
    case BaseFilterOption::Kind::fullPartial:
        updateFullPartialOption(option, false);
        return;
    case BaseFilterOption::Kind::drillType:
        updateDrillTypeOption(option, false);
        return;
    case BaseFilterOption::Kind::projectStatus:
        updateProjectStatuses(option, false);
        return;
    case BaseFilterOption::Kind::numberOfDrills:
        updateNumberOfDrillsOption(option, false);
        return;
    case BaseFilterOption::Kind::price:
        updatePriceOption(option, false);
        return;
    case BaseFilterOption::Kind::size:
        updateSizeOption(option, false);
        return;
    case BaseFilterOption::Kind::dates:
        updateDateOption(option, false);
        return;
    case BaseFilterOption::Kind::any:
        // "Any" already means no restriction, so nothing changes and nothing is published.
        return;
    }
}

// Puts groups that have an "any" option back to it and empties the others. The measurement unit
// stays as it was, and so do the bounds last written into the catalogue's editable ranges.
void ProjectFiltersBloc::resetAllFilters()
{
    selections_->projectStatusTypes = { allOptions_.statusOptions.first() };
    selections_->sizeOptions = { allOptions_.sizeOptionsCm.first() };
    selections_->priceOptions = { allOptions_.priceOptionAny(currencySymbol_) };
    selections_->numberOfDrillsOptions = { allOptions_.numberOfDrillsOptions.first() };
    selections_->drillTypeOptions = { allOptions_.drillTypeOptions.first() };
    selections_->fullPartialOptions = { allOptions_.fullPartialOptions.first() };
    selections_->ratingOptions = { allOptions_.ratingOptions.first() };
    selections_->obtainedFromOptions.clear();
    selections_->artistNameOptions.clear();
    selections_->dateFilterOptions.clear();
    selections_->tagOptions.clear();
    publish();
}

// Searches the selection, not the catalogue, so the result is null while the custom range is not
// chosen, even if its catalogue entry still holds bounds.
std::shared_ptr<NumberOfDrillsFilterOption>
ProjectFiltersBloc::customNumberOfDrillsOptionIfPresent() const
{
    return editableIn<NumberOfDrillsFilterOption>(
        selections_->numberOfDrillsOptions, BaseFilterOption::Kind::numberOfDrills);
}

std::shared_ptr<SizeFilterOption> ProjectFiltersBloc::customSizeOptionIfPresent() const
{
    return editableIn<SizeFilterOption>(selections_->sizeOptions, BaseFilterOption::Kind::size);
}

std::shared_ptr<PriceFilterOption> ProjectFiltersBloc::customPriceOptionIfPresent() const
{
    return editableIn<PriceFilterOption>(selections_->priceOptions, BaseFilterOption::Kind::price);
}

} // namespace mosalo
