/*
 * Turns statuses, filter options, range bounds and durations into texts of the catalogue passed
 * in, keeping no state between calls. The lookups by key answer none for a key they do not know,
 * so a caller can tell that from a title. The three range titles share one path: wholeBound()
 * cleans each bound, then the bounds that remain choose between the range, less-than, more-than
 * and empty texts.
 */
#include "widgets/localized_texts.h"

#include "l10n/app_localizations.h"
#include "utils/number_format.h"
#include "widgets/image_drop_target.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mosalo {

namespace {

// A bound cut towards zero; none for a bound that is absent or not a finite number, and kept
// within the range of the catalogue's integers.
std::optional<qint64> wholeBound(std::optional<double> bound)
{
    // 49.9 becomes 49 and -0.5 becomes 0, while infinity and NaN count as no bound at all.
    if (!bound || !std::isfinite(*bound))
        return std::nullopt;
    // Just under the largest qint64, about 9.22e18. Converting a double beyond that range is
    // undefined, so the clamp has to come before the cast.
    constexpr double kLimit = 9.0e18;
    return static_cast<qint64>(std::trunc(std::clamp(*bound, -kLimit, kLimit)));
}

} // namespace

namespace LocalizedProjectStatus {

QString localizedTitle(ProjectStatusTypes status, const AppLocalizations &l10n)
{
    // There is no default case: abandoned leaves the switch for the last return, and so would a
    // status added to the enumeration without a case here.
    switch (status) {
    case ProjectStatusTypes::wishList:
        return l10n.statusWishList();
    case ProjectStatusTypes::notReceived:
        return l10n.statusNotReceived();
    case ProjectStatusTypes::receivedNotStarted:
        return l10n.statusReceivedNotStarted();
    case ProjectStatusTypes::started:
        return l10n.statusStarted();
    case ProjectStatusTypes::onHold:
        return l10n.statusOnHold();
    case ProjectStatusTypes::completedKept:
        return l10n.statusCompletedKept();
    case ProjectStatusTypes::completedSold:
        return l10n.statusCompletedSold();
    case ProjectStatusTypes::completedGifted:
        return l10n.statusCompletedGifted();
    case ProjectStatusTypes::abandoned:
        break;
    }
    return l10n.statusAbandoned();
}

} // namespace LocalizedProjectStatus

namespace FilterLocalizations {

QString drillTypeTitle(const AppLocalizations &l10n, DrillType drillType)
{
    // As with the statuses, CrystalSpecial and any value without a case share the last return.
    switch (drillType) {
    case DrillType::Round:
        return l10n.filterDrillTypeRound();
    case DrillType::Square:
        return l10n.filterDrillTypeSquare();
    case DrillType::Special:
        return l10n.filterDrillTypeSpecial();
    case DrillType::CrystalRound:
        return l10n.filterDrillTypeCrystalRound();
    case DrillType::CrystalSquare:
        return l10n.filterDrillTypeCrystalSquare();
    case DrillType::CrystalSpecial:
        break;
    }
    return l10n.filterDrillTypeCrystalSpecial();
}

QString coverageTitle(const AppLocalizations &l10n, FullOrPartialDrillType coverage)
{
    // Whatever is not Full reads as partial.
    return coverage == FullOrPartialDrillType::Full ? l10n.fullDrill() : l10n.partialDrill();
}

std::optional<QString> getLocalizedAnyTitle(const AppLocalizations &l10n, const QString &key)
{
    // Keys are compared exactly, case included, so they must stay the same as the ones the callers
    // use.
    if (key == QLatin1String("any_status"))
        return l10n.filterAnyStatus();
    if (key == QLatin1String("any_size"))
        return l10n.filterAnySize();
    if (key == QLatin1String("any_price"))
        return l10n.filterAnyPrice();
    if (key == QLatin1String("any_drill_type"))
        return l10n.filterAnyDrillType();
    if (key == QLatin1String("any_full_partial"))
        return l10n.filterAnyCoverage();
    if (key == QLatin1String("any_rating"))
        return l10n.filterAnyRating();
    if (key == QLatin1String("any_number_of_drills"))
        return l10n.filterAnyNumberOfDrills();
    return std::nullopt;
}

std::optional<QString> getLocalizedDateFilterTitle(const AppLocalizations &l10n, const QString &key)
{
    if (key == QLatin1String("date_ordered"))
        return l10n.ordered();
    if (key == QLatin1String("date_received"))
        return l10n.received();
    if (key == QLatin1String("date_started"))
        return l10n.started();
    if (key == QLatin1String("date_finished"))
        return l10n.finished();
    return std::nullopt;
}

std::optional<QString> getLocalizedRatingFilterTitle(
    const AppLocalizations &l10n, const QString &key)
{
    if (key == QLatin1String("without_rating"))
        return l10n.filterWithoutRating();
    return std::nullopt;
}

QString getLocalizedStatusChipLabel(const AppLocalizations &l10n, const QString &title)
{
    // `title` goes into the chip's text as given, so it has to be localised already, for example
    // by localizedTitle(). The three chip labels below work the same way.
    return l10n.filterChipStatus(title);
}

QString getLocalizedDrillTypeChipLabel(const AppLocalizations &l10n, const QString &title)
{
    return l10n.filterChipDrillType(title);
}

QString getLocalizedCoverageChipLabel(const AppLocalizations &l10n, const QString &title)
{
    return l10n.filterChipCoverage(title);
}

QString getLocalizedRatingChipLabel(const AppLocalizations &l10n, const QString &title)
{
    return l10n.filterChipRating(title);
}

// Takes the maximum before the minimum, while the catalogue's range text takes the lower bound
// first. Both parameters have the same type, so swapped arguments would still compile. A maximum
// of 50.2 and a minimum of 20.7 give the range 20 to 50.
QString sizeFilterTitle(const AppLocalizations &l10n,
    std::optional<double> max,
    std::optional<double> min,
    const QString &unit)
{
    const auto upper = wholeBound(max);
    const auto lower = wholeBound(min);
    if (upper && lower)
        return l10n.filterSizeRange(*lower, *upper, unit);
    if (upper)
        return l10n.filterSizeLessThan(*upper, unit);
    if (lower)
        return l10n.filterSizeMoreThan(*lower, unit);
    return {};
}

QString priceFilterTitle(const AppLocalizations &l10n,
    const QString &symbol,
    std::optional<double> max,
    std::optional<double> min)
{
    const auto upper = wholeBound(max);
    const auto lower = wholeBound(min);
    // Tests whether a bound is present, not its value: a minimum of 0 without a maximum still
    // gives the more-than text.
    if (upper && lower)
        return l10n.filterPriceRange(symbol, *lower, *upper);
    if (upper)
        return l10n.filterPriceLessThan(symbol, *upper);
    if (lower)
        return l10n.filterPriceMoreThan(symbol, *lower);
    return {};
}

QString numberOfDrillsFilterTitle(
    const AppLocalizations &l10n, std::optional<double> max, std::optional<double> min)
{
    const auto upper = wholeBound(max);
    const auto lower = wholeBound(min);
    // The counts go in as plain digits, without group separators: 12000 stays "12000".
    if (upper && lower)
        return l10n.filterNumberOfDrillsRange(QString::number(*lower), QString::number(*upper));
    if (upper)
        return l10n.filterNumberOfDrillsLessThan(QString::number(*upper));
    if (lower)
        return l10n.filterNumberOfDrillsMoreThan(QString::number(*lower));
    return {};
}

} // namespace FilterLocalizations

QString shortDurationLabel(const AppLocalizations &l10n, std::chrono::microseconds duration)
{
    const auto [hours, minutes] = splitHoursAndMinutes(duration);
    // Hours are tested first, so a duration with neither hours nor minutes reads as zero minutes
    // rather than zero hours.
    if (hours == 0)
        return l10n.statsMinutesShort(QString::number(minutes));
    if (minutes == 0)
        return l10n.statsHoursShort(QString::number(hours));
    return l10n.statsHoursMinutes(QString::number(hours), QString::number(minutes));
}

QString dropOrPasteHint(const AppLocalizations &l10n)
{
    // The shortcut is an argument of the catalogue's sentence, so each language can place it where
    // its word order needs it.
    return l10n.dropOrPasteImageHint(pasteShortcutText());
}

} // namespace mosalo
