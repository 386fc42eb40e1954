/*
 * Draws and measures the dashed chip that stands after a kit's tags. The size hints and the static
 * paint() both take their padding from the regular chip metrics and the icon's share from
 * iconRoom(), so the room asked for matches what is drawn. The setters ask for a new layout and a
 * repaint when a value really changes, and paintEvent() passes the widget's state on to paint().
 */
#include "pages/tags/views/tag_add_chip.h"

#include "pages/tags/views/tag_chip.h"
#include "styles/app_theme.h"
#include "styles/theme_data.h"
#include "widgets/icon.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

namespace mosalo {

namespace {
constexpr char16_t kChipAddIcon = 0xE145; // "add"
constexpr int kIconSide = 16;
constexpr int kIconGap = 4;
// The outline: 1.5 wide, inset by half of that, in dashes of 4 with gaps of 3.
constexpr double kOutlineWidth = 1.5;
constexpr double kDash = 4.0;
constexpr double kGap = 3.0;

// With the icon this is 16 + 4 = 20, the gap before the label included.
int iconRoom(bool showIcon)
{
    return showIcon ? kIconSide + kIconGap : 0;
}
} // namespace

QColor tagAddChipColor(const ThemeData &theme)
{
    return theme.isDark() ? QColor(0xFF, 0x79, 0xC6) : QColor(0xC2, 0x00, 0x9C);
}

TagAddChip::TagAddChip(QString label, bool showIcon, QWidget *parent)
    : QWidget(parent)
    , label_(std::move(label))
    , showIcon_(showIcon)
{
    setObjectName(QStringLiteral("tagAddChip"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // As wide as its content at most; narrower, the label gives way.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void TagAddChip::setLabel(const QString &label)
{
    if (label == label_)
        return;
    label_ = label;
    updateGeometry();
    update();
}

void TagAddChip::setShowIcon(bool showIcon)
{
    if (showIcon == showIcon_)
        return;
    showIcon_ = showIcon;
    updateGeometry();
    update();
}

// With a padding of 10, the icon and a label 50 wide, the chip is 20 + 20 + 50 = 90 wide.
QSize TagAddChip::sizeHint() const
{
    const int padding = tagChipMetrics(TagChipSize::regular).padding;
    return { 2 * padding + iconRoom(showIcon_)
            + tagChipTextWidth(label_, TagChipSize::regular, this),
        tagChipHeight(TagChipSize::regular) };
}

// The label's width is left out, since paint() can cut the label down to nothing.
QSize TagAddChip::minimumSizeHint() const
{
    const int padding = tagChipMetrics(TagChipSize::regular).padding;
    return { 2 * padding + iconRoom(showIcon_), tagChipHeight(TagChipSize::regular) };
}

void TagAddChip::paint(QPainter &painter,
    const QRectF &box,
    const QString &label,
    bool showIcon,
    const ThemeData &theme)
{
    if (box.width() <= 0 || box.height() <= 0)
        return;
    const TagChipMetrics metrics = tagChipMetrics(TagChipSize::regular);
    const QColor color = tagAddChipColor(theme);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Flat caps end each dash at its exact length; other caps would stretch the dashes into the
    // gaps.
    QPen pen(color, kOutlineWidth, Qt::CustomDashLine, Qt::FlatCap);
    // Qt measures dashes in pen widths.
    pen.setDashPattern({ kDash / kOutlineWidth, kGap / kOutlineWidth });
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on its path, so moving the path in by 0.75 keeps the whole stroke inside
    // the box.
    const double inset = kOutlineWidth / 2.0;
    painter.drawRoundedRect(
        box.adjusted(inset, inset, -inset, -inset), metrics.radius, metrics.radius);

    QRectF content = box.adjusted(metrics.padding, 0, -metrics.padding, 0);
    if (showIcon && content.width() > 0) {
        const QRectF icon(
            content.left(), content.center().y() - kIconSide / 2.0, kIconSide, kIconSide);
        Icon::paint(painter, icon, kChipAddIcon, color);
        // This moves the left edge alone, so the width may drop below zero in a narrow chip; the
        // test before the label catches that.
        content.setLeft(content.left() + iconRoom(true));
    }
    if (content.width() > 0) {
        // Font and metrics both use the painter's device, so the label is cut at the resolution it
        // is drawn in.
        const QFont font = tagChipLabelFont(TagChipSize::regular, painter.device());
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(content,
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            QFontMetricsF(font, painter.device())
                .elidedText(label, Qt::ElideRight, content.width()));
    }
    painter.restore();
}

void TagAddChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), label_, showIcon_, AppTheme::of(this).rolesFor(this));
}

void TagAddChip::changeEvent(QEvent *event)
{
    // The colour is not stored but taken from the theme during painting, so a repaint picks up the
    // new one.
    if (isThemeChange(event))
        update();
    QWidget::changeEvent(event);
}

} // namespace mosalo
