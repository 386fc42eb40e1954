#pragma once

#include <QStyledItemDelegate>

namespace mosalo {

// Paints one row of a list from the model's roles (lib/blocs/list_roles.h): the title, a quieter
// subtitle below it and a short trailing text at the end, in the theme's roles of the view.
// Every row has the same height, so a view with uniform item sizes lays out thousands of rows
// without asking each one and paints only the rows it shows. It keeps no widget per row.
class RowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 64;
    static constexpr int kHorizontalPadding = 16;
    static constexpr int kTrailingGap = 12;

    // Where the texts of a row go; empty for a text the row does not have.
    struct Layout {
        QRect title;
        QRect subtitle;
        QRect trailing;
    };

    explicit RowDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter,
        const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(
        const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    [[nodiscard]] Layout layoutFor(
        const QStyleOptionViewItem &option, const QModelIndex &index) const;
};

} // namespace mosalo
