#pragma once

#include <functional>

namespace mosalo {

// The header that sticks to the top of a sectioned view while its section scrolls beneath it.
struct StuckHeader {
    // The section whose header sticks: the last one whose header's top is at or above the
    // viewport's top; -1 when none is.
    int section = -1;
    // Where that header stands in the viewport: 0, or above it while the next section's header
    // pushes it out.
    double top = 0;
};

// The stuck header of `count` sections whose headers, all `headerHeight` high, stand at
// `headerTop(i)` in content coordinates (ascending), with the content scrolled by `scrollY`.
[[nodiscard]] StuckHeader stuckHeaderAt(int count,
    const std::function<double(int section)> &headerTop,
    double scrollY,
    double headerHeight);

} // namespace mosalo
