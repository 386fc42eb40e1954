/*
 * Decides from the feature flags, the person's scan history and the kit's colour count what the
 * add-colours controls offer. Null flags count as everything off. The two flags are independent:
 * the scan can be on while legendSymbolsStore() gives null, and that null is how a scan learns
 * that symbols are off.
 */
#include "pages/legend_scan/legend_scan_switches.h"

#include "l10n/texts/legend_scan_texts.h"
#include "services/feature_flags.h"

namespace mosalo {

bool legendScanEnabled(const FeatureFlags *flags)
{
    return flags && flags->isOn(FeatureFlags::legendScan);
}

bool legendSymbolsEnabled(const FeatureFlags *flags)
{
    return flags && flags->isOn(FeatureFlags::legendSymbols);
}

KitSymbolsStore *legendSymbolsStore(const FeatureFlags *flags, KitSymbolsStore *store)
{
    return legendSymbolsEnabled(flags) ? store : nullptr;
}

std::optional<QString> legendScanMark(const LegendScanTexts &texts, bool scannedBefore)
{
    if (scannedBefore)
        return std::nullopt;
    return texts.legendScanNewBadge();
}

QList<AddColorsWay> AddColorsOffer::menuWays() const
{
    if (!scanEnabled)
        return {};
    return { AddColorsWay::scanLegend, AddColorsWay::pickByHand };
}

bool AddColorsOffer::showsEmptyKit(int kitColorCount) const
{
    return scanEnabled && kitColorCount == 0;
}

AddColorsOffer addColorsOffer(
    const FeatureFlags *flags, const LegendScanTexts &texts, bool scannedBefore)
{
    const bool enabled = legendScanEnabled(flags);
    // The mark is dropped when the scan is off, so no badge is given for an item that menuWays()
    // leaves out.
    return AddColorsOffer { enabled,
        enabled ? legendScanMark(texts, scannedBefore) : std::nullopt };
}

} // namespace mosalo
