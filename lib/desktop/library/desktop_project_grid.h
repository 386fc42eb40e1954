#pragma once

#include <QMarginsF>
#include <QSizeF>

namespace mosalo {

// The grid of kit cards of the library and the wishlist for a view `width` wide: inset 20 left
// and right, 18 above and 26 below; a column for every started 268 of the usable width (1 to
// 12); 18 between columns and rows; each card as wide as its column and three quarters of that
// plus 86 high (a 4:3 picture over an 86-high text block).
struct DesktopProjectGrid {
    static constexpr QMarginsF kInsets { 20, 18, 20, 26 };
    static constexpr double kColumnStep = 268;
    static constexpr int kMaxColumns = 12;
    static constexpr double kGap = 18;
    static constexpr double kTextBlockHeight = 86;

    int columns = 1;
    QSizeF tile;

    [[nodiscard]] static DesktopProjectGrid forWidth(double width);
};

} // namespace mosalo
