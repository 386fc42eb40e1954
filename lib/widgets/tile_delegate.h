#pragma once

#include <QStyledItemDelegate>

namespace mosalo {

// Paints one tile of a grid from the model's roles (lib/blocs/list_roles.h): the picture,
// cropped to a square, or a placeholder where there is none, and the title below it, in the
// theme's roles of the view. Every tile has the same size, so a view with uniform item sizes
// paints only the tiles it shows; scaled pictures are cached by picture and size.
class TileDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kTileWidth = 160;
    static constexpr int kTitleHeight = 36;
    static constexpr int kPadding = 8;
    static constexpr int kPictureRadius = 8;

    struct Layout {
        QRect picture;
        QRect title;
    };

    explicit TileDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter,
        const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(
        const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    [[nodiscard]] static Layout layoutFor(const QRect &tile);
};

} // namespace mosalo
