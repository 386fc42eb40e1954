#include "widgets/picker_option_row.h"

#include "styles/app_theme.h"
#include "widgets/icon.h"

#include <QPainter>

namespace mosalo {

namespace {
constexpr int kMark = 22;
constexpr int kIcon = 22;
constexpr int kSidePadding = 20;
constexpr int kLabelSize = 16;
constexpr int kSubtitleSize = 13;
constexpr int kTagSize = 11;
} // namespace

PickerOptionRow::PickerOptionRow(Option option, const AppTheme &theme, QWidget *parent)
    : QAbstractButton(parent), option_(std::move(option)), theme_(theme)
{
    setCursor(Qt::PointingHandCursor);
    setText(option_.label);
    setCheckable(false);
    setAccessibleName(option_.label);
    connect(&theme_, &AppTheme::changed, this, qOverload<>(&QWidget::update));
}

QSize PickerOptionRow::sizeHint() const
{
    return {320, option_.subtitle.isEmpty() ? 52 : 64};
}

void PickerOptionRow::paintEvent(QPaintEvent *)
{
    const ThemeData &t = theme_.app();
    const QColor accent = currencyAccentOf(t);
    const QColor grey = QColor::fromRgba(t.isDark() ? Greys::grey500 : Greys::grey600);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    if (option_.selected) {
        QColor highlight = accent;
        highlight.setAlphaF(0.15f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(highlight);
        painter.drawRoundedRect(QRectF(rect()).adjusted(8, 2, -8, -2), 10, 10);
    }

    int x = kSidePadding;
    const QRectF mark(x, (height() - kMark) / 2.0, kMark, kMark);
    if (option_.selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawEllipse(mark);
        Icon::paint(painter, mark.adjusted(4, 4, -4, -4), Icons::check, Qt::white);
    } else {
        painter.setPen(QPen(grey, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(mark.adjusted(1, 1, -1, -1));
    }
    x += kMark + 14;

    if (option_.icon != 0) {
        Icon::paint(painter, QRectF(x, (height() - kIcon) / 2.0, kIcon, kIcon), option_.icon,
                    option_.selected ? accent : grey);
        x += kIcon + 12;
    }

    QFont label = t.text.titleMedium.font();
    label.setPixelSize(kLabelSize);
    label.setWeight(option_.selected ? QFont::DemiBold : QFont::Normal);
    const QFontMetrics labelMetrics(label);
    const int labelWidth = labelMetrics.horizontalAdvance(option_.label);
    const int labelTop = option_.subtitle.isEmpty() ? (height() - labelMetrics.height()) / 2
                                                    : height() / 2 - labelMetrics.height() + 2;
    painter.setFont(label);
    painter.setPen(option_.selected ? accent : t.scheme.onSurface);
    painter.drawText(QRect(x, labelTop, labelWidth + 1, labelMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, option_.label);

    if (!option_.tag.isEmpty()) {
        QFont tagFont = label;
        tagFont.setPixelSize(kTagSize);
        tagFont.setWeight(QFont::Medium);
        const QFontMetrics tagMetrics(tagFont);
        const QRectF tag(x + labelWidth + 8, labelTop + (labelMetrics.height() - tagMetrics.height() - 4) / 2.0,
                         tagMetrics.horizontalAdvance(option_.tag) + 12, tagMetrics.height() + 4);
        QColor tagFill = grey;
        tagFill.setAlphaF(0.18f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tagFill);
        painter.drawRoundedRect(tag, 4, 4);
        painter.setFont(tagFont);
        painter.setPen(grey);
        painter.drawText(tag, Qt::AlignCenter, option_.tag);
    }

    if (!option_.subtitle.isEmpty()) {
        QFont subtitle = t.text.bodySmall.font();
        subtitle.setPixelSize(kSubtitleSize);
        painter.setFont(subtitle);
        painter.setPen(grey);
        painter.drawText(QRect(x, height() / 2 + 2, width() - x - kSidePadding, height() / 2 - 2),
                         Qt::AlignLeft | Qt::AlignTop, option_.subtitle);
    }
}

} // namespace mosalo
