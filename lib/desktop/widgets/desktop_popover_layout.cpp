/*
 * Works out where a popover goes from the anchor, the overlay and the wanted size, with plain
 * arithmetic and no widgets. geometry() first cuts the size by maxSize() and then places it with
 * position(), which flips to the opposite side when the preferred one lacks room.
 */
#include "desktop/widgets/desktop_popover_layout.h"

#include <algorithm>

namespace mosalo {

QString toTextForm(DesktopPopoverSide side)
{
    return side == DesktopPopoverSide::under ? QStringLiteral("DesktopPopoverSide.under")
                                             : QStringLiteral("DesktopPopoverSide.beside");
}

QSize DesktopPopoverLayout::maxSize(const QSize &overlay) const
{
    const int width = std::max(0, overlay.width() - 2 * kEdgeMargin);
    int height = 0;
    if (side == DesktopPopoverSide::under) {
        const int below = overlay.height() - (anchor.y() + anchor.height()) - kAnchorGapUnder;
        const int above = anchor.y() - kAnchorGapUnder;
        // The roomier side sets the limit, since position() can use either. With a gap of 4 and a
        // margin of 8, an anchor from 100 to 140 in an overlay 600 high leaves 456 below and 96
        // above, hence 448.
        height = std::max(0, std::max(below, above) - kEdgeMargin);
    } else {
        height = std::max(0, overlay.height() - 2 * kEdgeMargin);
    }
    return { width, height };
}

QPoint DesktopPopoverLayout::position(const QSize &overlay, const QSize &content) const
{
    const int w = content.width();
    const int h = content.height();
    const int left = anchor.x();
    const int right = anchor.x() + anchor.width();
    const int anchorTop = anchor.y();
    const int bottom = anchor.y() + anchor.height();
    // Never below kEdgeMargin, so that the clamps keep valid bounds when the content is wider or
    // taller than the overlay.
    const int maxX = std::max(kEdgeMargin, overlay.width() - w - kEdgeMargin);
    const int maxY = std::max(kEdgeMargin, overlay.height() - h - kEdgeMargin);

    if (side == DesktopPopoverSide::under) {
        const int x = std::clamp(alignLeft ? left : right - w, kEdgeMargin, maxX);
        int y = bottom + kAnchorGapUnder;
        if (y > maxY)
            y = std::max(kEdgeMargin, anchorTop - kAnchorGapUnder - h);
        return { x, y };
    }
    int x = right + kAnchorGapBeside;
    if (x > maxX)
        x = std::max(kEdgeMargin, left - kAnchorGapBeside - w);
    // An explicit `top` replaces the anchor's own top edge; both are held within the overlay.
    const int y = std::clamp(top.value_or(anchorTop), kEdgeMargin, maxY);
    return { x, y };
}

QRect DesktopPopoverLayout::geometry(const QSize &overlay, const QSize &wanted) const
{
    // The cut must come first: a height within maxSize() fits below or above the anchor, so the
    // flip does not cover it. A negative wanted size becomes 0.
    const QSize size = wanted.boundedTo(maxSize(overlay)).expandedTo(QSize(0, 0));
    return { position(overlay, size), size };
}

} // namespace mosalo
