/*
 * Turns a view width into a column count and a card size, keeping no state.
 */
#include "desktop/library/desktop_project_grid.h"

#include <algorithm>
#include <cmath>

namespace mosalo {

DesktopProjectGrid DesktopProjectGrid::forWidth(double width)
{
    const double usable = std::max(0.0, width - kInsets.left() - kInsets.right());
    DesktopProjectGrid grid;
    // Width 1000 leaves 960: ceil(3.58) gives 4 columns, each (960 - 54) / 4 = 226.5 wide.
    grid.columns = std::clamp(static_cast<int>(std::ceil(usable / kColumnStep)), 1, kMaxColumns);
    const double tileWidth = std::max(0.0, (usable - (grid.columns - 1) * kGap) / grid.columns);
    grid.tile = QSizeF(tileWidth, tileWidth * 3.0 / 4.0 + kTextBlockHeight);
    return grid;
}

} // namespace mosalo
