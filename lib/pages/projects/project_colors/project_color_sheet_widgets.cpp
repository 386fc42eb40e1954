/*
 * Wraps, measures and paints the text, icons and frames of a clamped label and three kinds of
 * button. In ClampedLabel and SheetButton, heightForWidth() and paintEvent() both reach
 * clampedLines() through linesFor(), so the height a layout reserves matches the lines drawn.
 * Fonts and colours come in through constructors or fixed calls to colorSheetFont() and are read
 * again on each paint. SheetButton's icon setters only store a code point, so icons need to be set
 * before the button is measured.
 */
#include "pages/projects/project_colors/project_color_sheet_widgets.h"

#include "styles/app_fonts.h"
#include "widgets/icon.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace mosalo {

namespace {
constexpr int kSheetIconSize = 20;
constexpr int kIconGap = 6;

// `text` in lines of at most `width`, at most `maxLines` of them, the last one cut with an
// ellipsis when the text goes on.
QStringList clampedLines(const QString &text, const QFont &font, double width, int maxLines)
{
    const QFontMetricsF metrics(font);
    // Without room there is nothing to wrap against, so the whole text goes back as one line.
    // Callers turn the line count into a height, so even empty text has to give one entry.
    if (width <= 0.0 || text.isEmpty())
        return { text };
    if (maxLines <= 1 || metrics.horizontalAdvance(text) <= width)
        return { metrics.elidedText(text, Qt::ElideRight, width) };
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList result;
    layout.beginLayout();
    for (int i = 0; i < maxLines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width decides how many characters the line takes, so it has to be set before the
        // line's length is read or the next line is created.
        line.setLineWidth(width);
        if (i == maxLines - 1) {
            result << metrics.elidedText(
                text.mid(line.textStart()).trimmed(), Qt::ElideRight, width);
            break;
        }
        result << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return result;
}

// Rounds up once for the whole block: two lines of 17.4 px give ceil(34.8) = 35, where rounding
// each line would give 36.
int linesHeight(const QFont &font, qsizetype lines)
{
    return static_cast<int>(std::ceil(QFontMetricsF(font).lineSpacing() * double(lines)));
}

// Centres the block of lines in `box` and gives each line its own row; of `alignment` only the
// horizontal part counts. Two lines of 16 px in a box 44 px high start (44 - 32) / 2 = 6 px down.
void paintLines(QPainter &painter,
    const QStringList &lines,
    const QFont &font,
    const QRectF &box,
    Qt::Alignment alignment)
{
    painter.setFont(font);
    const double step = QFontMetricsF(font).lineSpacing();
    double top = box.top() + (box.height() - step * double(lines.size())) / 2.0;
    for (const QString &line : lines) {
        painter.drawText(QRectF(box.left(), top, box.width(), step),
            int(alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter,
            line);
        top += step;
    }
}

// Scales the colour's own alpha, so a translucent ink stays in proportion: 0.5 becomes 0.19.
QColor faded(QColor color)
{
    color.setAlphaF(color.alphaF() * 0.38F);
    return color;
}
} // namespace

QFont colorSheetFont(int pixelSize, QFont::Weight weight)
{
    QFont font(uiFontFamily());
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

ClampedLabel::ClampedLabel(QString text, QFont font, QColor color, int maxLines, QWidget *parent)
    : QWidget(parent)
    , text_(std::move(text))
    , font_(std::move(font))
    , color_(std::move(color))
    , maxLines_(std::max(1, maxLines))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QStringList ClampedLabel::linesFor(double width) const
{
    return clampedLines(text_, font_, width, maxLines_);
}

QStringList ClampedLabel::shownLines() const
{
    return linesFor(width());
}

QSize ClampedLabel::sizeHint() const
{
    const QFontMetricsF metrics(font_);
    return { static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))) + 1,
        linesHeight(font_, 1) };
}

// Zero width lets a layout squeeze the label as far as it needs; the text then wraps and ends in
// an ellipsis.
QSize ClampedLabel::minimumSizeHint() const
{
    return { 0, linesHeight(font_, 1) };
}

int ClampedLabel::heightForWidth(int width) const
{
    return linesHeight(font_, linesFor(width).size());
}

// The box is only as tall as its lines, so the centring in paintLines() leaves the text at the top
// when the label is given extra height.
void ClampedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(color_);
    const QStringList lines = shownLines();
    paintLines(painter,
        lines,
        font_,
        QRectF(0, 0, width(), linesHeight(font_, lines.size())),
        Qt::AlignLeft);
}

SheetButton::SheetButton(QString text, SheetButtonLook look, QWidget *parent)
    : QAbstractButton(parent)
    , look_(std::move(look))
{
    setText(std::move(text));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// An icon takes 20 + 6 = 26 px with its gap; a code point of 0 means no icon and takes nothing.
int SheetButton::iconsWidth() const
{
    return (leadingIcon_ ? kSheetIconSize + kIconGap : 0)
        + (trailingIcon_ ? kSheetIconSize + kIconGap : 0);
}

QStringList SheetButton::linesFor(double width) const
{
    return clampedLines(text(), look_.font, width, look_.maxLines);
}

// The height is worked out for the width just found, where the text has room for one line. With
// the default padding, one icon and text 90.4 px wide, the width is 91 + 1 + 26 + 24 = 142.
QSize SheetButton::sizeHint() const
{
    const double textWidth = QFontMetricsF(look_.font).horizontalAdvance(text());
    const int width = static_cast<int>(std::ceil(textWidth)) + 1 + iconsWidth()
        + look_.padding.left() + look_.padding.right();
    return { width, heightForWidth(width) };
}

QSize SheetButton::minimumSizeHint() const
{
    return { look_.padding.left() + look_.padding.right() + iconsWidth() + 24, look_.minHeight };
}

// Text wraps in what padding and icons leave: 200 px with the default padding and one icon leaves
// 150. Two lines of 18 px then need 36 + 12 = 48, which beats the default minimum of 44.
int SheetButton::heightForWidth(int width) const
{
    const double room = width - look_.padding.left() - look_.padding.right() - iconsWidth();
    const int text = linesHeight(look_.font, linesFor(room).size());
    return std::max(look_.minHeight, text + look_.padding.top() + look_.padding.bottom());
}

void SheetButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel of inset puts a one-pixel pen on pixel centres, which keeps the outline sharp
    // and inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (look_.fill.isValid() || look_.border.isValid()) {
        painter.setPen(look_.border.isValid() ? QPen(look_.border, 1) : Qt::NoPen);
        painter.setBrush(look_.fill.isValid() ? QBrush(look_.fill) : Qt::NoBrush);
        painter.drawRoundedRect(frame, look_.radius, look_.radius);
    }
    if (hasFocus()) {
        painter.setPen(QPen(look_.text, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame.adjusted(2, 2, -2, -2), look_.radius, look_.radius);
    }
    const QColor ink = isEnabled() ? look_.text : faded(look_.text);
    const QRectF inner = QRectF(rect()).marginsRemoved(look_.padding.toMarginsF());
    const double room = inner.width() - iconsWidth();
    // The room has to be the same as in heightForWidth(), or the text could wrap into more lines
    // than the height was made for.
    const QStringList lines = linesFor(room);
    const QFontMetricsF metrics(look_.font);
    double widest = 0;
    for (const QString &line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const double content = widest + iconsWidth();
    double left = inner.left();
    // Icons and text are centred as one group. An inner width of 176 with a 90 px line and one
    // icon starts it (176 - 116) / 2 = 30 px in; without AlignHCenter it starts at the left
    // padding.
    if (look_.alignment & Qt::AlignHCenter)
        left += std::max(0.0, (inner.width() - content) / 2.0);
    const double iconTop = inner.center().y() - kSheetIconSize / 2.0;
    if (leadingIcon_) {
        Icon::paint(
            painter, QRectF(left, iconTop, kSheetIconSize, kSheetIconSize), leadingIcon_, ink);
        left += kSheetIconSize + kIconGap;
    }
    painter.setPen(ink);
    // The text box is only as wide as the widest line, so the icons sit right beside the text and
    // the alignment just places shorter lines within the group.
    paintLines(painter,
        lines,
        look_.font,
        QRectF(left, inner.top(), std::ceil(widest) + 1, inner.height()),
        look_.alignment);
    if (trailingIcon_) {
        left += std::ceil(widest) + 1 + kIconGap;
        Icon::paint(
            painter, QRectF(left, iconTop, kSheetIconSize, kSheetIconSize), trailingIcon_, ink);
    }
}

SquareIconButton::SquareIconButton(char16_t codePoint, QString toolTip, Look look, QWidget *parent)
    : QAbstractButton(parent)
    , codePoint_(codePoint)
    , look_(std::move(look))
{
    setToolTip(toolTip);
    // The button has no text, so the tooltip also serves as its name for screen readers.
    setAccessibleName(toolTip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(look_.side, look_.side);
}

QSize SquareIconButton::sizeHint() const
{
    return { look_.side, look_.side };
}

void SquareIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(look_.border.isValid() ? QPen(look_.border, hasFocus() ? 2 : 1) : Qt::NoPen);
    painter.setBrush(look_.fill.isValid() ? QBrush(look_.fill) : Qt::NoBrush);
    painter.drawRoundedRect(frame, look_.radius, look_.radius);
    const double offset = (look_.side - look_.iconSize) / 2.0;
    Icon::paint(painter,
        QRectF(offset, offset, look_.iconSize, look_.iconSize),
        codePoint_,
        isEnabled() ? look_.icon : faded(look_.icon));
}

SparesAmountButton::SparesAmountButton(
    QString amount, QString unit, QColor text, QColor muted, QWidget *parent)
    : QAbstractButton(parent)
    , unit_(std::move(unit))
    , textColor_(std::move(text))
    , muted_(std::move(muted))
{
    setText(std::move(amount));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

// At least 52 px wide, else the wider of the two texts plus 8: 60.3 px gives 61 + 8 = 69. The 6 px
// of extra height cover the 4 px that paintEvent() puts between number and unit, with 2 to spare.
QSize SparesAmountButton::sizeHint() const
{
    const QFontMetricsF big(colorSheetFont(24, QFont::Bold));
    const QFontMetricsF small(colorSheetFont(11));
    const double width = std::max(big.horizontalAdvance(text()), small.horizontalAdvance(unit_));
    return { std::max(52, static_cast<int>(std::ceil(width)) + 8),
        static_cast<int>(std::ceil(big.height() + small.height())) + 6 };
}

void SparesAmountButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont big = colorSheetFont(24, QFont::Bold);
    const QFont small = colorSheetFont(11);
    const QFontMetricsF bigMetrics(big);
    const double numberWidth = bigMetrics.horizontalAdvance(text());
    painter.setFont(big);
    painter.setPen(textColor_);
    const QRectF number(0, 0, width(), bigMetrics.height());
    painter.drawText(number, Qt::AlignCenter, text());
    // The dotted line under the number says it can be pressed.
    const double underline = number.bottom() + 1;
    painter.setPen(QPen(muted_, 1, hasFocus() ? Qt::SolidLine : Qt::DotLine));
    painter.drawLine(QPointF((width() - numberWidth) / 2.0, underline),
        QPointF((width() + numberWidth) / 2.0, underline));
    painter.setFont(small);
    painter.setPen(muted_);
    painter.drawText(QRectF(0, underline + 3, width(), height() - underline - 3),
        Qt::AlignHCenter | Qt::AlignTop,
        unit_);
}

} // namespace mosalo
