/*
 * Builds the shared option objects that the filters page offers, grouped into lists. The
 * constructor fills the groups that need no currency, while the price list waits for the first
 * call that brings a symbol and is then kept. Since the lists hold shared pointers,
 * optionsForNumResultsCalc hands out the very objects that sit in the groups, so a count written
 * through its list is seen in the group as well. Which entries go into that list is decided by
 * appendCountable, first by kind and then by the editable flag.
 */
#include "pages/projects/projects_filter_all_options.h"

#include <memory>

namespace mosalo {

namespace {

// Bounds are plain numbers in the given unit and nothing is converted between the units: the 20 cm
// and 8 inch steps are separate round figures (8 inch is 20.32 cm), so a kit can fall into
// different steps in the two lists.
FilterOptionList sizePresets(SizeMeasureUnit unit)
{
    const bool cm = unit == SizeMeasureUnit::cm;
    // Carries the unit into each range option, so that its bounds can be read in the right unit
    // later. A bound of nullopt leaves that side open.
    const auto preset = [unit](const char *id,
                            const char *title,
                            std::optional<double> min,
                            std::optional<double> max) -> FilterOption {
        return std::make_shared<SizeFilterOption>(
            unit, QString::fromLatin1(id), QString::fromLatin1(title), min, max);
    };
    FilterOptionList options { std::make_shared<OptionAny>(
        QStringLiteral("any_size"), QStringLiteral("Any Size")) };
    // Neighbouring presets share a bound: 20 closes the first cm preset and opens the second. A
    // changed step therefore has to be changed in both entries, or a gap or an overlap appears.
    if (cm) {
        options << preset("size_less_than_20_cm", "Less than 20 cm", std::nullopt, 20)
                << preset("size_20_40cm", "20-40 cm", 20, 40)
                << preset("size_40_60cm", "40-60 cm", 40, 60)
                << preset("size_60plus_cm", "More than 60 cm", 60, std::nullopt);
    } else {
        options << preset("size_less_than_8_inch", "Less than 8 inch", std::nullopt, 8)
                << preset("size_8_16inch", "8-16 inch", 8, 16)
                << preset("size_16_32inch", "16-32 inch", 16, 32)
                << preset("size_32plus_inch", "More than 32 inch", 32, std::nullopt);
    }
    // The custom range has its own id per unit, and the closing true marks it as editable, which
    // is what keeps it out of appendCountable's result.
    options << std::make_shared<SizeFilterOption>(unit,
        cm ? QStringLiteral("custom_size_cm") : QStringLiteral("custom_size_inch"),
        std::nullopt,
        std::nullopt,
        std::nullopt,
        true);
    return options;
}

FilterOptionList drillsPresets()
{
    // Only the title carries the thousands separator; the bounds are passed as numbers, so
    // "5,000-20,000" goes with 5000 and 20000 and the two have to be kept in step by hand.
    const auto preset = [](const char *id,
                            const char *title,
                            std::optional<double> min,
                            std::optional<double> max) -> FilterOption {
        return std::make_shared<NumberOfDrillsFilterOption>(
            QString::fromLatin1(id), QString::fromLatin1(title), min, max);
    };
    return {
        std::make_shared<OptionAny>(QStringLiteral("any_number_of_drills"), QStringLiteral("Any")),
        preset("drills_less_than_5000", "Less than 5,000", std::nullopt, 5000),
        preset("drills_5000_to_20000", "5,000-20,000", 5000, 20000),
        preset("drills_20000_to_50000", "20,000-50,000", 20000, 50000),
        preset("drills_50000_plus", "More than 50,000", 50000, std::nullopt),
        std::make_shared<NumberOfDrillsFilterOption>(
            QStringLiteral("custom_drills"), std::nullopt, std::nullopt, std::nullopt, true),
    };
}

FilterOptionList pricePresets(const QString &symbol)
{
    // The title comes as a QString because it holds the currency symbol, which may lie outside
    // Latin-1, as the euro sign does; the ids are plain ASCII, so fromLatin1 is enough for them.
    const auto preset = [](const char *id,
                            const QString &title,
                            std::optional<double> min,
                            std::optional<double> max) -> FilterOption {
        return std::make_shared<PriceFilterOption>(QString::fromLatin1(id), title, min, max);
    };
    // The symbol only goes into the titles, in front of the amount: "$" gives "$10-$20" for the
    // bounds 10 and 20. The amounts are the same for any currency.
    return {
        std::make_shared<OptionAny>(QStringLiteral("any_price"), QStringLiteral("Any Price")),
        // The id says 5 but the bound is 10: ids only tell the presets apart.
        preset("price_less_than_5",
            QStringLiteral("Less than ") + symbol + QStringLiteral("10"),
            std::nullopt,
            10),
        preset("price_10_to_20",
            symbol + QStringLiteral("10-") + symbol + QStringLiteral("20"),
            10,
            20),
        preset("price_20_to_50",
            symbol + QStringLiteral("20-") + symbol + QStringLiteral("50"),
            20,
            50),
        preset("price_50_plus",
            QStringLiteral("More than ") + symbol + QStringLiteral("50"),
            50,
            std::nullopt),
        std::make_shared<PriceFilterOption>(
            QStringLiteral("custom_price"), std::nullopt, std::nullopt, std::nullopt, true),
    };
}

// The entries of a preset list that receive a count.
void appendCountable(FilterOptionList &into, const FilterOptionList &presets)
{
    for (const auto &option : presets) {
        if (option->kind() == BaseFilterOption::Kind::any)
            continue;
        // The kind has to be tested before the cast below, which is unchecked: these three kinds
        // are ranges over double, and casting another option, such as a rating, would be undefined
        // behaviour. A new kind with an editable range has to be named here, or its custom entry
        // would receive a count.
        if (option->kind() == BaseFilterOption::Kind::size
            || option->kind() == BaseFilterOption::Kind::price
            || option->kind() == BaseFilterOption::Kind::numberOfDrills) {
            if (static_cast<const FilterRangeOption<double> &>(*option).editable)
                continue;
        }
        // Appends the pointer, not a copy of the option, so the result and the preset list share
        // the object.
        into.append(option);
    }
}

} // namespace

ProjectsFilterAllOptions::ProjectsFilterAllOptions()
{
    statusOptions.append(
        std::make_shared<OptionAny>(QStringLiteral("any_status"), QStringLiteral("Any Status")));
    // The statuses are offered in the order enumValues yields them. The wishlist is left out
    // because wishlist items are not part of the kits list.
    for (const auto status : enumValues<ProjectStatusTypes>()) {
        if (status != ProjectStatusTypes::wishList)
            statusOptions.append(std::make_shared<ProjectStatusFilterOption>(status));
    }

    const auto date = [](DatesFilterOptionType type, const char *id, const char *title) {
        return std::make_shared<DatesFilterOption>(
            type, QString::fromLatin1(id), QString::fromLatin1(title));
    };
    // There is no OptionAny here because dates are not alternatives:
    // ProjectsFilterSelections::isPass asks a kit to pass each date option selected, and no date
    // option selected means no demand.
    dateOptions = {
        date(DatesFilterOptionType::DatesFilerOptionOrdered, "date_ordered", "Ordered"),
        date(DatesFilterOptionType::DatesFilerOptionReceived, "date_received", "Received"),
        date(DatesFilterOptionType::DatesFilerOptionStarted, "date_started", "Started"),
        date(DatesFilterOptionType::DatesFilerOptionFinished, "date_finished", "Finished"),
    };

    // Both unit lists exist from the start, so changing the unit needs no rebuilding and the
    // presets of both can hold counts at the same time.
    sizeOptionsCm = sizePresets(SizeMeasureUnit::cm);
    sizeOptionsInch = sizePresets(SizeMeasureUnit::inch);
    numberOfDrillsOptions = drillsPresets();

    drillTypeOptions = {
        std::make_shared<OptionAny>(QStringLiteral("any_drill_type"), QStringLiteral("Any Type")),
        std::make_shared<DrillTypeFilterOption>(DrillType::Round),
        std::make_shared<DrillTypeFilterOption>(DrillType::Square),
    };
    fullPartialOptions = {
        std::make_shared<OptionAny>(QStringLiteral("any_full_partial"), QStringLiteral("Any")),
        std::make_shared<FullPartialFilterOption>(FullOrPartialDrillType::Full),
        std::make_shared<FullPartialFilterOption>(FullOrPartialDrillType::Partial),
    };
    // A rating of 0.0 stands for a kit without a rating, so it gets its own id and title instead
    // of going through the loop below.
    ratingOptions = {
        std::make_shared<OptionAny>(QStringLiteral("any_rating"), QStringLiteral("Any rating")),
        std::make_shared<RatingFilterOption>(
            0.0, QStringLiteral("without_rating"), QStringLiteral("Without rating")),
    };
    for (int rating = 1; rating <= 5; ++rating) {
        // For 3 this gives the value 3.0, the id "rating_3" and the title "3".
        ratingOptions.append(std::make_shared<RatingFilterOption>(
            rating, QStringLiteral("rating_%1").arg(rating), QString::number(rating)));
    }
}

const FilterOptionList &ProjectsFilterAllOptions::priceOptions(const QString &currencySymbol) const
{
    // Filled from a const method, hence the mutable member. It is assigned once, so the returned
    // reference stays valid as long as this object does.
    if (!priceOptions_)
        priceOptions_ = pricePresets(currencySymbol);
    return *priceOptions_;
}

FilterOption ProjectsFilterAllOptions::priceOptionAny(const QString &currencySymbol) const
{
    // Relies on pricePresets putting its OptionAny first. If this is the first request for prices,
    // it builds the list and so settles the symbol too.
    return priceOptions(currencySymbol).first();
}

FilterOptionList ProjectsFilterAllOptions::optionsForNumResultsCalc(
    const QString &currencySymbol) const
{
    // Dates are not included. Besides the statuses this gives 26 options: four for each of the two
    // size units, four prices, four drill ranges, two drill types, two coverages and six ratings.
    FilterOptionList options;
    appendCountable(options, statusOptions);
    appendCountable(options, sizeOptionsCm);
    appendCountable(options, sizeOptionsInch);
    appendCountable(options, priceOptions(currencySymbol));
    appendCountable(options, numberOfDrillsOptions);
    appendCountable(options, drillTypeOptions);
    appendCountable(options, fullPartialOptions);
    appendCountable(options, ratingOptions);
    return options;
}

} // namespace mosalo
