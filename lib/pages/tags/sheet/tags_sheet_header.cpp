/*
 * Places up to two text buttons and a title block by hand, without a layout. The setters store
 * what a button shows as its text and properties, compute its size from the same font and paddings
 * that the painter uses, and then call arrange(). Since arrange() is also run on every resize,
 * positions follow both content and width. A change to the paddings or the font has to reach
 * painter and size alike, or labels get elided although there is room.
 */
#include "pages/tags/sheet/tags_sheet_header.h"

#include "pages/tags/sheet/tags_sheet_button.h"
#include "pages/tags/sheet/tags_sheet_text.h"
#include "styles/theme_data.h"
#include "widgets/icon.h"

#include <QFontMetrics>
#include <QPainter>

namespace mosalo {

namespace {
constexpr int kButtonMin = 44;
constexpr int kButtonPadding = 8;
constexpr int kIconSize = 24;
constexpr int kLabelSize = 16;
constexpr int kTitleSize = 17;
constexpr int kSubtitleSize = 12;
constexpr int kSideMargin = 4;

// Icon and label are kept as properties of the button, so that the painter and the size
// agree on what is shown.
constexpr char kIconProperty[] = "sheetIcon";
constexpr char kBoldProperty[] = "sheetBold";

QFont labelFont(bool bold)
{
    return tagsSheetFont(kLabelSize, bold ? QFont::DemiBold : QFont::Normal);
}

void paintHeaderButton(QPainter &painter,
    const TagsSheetButton &button,
    const TagsSheetTones &tones,
    TagsSheetButton::Look look)
{
    QColor color = tones.strongAccent;
    // Only a press changes the look, by fading icon and label together; hovering has no effect
    // here.
    if (look.pressed)
        color.setAlphaF(0.6);
    // A button whose property was never set reads as 0, which means no icon.
    const auto icon = static_cast<char16_t>(button.property(kIconProperty).toUInt());
    int x = kButtonPadding;
    const QRect box = button.rect();
    if (icon) {
        Icon::paint(painter,
            QRectF(x, (box.height() - kIconSize) / 2.0, kIconSize, kIconSize),
            icon,
            color);
        x += kIconSize;
    }
    const QFont font = labelFont(button.property(kBoldProperty).toBool());
    painter.setFont(font);
    painter.setPen(color);
    // The label starts right after the icon: at 8 without one, at 8 + 24 = 32 with one. When
    // arrange() gives the button less than its hint, the label is elided to this box.
    const QRect textBox(x, 0, box.width() - x - kButtonPadding, box.height());
    painter.drawText(textBox,
        Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(font).elidedText(button.text(), Qt::ElideRight, textBox.width()));
}
} // namespace

TagsSheetHeader::TagsSheetHeader(QWidget *parent)
    : QWidget(parent)
{
    leading_ = new TagsSheetButton(QSize(kButtonMin, kButtonMin), paintHeaderButton, this);
    leading_->setObjectName(QStringLiteral("tagsSheetLeading"));
    trailing_ = new TagsSheetButton(QSize(kButtonMin, kButtonMin), paintHeaderButton, this);
    trailing_->setObjectName(QStringLiteral("tagsSheetTrailing"));
    title_ = new TagsSheetText(
        &TagsSheetTones::text, kTitleSize, QFont::DemiBold, false, Qt::AlignHCenter, this);
    title_->setObjectName(QStringLiteral("tagsSheetTitle"));
    subtitle_ = new TagsSheetText(&TagsSheetTones::secondaryText,
        kSubtitleSize,
        QFont::Normal,
        false,
        Qt::AlignHCenter,
        this);
    subtitle_->setObjectName(QStringLiteral("tagsSheetSubtitle"));
    // Hidden explicitly, so that arrange() counts them as taking no room until a setter shows
    // them.
    leading_->hide();
    trailing_->hide();
    subtitle_->hide();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TagsSheetHeader::setButton(
    TagsSheetButton *button, bool shown, const QString &label, char16_t icon, bool bold)
{
    button->setText(label);
    button->setAccessibleName(label);
    button->setProperty(kIconProperty, static_cast<uint>(icon));
    button->setProperty(kBoldProperty, bold);
    // Mirrors paintHeaderButton(). A label 50 wide with an icon needs 16 + 24 + 50 + 1 = 91; one
    // 20 wide without an icon comes to 37 and is raised to 44 below.
    const int width = kButtonPadding * 2 + (icon ? kIconSize : 0)
        + QFontMetrics(labelFont(bold)).horizontalAdvance(label) + 1;
    button->setHint(QSize(qMax(kButtonMin, width), kButtonMin));
    button->setVisible(shown);
    button->update();
    // Must follow the new hint and visibility, because arrange() reads both.
    arrange();
}

void TagsSheetHeader::setLeading(bool shown, const QString &label, char16_t icon, bool bold)
{
    setButton(leading_, shown, label, icon, bold);
}

void TagsSheetHeader::setTrailing(bool shown, const QString &label, bool bold)
{
    setButton(trailing_, shown, label, 0, bold);
}

void TagsSheetHeader::setTitle(const QString &title)
{
    title_->setText(title);
    setAccessibleName(title);
}

void TagsSheetHeader::setSubtitle(const std::optional<QString> &subtitle)
{
    subtitle_->setText(subtitle.value_or(QString()));
    subtitle_->setVisible(subtitle.has_value());
    arrange();
}

QSize TagsSheetHeader::sizeHint() const
{
    return { 320, kHeight };
}

QSize TagsSheetHeader::minimumSizeHint() const
{
    return { 0, kHeight };
}

void TagsSheetHeader::resizeEvent(QResizeEvent *)
{
    arrange();
}

void TagsSheetHeader::arrange()
{
    const int w = width();
    const int h = height();
    // Asks whether the button would show if the header did, so the positions are also right when
    // they are computed before the header itself is on screen.
    const int leadWidth = leading_->isVisibleTo(this) ? leading_->sizeHint().width() : 0;
    const int trailWidth = trailing_->isVisibleTo(this) ? trailing_->sizeHint().width() : 0;
    // Each button keeps at most a third of the width, so the title always has room.
    const int leadShown = qMin(leadWidth, w / 3);
    // At a width of 320 a third is 106: a button that wants 91 gets it, one that wants 150 is cut
    // to 106.
    const int trailShown = qMin(trailWidth, w / 3);
    leading_->setGeometry(kSideMargin, (h - kButtonMin) / 2, leadShown, kButtonMin);
    trailing_->setGeometry(
        w - kSideMargin - trailShown, (h - kButtonMin) / 2, trailShown, kButtonMin);
    // Centred on the whole width: the same room on both sides.
    const int side = kSideMargin + qMax(leadShown, trailShown) + 4;
    // The wider button sets the margin for both sides. With 91 and 106 at a width of 320, side is
    // 4 + 106 + 4 = 114 and the text gets 92; a very narrow header gives 0 instead of a negative
    // width.
    const int textWidth = qMax(0, w - 2 * side);
    const int titleHeight = title_->sizeHint().height();
    if (subtitle_->isVisibleTo(this)) {
        const int subHeight = subtitle_->sizeHint().height();
        // Title and subtitle are centred as one block: with heights 20 and 15 in 48, the title
        // starts at 6 and the subtitle at 26.
        const int top = (h - titleHeight - subHeight) / 2;
        title_->setGeometry(side, top, textWidth, titleHeight);
        subtitle_->setGeometry(side, top + titleHeight, textWidth, subHeight);
    } else {
        title_->setGeometry(side, (h - titleHeight) / 2, textWidth, titleHeight);
    }
}

} // namespace mosalo
