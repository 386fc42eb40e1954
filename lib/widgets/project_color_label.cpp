/*
 * Draws a colour's code and name as one line in two fonts, either as a widget or through the
 * static paint() for callers that bring their own painter. paintEvent() forwards the stored item
 * and the palette of the moment to paint(), so both ways give the same picture. sizeHint()
 * measures with the same two fonts that paint() draws with, so the fonts, the blank and the order
 * of the parts must stay alike in both.
 */
#include "widgets/project_color_label.h"

#include "styles/app_fonts.h"
#include "widgets/color_swatch_tile.h"
#include "widgets/project_colors_palette.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace mosalo {

namespace {

constexpr int kLabelFontSize = 15;

// A missing name and an empty one both come out as an empty string, so callers need a single
// isEmpty() test.
QString nameOf(const ColorCodeItem &item)
{
    return item.colorName.value_or(QString());
}

} // namespace

ProjectColorLabel::ProjectColorLabel(ColorCodeItem item, QWidget *parent)
    : QWidget(parent)
    , item_(std::move(item))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ProjectColorLabel::setItem(ColorCodeItem item)
{
    // An equal item returns early and costs no new layout or repaint.
    if (item_ == item)
        return;
    item_ = std::move(item);
    // The size hint depends on the item's text, so the layout has to ask for it again; update()
    // alone would keep the old width.
    updateGeometry();
    update();
}

QString ProjectColorLabel::text() const
{
    const QString name = nameOf(item_);
    return name.isEmpty() ? colorCodeOrId(item_) : colorCodeOrId(item_) + QLatin1Char(' ') + name;
}

QFont ProjectColorLabel::codeFont()
{
    QFont font(uiFontFamily());
    font.setPixelSize(kLabelFontSize);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont ProjectColorLabel::nameFont()
{
    QFont font(uiFontFamily());
    font.setPixelSize(kLabelFontSize);
    font.setWeight(QFont::Normal);
    return font;
}

QSize ProjectColorLabel::sizeHint() const
{
    const QFontMetricsF code(codeFont(), this);
    const QFontMetricsF name(nameFont(), this);
    const QString rest = nameOf(item_);
    double width = code.horizontalAdvance(colorCodeOrId(item_));
    // The blank is measured in the name's font because paint() draws it as part of the name.
    if (!rest.isEmpty())
        width += name.horizontalAdvance(QLatin1Char(' ') + rest);
    const double height = std::max(code.height(), name.height());
    // Fractions round up and one pixel is added, so 61.2 becomes 63 and rounding does not cut a
    // line given its full hint.
    return { static_cast<int>(std::ceil(width)) + 1, static_cast<int>(std::ceil(height)) };
}

QSize ProjectColorLabel::minimumSizeHint() const
{
    // Any width will do: the line is cut with an ellipsis.
    return { 0, sizeHint().height() };
}

void ProjectColorLabel::paint(QPainter &painter,
    const QRectF &box,
    const ColorCodeItem &item,
    const ProjectColorsPalette &palette)
{
    if (box.width() <= 0.0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont code = codeFont();
    // Metrics are taken for the painter's device, which need not be a widget on the screen.
    const QFontMetricsF codeMetrics(code, painter.device());
    const QString codeText
        = codeMetrics.elidedText(colorCodeOrId(item), Qt::ElideRight, box.width());
    const double codeWidth = codeMetrics.horizontalAdvance(codeText);
    painter.setFont(code);
    painter.setPen(palette.text);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, codeText);

    const QString name = nameOf(item);
    const double room = box.width() - codeWidth;
    // The name follows an uncut code: with a box of 100 and a code 30 wide, 70 remain for it. A
    // shortened code differs from the full one, so the name is left out rather than placed after
    // an ellipsis.
    if (!name.isEmpty() && codeText == colorCodeOrId(item) && room > 0.0) {
        const QFont nameFontValue = nameFont();
        const QFontMetricsF nameMetrics(nameFontValue, painter.device());
        const QString nameText
            = nameMetrics.elidedText(QLatin1Char(' ') + name, Qt::ElideRight, room);
        painter.setFont(nameFontValue);
        painter.setPen(palette.mutedText);
        // Moving just the left edge keeps the box's height, so both parts are centred on the same
        // middle line.
        painter.drawText(box.adjusted(codeWidth, 0, 0, 0),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            nameText);
    }
    painter.restore();
}

void ProjectColorLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), item_, ProjectColorsPalette::of(this));
}

} // namespace mosalo
