/*
 * Finds the stuck section by a binary search for the first header below the scroll position and
 * taking the one before it, so the tops must be in ascending order.
 */
#include "desktop/widgets/sticky_header.h"

#include <algorithm>
#include <ranges>

namespace mosalo {

StuckHeader stuckHeaderAt(int count,
    const std::function<double(int section)> &headerTop,
    double scrollY,
    double headerHeight)
{
    const auto sections = std::views::iota(0, count);
    const auto after = std::ranges::upper_bound(sections, scrollY, std::less {}, headerTop);
    if (after == sections.begin())
        return {};
    StuckHeader stuck;
    stuck.section = static_cast<int>(after - sections.begin()) - 1;
    // With headers 30 high and the next one 12 below the viewport's top, this one stands at 12 -
    // 30 = -18.
    if (stuck.section + 1 < count)
        // The next section's header pushes this one out as it arrives.
        stuck.top = std::min(0.0, headerTop(stuck.section + 1) - scrollY - headerHeight);
    return stuck;
}

} // namespace mosalo
