/*
 * Paints one selectable row of a picker and keeps its texts in the current language. The option is
 * fixed at construction; retranslate() resolves its texts then and on each language change, and
 * sizeHint() and paintEvent() read the results. Painting runs left to right with a moving x, so
 * the label, tag and subtitle depend on whether an icon came before.
 */
#include "widgets/picker_option_row.h"

#include "styles/app_theme.h"
#include "widgets/icon.h"

#include <QEvent>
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

PickerOptionRow::PickerOptionRow(Option option, QWidget *parent)
    : QAbstractButton(parent)
    , option_(std::move(option))
{
    useAppRoles(this);
    setCursor(Qt::PointingHandCursor);
    // A click only emits the button's signals; the mark comes from option_.selected, not from a
    // checked state.
    setCheckable(false);
    retranslate();
}

void PickerOptionRow::retranslate()
{
    setText(option_.label.text(this));
    setAccessibleName(text());
    subtitle_ = option_.subtitle.text(this);
    tag_ = option_.tag.text(this);
    // A translation may gain or lose its subtitle, which changes the height sizeHint() asks for.
    updateGeometry();
    update();
}

void PickerOptionRow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QAbstractButton::changeEvent(event);
}

QSize PickerOptionRow::sizeHint() const
{
    return { 320, subtitle_.isEmpty() ? 52 : 64 };
}

void PickerOptionRow::paintEvent(QPaintEvent *)
{
    const ThemeData &t = AppTheme::of(this).rolesFor(this);
    const QColor accent = currencyAccentOf(t);
    const QColor grey = QColor::fromRgba(t.isDark() ? Greys::grey500 : Greys::grey600);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    if (option_.selected) {
        QColor highlight = accent;
        highlight.setAlphaF(0.15f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(highlight);
        // The inset of 2 above and below leaves a gap of 4 between the highlights of rows that
        // touch.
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
        // The 2 px pen is centred on its path, so an inset of 1 keeps the ring within the same 22
        // px as the filled mark.
        painter.drawEllipse(mark.adjusted(1, 1, -1, -1));
    }
    // The text starts at 20 + 22 + 14 = 56, or at 56 + 22 + 12 = 90 after an icon.
    x += kMark + 14;

    if (option_.icon != 0) {
        Icon::paint(painter,
            QRectF(x, (height() - kIcon) / 2.0, kIcon, kIcon),
            option_.icon,
            option_.selected ? accent : grey);
        x += kIcon + 12;
    }

    QFont label = t.text.titleMedium.font();
    label.setPixelSize(kLabelSize);
    label.setWeight(option_.selected ? QFont::DemiBold : QFont::Normal);
    const QFontMetrics labelMetrics(label);
    const int labelWidth = labelMetrics.horizontalAdvance(text());
    // With a subtitle, the label's box ends at height() / 2 + 2, just where the subtitle's begins:
    // in a row 64 high with a 20 px label, the label runs from 14 to 34.
    const int labelTop = subtitle_.isEmpty() ? (height() - labelMetrics.height()) / 2
                                             : height() / 2 - labelMetrics.height() + 2;
    painter.setFont(label);
    painter.setPen(option_.selected ? accent : t.scheme.onSurface);
    painter.drawText(QRect(x, labelTop, labelWidth + 1, labelMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        text());

    if (!tag_.isEmpty()) {
        QFont tagFont = label;
        tagFont.setPixelSize(kTagSize);
        tagFont.setWeight(QFont::Medium);
        const QFontMetrics tagMetrics(tagFont);
        // The tag follows the measured label, so the width has to come from the font and weight
        // the label is drawn in. It has 6 px of padding at each side and 2 above and below, and is
        // centred on the label's line: a 14 px tag text gives an 18 px box, 1 px below the top of
        // a 20 px label.
        const QRectF tag(x + labelWidth + 8,
            labelTop + (labelMetrics.height() - tagMetrics.height() - 4) / 2.0,
            tagMetrics.horizontalAdvance(tag_) + 12,
            tagMetrics.height() + 4);
        QColor tagFill = grey;
        tagFill.setAlphaF(0.18f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tagFill);
        painter.drawRoundedRect(tag, 4, 4);
        painter.setFont(tagFont);
        painter.setPen(grey);
        painter.drawText(tag, Qt::AlignCenter, tag_);
    }

    if (!subtitle_.isEmpty()) {
        QFont subtitle = t.text.bodySmall.font();
        subtitle.setPixelSize(kSubtitleSize);
        painter.setFont(subtitle);
        painter.setPen(grey);
        // The box reaches the bottom of the row: 34 + 30 = 64 for a row of that height.
        painter.drawText(QRect(x, height() / 2 + 2, width() - x - kSidePadding, height() / 2 - 2),
            Qt::AlignLeft | Qt::AlignTop,
            subtitle_);
    }
}

} // namespace mosalo
