#pragma once

#include "models/color_code_item.h"

#include <QWidget>

class QPainter;
class QRectF;

namespace mosalo {

struct ProjectColorsPalette;

// One line naming a kit colour: its code (the id when it has none) in the text colour at 15 px,
// weight 600, then, when it has a name, a blank and the name in the muted text colour at normal
// weight; cut with an ellipsis when the line is too narrow. It shows the item of the kit's
// colour, since the kit colours' state is a page's concern.
class ProjectColorLabel final : public QWidget {
    Q_OBJECT
public:
    explicit ProjectColorLabel(ColorCodeItem item, QWidget *parent = nullptr);

    void setItem(ColorCodeItem item);
    [[nodiscard]] const ColorCodeItem &item() const { return item_; }
    // The whole line as plain text: "310 Black", or "310" without a name.
    [[nodiscard]] QString text() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    // Paints the line left-aligned and centred vertically in `box`, for delegates.
    static void paint(QPainter &painter,
        const QRectF &box,
        const ColorCodeItem &item,
        const ProjectColorsPalette &palette);
    // The fonts of the code and of the name.
    [[nodiscard]] static QFont codeFont();
    [[nodiscard]] static QFont nameFont();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ColorCodeItem item_;
};

} // namespace mosalo
