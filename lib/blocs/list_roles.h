#pragma once

#include <Qt>

namespace mosalo {

// The item roles the shared row and tile delegates paint. A list model answers those it has;
// a role it leaves empty is simply not drawn.
namespace ListRole {
// The first line of a row, and the caption of a tile.
inline constexpr int title = Qt::DisplayRole;
// The picture of a tile (QPixmap or QImage); without one the tile shows a placeholder.
inline constexpr int picture = Qt::DecorationRole;
// The second, quieter line of a row.
inline constexpr int subtitle = Qt::UserRole + 1;
// A short text at the end of a row (a count, a date, a price).
inline constexpr int trailing = Qt::UserRole + 2;
// The first role a feature's own model may define.
inline constexpr int firstFeatureRole = Qt::UserRole + 64;
} // namespace ListRole

} // namespace mosalo
