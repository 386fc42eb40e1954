#pragma once

#include "models/project.h"
#include "pages/projects/filter_options.h"
#include "pages/projects/projects_filter_all_options.h"
#include "pages/projects/projects_filter_selections.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace mosalo {

// The editing state of the filters page: the presets with their counts, and one selection that
// every operation edits in place and then publishes. The counts say how many of the kits each
// preset matches by itself and are fixed at construction. It never touches the selection it
// was opened with: it edits a copy.
class ProjectFiltersBloc final : public QObject {
    Q_OBJECT
public:
    // `kits` are the account's kits without the wishlist; `applied` is the filter of the kit
    // list, or null. Without one the selection starts reset (and that is published).
    ProjectFiltersBloc(QList<Project> kits,
        std::shared_ptr<const ProjectsFilterSelections> applied,
        QString currencySymbol,
        QObject *parent = nullptr);

    [[nodiscard]] const ProjectsFilterAllOptions &allOptions() const { return allOptions_; }
    // The one selection edited, the same object for the bloc's whole life.
    [[nodiscard]] const std::shared_ptr<ProjectsFilterSelections> &selections() const
    {
        return selections_;
    }
    // The price presets, titled with the currency symbol the bloc was made with.
    [[nodiscard]] const FilterOptionList &priceOptions() const;
    [[nodiscard]] const QStringList &allObtainSources() const
    {
        return allOptions_.allObtainSources;
    }
    [[nodiscard]] const QStringList &allArtistNames() const { return allOptions_.allArtistNames; }

    // Select or deselect one option of a choice group. An OptionAny makes the group just that
    // option; a range option with neither bound is always deselected.
    void updateProjectStatuses(const FilterOption &option, bool select);
    void updateDrillTypeOption(const FilterOption &option, bool select);
    void updateFullPartialOption(const FilterOption &option, bool select);
    void updateRatingOption(const FilterOption &option, bool select);
    void updateNumberOfDrillsOption(const FilterOption &option, bool select);
    void updatePriceOption(const FilterOption &option, bool select);
    void updateSizeOption(const FilterOption &option, bool select);
    // Puts a date option with a bound in place of the one of its id, or removes that one.
    void updateDateOption(const FilterOption &option, bool select);
    // The group becomes exactly this option when selected with at least one name; else empty.
    void updateArtistNameOption(const FilterOption &option, bool select);
    void updateObtainedFromOption(const FilterOption &option, bool select);
    void updateTags(const QStringList &tagIds);
    void updateUntaggedOnly(bool on);
    // Set the typed bounds of a group's custom range preset; it is selected while it has a
    // bound and deselected (the group falling back to its OptionAny) when it has none.
    void updateCustomNumberOfDrillsOptionValues(
        std::optional<double> min, std::optional<double> max);
    void updateCustomSizeOptionValues(std::optional<double> min, std::optional<double> max);
    void updateCustomPriceOptionValues(std::optional<double> min, std::optional<double> max);
    // Switches the unit the size presets are offered in; the size group goes back to any.
    void changeSizeMeasurement(SizeMeasureUnit unit);
    // Removes one active option (an OptionAny: nothing happens, nothing is published).
    void unsetOption(const FilterOption &option);
    // Every choice group becomes its OptionAny alone; dates, names and tags are emptied. The
    // bounds held by the date and custom presets stay.
    void resetAllFilters();

    // The editable option of that class in the selection, or null.
    [[nodiscard]] std::shared_ptr<NumberOfDrillsFilterOption>
    customNumberOfDrillsOptionIfPresent() const;
    [[nodiscard]] std::shared_ptr<SizeFilterOption> customSizeOptionIfPresent() const;
    [[nodiscard]] std::shared_ptr<PriceFilterOption> customPriceOptionIfPresent() const;

    // Edits `group` in place: an OptionAny makes it just that option; selecting replaces the
    // entries of the option's id by the option and drops `anyOption`; deselecting removes the
    // option's id and puts `anyOption` back when nothing is left. Then publishes.
    void genericUpdateOption(
        FilterOption option, bool select, FilterOptionList &group, FilterOption anyOption);

Q_SIGNALS:
    // The edited selection (always the same object), delivered in a later turn of the event
    // loop, once per operation; a listener connected right after construction still receives
    // the reset's publication. Nothing arrives after the bloc is gone.
    void selectionsPublished(std::shared_ptr<mosalo::ProjectsFilterSelections> selections);

private:
    void publish();
    void countPresets(const QList<Project> &kits);

    ProjectsFilterAllOptions allOptions_;
    QString currencySymbol_;
    std::shared_ptr<ProjectsFilterSelections> selections_;
};

} // namespace mosalo
