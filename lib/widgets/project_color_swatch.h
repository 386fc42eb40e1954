#pragma once

#include "models/color_code_item.h"
#include "models/colour_issue.h"

#include <QWidget>

class QPainter;
class QRectF;

namespace mosalo {

struct ProjectColorsPalette;

// The rounded colour square of a kit colour: corners at 0.23 × the side, filled with the
// colour and edged with a one-pixel swatchBorder line; a colour without a swatch gets no fill
// and, centred, a palette icon at 0.6 × the side in mutedText.
void paintProjectColorSwatch(QPainter &painter,
    const QRectF &square,
    const ColorCodeItem &item,
    const ProjectColorsPalette &palette);

// The swatch as a view of `size` × `size` (the screens use 32 to 52, most often 36).
class ProjectColorSwatch : public QWidget {
    Q_OBJECT
public:
    ProjectColorSwatch(ColorCodeItem item, int size, QWidget *parent = nullptr);

    void setItem(ColorCodeItem item);
    [[nodiscard]] const ColorCodeItem &item() const { return item_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ColorCodeItem item_;
};

} // namespace mosalo
