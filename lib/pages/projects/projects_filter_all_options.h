#pragma once

#include "pages/projects/filter_options.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace mosalo {

// The preset options the filters page offers in each group, the group's OptionAny first and its
// custom range (editable, no bounds, no title) last, plus the shop and artist names of the
// collection. Built once per filters page; the presets' counts and the bounds of the custom and
// date presets are changed in place, never the lists.
class ProjectsFilterAllOptions final {
public:
    ProjectsFilterAllOptions();

    // "any_status", then every status but the wishlist.
    FilterOptionList statusOptions;
    // "date_ordered", "date_received", "date_started", "date_finished": no bounds, no OptionAny.
    FilterOptionList dateOptions;
    FilterOptionList sizeOptionsCm;
    FilterOptionList sizeOptionsInch;
    FilterOptionList numberOfDrillsOptions;
    // "any_drill_type", Round, Square.
    FilterOptionList drillTypeOptions;
    // "any_full_partial", Full, Partial.
    FilterOptionList fullPartialOptions;
    // "any_rating", "without_rating" (0), "rating_1" … "rating_5".
    FilterOptionList ratingOptions;
    // The distinct names of the kits, sorted by UTF-16 code unit (filled by ProjectFiltersBloc).
    QStringList allObtainSources;
    QStringList allArtistNames;

    // The price presets, titled with the default currency's symbol. Built on the first call with
    // the symbol given then; every later call returns the same option objects (and ignores its
    // symbol), so their counts stay with them.
    [[nodiscard]] const FilterOptionList &priceOptions(const QString &currencySymbol) const;
    // The first price preset, "any_price".
    [[nodiscard]] FilterOption priceOptionAny(const QString &currencySymbol) const;
    // A new list of the presets that receive a count: every preset of the status, size (both
    // units), price, number-of-drills, drill-type, coverage and rating groups except the
    // OptionAny entries and the custom ranges.
    [[nodiscard]] FilterOptionList optionsForNumResultsCalc(const QString &currencySymbol) const;

private:
    mutable std::optional<FilterOptionList> priceOptions_;
};

} // namespace mosalo
