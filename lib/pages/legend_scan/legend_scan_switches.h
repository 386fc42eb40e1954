#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace mosalo {

class LegendScanTexts;
class FeatureFlags;
class KitSymbolsStore;

// Whether the legend scan is offered: the flag "mosalo-legend-scan"; false without flags. The
// flags say changed() when it may have changed, and an entry point asks again then.
[[nodiscard]] bool legendScanEnabled(const FeatureFlags *flags);
// Whether legend symbols are read and saved: the flag "mosalo-legend-symbols"; false without
// flags. Read once, when a scan starts.
[[nodiscard]] bool legendSymbolsEnabled(const FeatureFlags *flags);
// The symbols store a scan is made with: `store` while symbols are on, else none.
[[nodiscard]] KitSymbolsStore *legendSymbolsStore(
    const FeatureFlags *flags, KitSymbolsStore *store);
// "New" until the person has scanned before; none afterwards.
[[nodiscard]] std::optional<QString> legendScanMark(
    const LegendScanTexts &texts, bool scannedBefore);

// The ways to add colours to a kit that the add-colours controls offer.
enum class AddColorsWay { scanLegend, pickByHand };

// What the add-colours controls of a kit's colours offer. With the scan off: a plain button
// that picks by hand. With it on: the button opens a menu of the scan (highlighted, with the
// mark) and picking by hand, in that order; and a kit without colours shows the empty state
// with the same two ways.
struct AddColorsOffer {
    bool scanEnabled = false;
    // The badge of the scan item ("New"); none once the person has scanned.
    std::optional<QString> mark;

    bool operator==(const AddColorsOffer &) const = default;

    // The button opens a menu (true) or picks by hand at once (false).
    [[nodiscard]] bool hasMenu() const { return scanEnabled; }
    // The menu's items, in order; empty without a menu.
    [[nodiscard]] QList<AddColorsWay> menuWays() const;
    // Whether a kit with `kitColorCount` colours shows the scan's empty state.
    [[nodiscard]] bool showsEmptyKit(int kitColorCount) const;
};

// The offer for the current flags; the scan's mark as for a person who has not scanned before.
[[nodiscard]] AddColorsOffer addColorsOffer(
    const FeatureFlags *flags, const LegendScanTexts &texts, bool scannedBefore = false);

} // namespace mosalo
