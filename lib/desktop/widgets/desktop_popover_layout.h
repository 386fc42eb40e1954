#pragma once

#include <QRect>
#include <QString>

#include <optional>

namespace mosalo {

// Where a popover stands relative to its anchor.
enum class DesktopPopoverSide {
    under, // below the anchor, flipped above it when there is no room
    beside, // right of the anchor, flipped to its left
};
[[nodiscard]] QString toTextForm(DesktopPopoverSide side);

// The placement rule of a popover in its overlay: the largest size its content may take, and
// where content of a given size goes. Pure, so that every case can be checked without a window.
// Edges follow the overlay's coordinates: an anchor's right edge is x + width.
struct DesktopPopoverLayout {
    static constexpr int kEdgeMargin = 8;
    static constexpr int kAnchorGapUnder = 4;
    static constexpr int kAnchorGapBeside = 8;

    QRect anchor;
    DesktopPopoverSide side = DesktopPopoverSide::under;
    std::optional<int> top;
    bool alignLeft = false;

    [[nodiscard]] QSize maxSize(const QSize &overlay) const;
    [[nodiscard]] QPoint position(const QSize &overlay, const QSize &content) const;
    // The content's wanted size kept within maxSize, at its position.
    [[nodiscard]] QRect geometry(const QSize &overlay, const QSize &wanted) const;

    bool operator==(const DesktopPopoverLayout &) const = default;
};

} // namespace mosalo
