/*
 * Paints one text in a colour asked for at each painting, either wrapped over several lines or on
 * a single line cut with an ellipsis. The setters repaint, and those that change the text or font
 * also make the layout measure again. Measuring and painting share font_ and flags(), so that the
 * height reserved fits the lines drawn.
 */
#include "widgets/palette_text.h"

#include "styles/app_theme.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace mosalo {

QFont PaletteText::fontOf(int pixelSize, QFont::Weight weight)
{
    TextStyle style;
    style.pixelSize = pixelSize;
    style.weight = weight;
    return style.font();
}

PaletteText::PaletteText(ColorOf color, QFont font, bool wraps, QWidget *parent)
    : QWidget(parent)
    , color_(std::move(color))
    , font_(std::move(font))
    , wraps_(wraps)
{
    setFont(font_);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(wraps_);
    // A single line takes whatever width the layout gives, so a long text is elided in
    // paintEvent() instead of widening its parent.
    if (!wraps_)
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
    setSizePolicy(policy);
}

void PaletteText::setText(const QString &text)
{
    if (text == text_)
        return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void PaletteText::setColor(ColorOf color)
{
    color_ = std::move(color);
    update();
}

void PaletteText::setTextFont(const QFont &font)
{
    font_ = font;
    setFont(font_);
    updateGeometry();
    update();
}

void PaletteText::setAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    update();
}

int PaletteText::flags() const
{
    return static_cast<int>(alignment_ | Qt::AlignVCenter) | (wraps_ ? Qt::TextWordWrap : 0);
}

QSize PaletteText::sizeHint() const
{
    const QFontMetrics metrics(font_);
    if (!wraps_)
        return { metrics.horizontalAdvance(text_) + 1, metrics.height() };
    const int naturalWidth = metrics.horizontalAdvance(text_) + 1;
    // A text 600 wide asks for 240 in a widget 100 wide and for 300 in one 300 wide; a short text
    // keeps its natural width.
    const int shownWidth = qMin(naturalWidth, qMax(width(), 240));
    return { shownWidth, heightForWidth(shownWidth) };
}

QSize PaletteText::minimumSizeHint() const
{
    return { wraps_ ? 40 : 0, QFontMetrics(font_).height() };
}

int PaletteText::heightForWidth(int width) const
{
    if (!wraps_)
        return QFontMetrics(font_).height();
    // The rectangle is tall enough not to limit the text, and its width is at least 1 even before
    // the widget has a size.
    return QFontMetrics(font_)
        .boundingRect(QRect(0, 0, qMax(width, 1), 100000), flags(), text_)
        .height();
}

void PaletteText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font_);
    painter.setPen(color());
    const QString shown
        = wraps_ ? text_ : QFontMetrics(font_).elidedText(text_, Qt::ElideRight, width());
    painter.drawText(rect(), flags(), shown);
}

void PaletteText::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (isThemeChange(event))
        update();
}

} // namespace mosalo
