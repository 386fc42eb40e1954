/*
 * Measures and draws tag chips in four sizes, as a widget with an optional remove button or
 * straight onto a painter. The free functions turn a size into metrics, font, text width and
 * height, and both ways of drawing build on them. In the widget, removeRoom() ties the parts
 * together: the size hints add it, labelBox() takes it off the label, and placeRemoveButton() puts
 * the button into the space it leaves. A click on that button ends in the owner's callback, which
 * gets a copy of the tag.
 */
#include "pages/tags/views/tag_chip.h"

#include "l10n/texts/tags_texts.h"
#include "pages/tags/views/tag_tones.h"
#include "styles/app_fonts.h"
#include "styles/app_theme.h"
#include "styles/icon_codes.h"
#include "widgets/icon.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QPainter>

#include <cmath>

namespace mosalo {

namespace {
// Between the label and the remove button.
constexpr int kRemoveGap = 3;

// The close icon is one pixel larger than the label's font.
int removeIconSide(TagChipSize size)
{
    // A font of 11.5 gives 12.5, rounded up to 13.
    return static_cast<int>(std::ceil(tagChipMetrics(size).fontSize + 1.0));
}
} // namespace

QString toString(TagChipSize size)
{
    switch (size) {
    case TagChipSize::regular:
        return QStringLiteral("TagChipSize.regular");
    case TagChipSize::small:
        return QStringLiteral("TagChipSize.small");
    case TagChipSize::large:
        return QStringLiteral("TagChipSize.large");
    case TagChipSize::desktop:
        return QStringLiteral("TagChipSize.desktop");
    }
    return QStringLiteral("TagChipSize.regular");
}

// The rows are filled by position, so a field added to or moved within TagChipMetrics has to be
// followed in each of them.
TagChipMetrics tagChipMetrics(TagChipSize size)
{
    switch (size) {
    case TagChipSize::regular:
        return { 28, 6, 10, 14.0, QFont::Medium, 1.2 };
    case TagChipSize::small:
        return { 22, 5, 7, 12.0, QFont::Medium, 1.2 };
    case TagChipSize::large:
        return { 36, 8, 14, 17.0, QFont::DemiBold, 1.2 };
    case TagChipSize::desktop:
        return { 20, 4, 6, 11.5, QFont::Medium, 1.2 };
    }
    return {};
}

QFont tagTextFont(double pixelSize, QFont::Weight weight, const QPaintDevice *device)
{
    QFont font(uiFontFamily());
    if (pixelSize == std::floor(pixelSize)) {
        font.setPixelSize(static_cast<int>(pixelSize));
    } else {
        // QFont takes whole pixel sizes only; a point size is turned into pixels at the
        // resolution of the device the text is drawn on.
        const int dpi = device != nullptr ? device->logicalDpiY() : 96;
        // At 96 dpi, 11.5 pixels become 11.5 * 72 / 96 = 8.625 points. A device that reports no
        // resolution counts as 96, which also avoids a division by zero.
        font.setPointSizeF(pixelSize * 72.0 / (dpi > 0 ? dpi : 96));
    }
    font.setWeight(weight);
    return font;
}

QFont tagChipLabelFont(TagChipSize size, const QPaintDevice *device)
{
    const TagChipMetrics metrics = tagChipMetrics(size);
    return tagTextFont(metrics.fontSize, metrics.weight, device);
}

// Rounded up with one pixel to spare, so that a chip at its preferred width does not cut its label
// over a fraction: an advance of 41.3 gives 43.
int tagChipTextWidth(const QString &text, TagChipSize size, const QPaintDevice *device)
{
    const QFontMetricsF metrics(tagChipLabelFont(size, device), device);
    return static_cast<int>(std::ceil(metrics.horizontalAdvance(text))) + 1;
}

// For a font of 14 the text line needs 14 * 1.2 = 16.8, so 17, and the minimum height decides; the
// line height takes over only if a font outgrows its chip.
int tagChipHeight(TagChipSize size)
{
    const TagChipMetrics metrics = tagChipMetrics(size);
    return std::max(
        metrics.minHeight, static_cast<int>(std::ceil(metrics.fontSize * metrics.lineHeight)));
}

// The close icon after the label. It reacts over the whole chip height and the chip's end
// padding, so that a small icon is easy to hit.
class TagChip::RemoveButton final : public QWidget {
public:
    // The chip is the parent as well, so it owns the button and the plain pointer needs no check.
    explicit RemoveButton(TagChip *chip)
        : QWidget(chip)
        , chip_(chip)
    {
        setObjectName(QStringLiteral("tagRemoveButton"));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const TagTones tones = TagTones::of(AppTheme::of(this).rolesFor(this), chip_->tag_.color);
        const int side = removeIconSide(chip_->size_);
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // The icon sits right after the gap; the rest of the button is the chip's end padding.
        const QRectF icon(kRemoveGap, (height() - side) / 2.0, side, side);
        Icon::paint(painter, icon, Icons::close, tones.foreground);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // Accepting the left press makes the release come here too; other buttons pass on to the
        // chip.
        event->setAccepted(event->button() == Qt::LeftButton);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Releasing outside the button cancels the removal.
        if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
            return;
        event->accept();
        // The callback may delete the chip (the tag leaves the list that shows it), so it runs
        // from copies and nothing here touches the chip afterwards.
        const OnRemove onRemove = chip_->onRemove_;
        const Tag tag = chip_->tag_;
        // The constructor makes this button only for a chip with a callback, so no test for an
        // empty one is needed.
        onRemove(tag);
    }

private:
    TagChip *chip_ = nullptr;
};

TagChip::TagChip(Tag tag, TagChipSize size, OnRemove onRemove, QWidget *parent)
    : QWidget(parent)
    , tag_(std::move(tag))
    , size_(size)
    , onRemove_(std::move(onRemove))
{
    setObjectName(QStringLiteral("tagChip"));
    // As wide as its content at most; narrower, the label gives way.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // Tests the member, because the parameter of nearly the same name has been moved from by now.
    if (onRemove_)
        removeButton_ = new RemoveButton(this);
    // Has to follow the button's creation, as the text it sets belongs to the button.
    retranslate();
}

TagChip::~TagChip() = default;

void TagChip::setTag(const Tag &tag)
{
    if (tag == tag_)
        return;
    // Only the label affects the width; a new colour needs no new layout. The comparison has to
    // come before tag_ is overwritten.
    const bool resized = tag.label != tag_.label;
    tag_ = tag;
    // The button's tooltip and accessible name contain the label, so they are renewed from the new
    // tag_.
    retranslate();
    if (resized)
        updateGeometry();
    update();
    // The close icon takes its tone from the tag's colour.
    if (removeButton_)
        removeButton_->update();
}

// For a label font of 14 this is 3 + 15 = 18. The chip's end padding is not included, although the
// button covers it.
int TagChip::removeRoom() const
{
    return removeButton_ ? kRemoveGap + removeIconSide(size_) : 0;
}

// A chip 100 wide with a padding of 10 and a remove room of 18 leaves 100 - 20 - 18 = 62 for the
// label. In a very narrow chip the width stops at zero.
QRectF TagChip::labelBox() const
{
    const int padding = tagChipMetrics(size_).padding;
    return QRectF(padding, 0, std::max(0, width() - 2 * padding - removeRoom()), height());
}

QString TagChip::shownLabel() const
{
    const QFontMetricsF metrics(tagChipLabelFont(size_, this), this);
    return metrics.elidedText(tag_.label, Qt::ElideRight, labelBox().width());
}

// Adds up the same parts that labelBox() subtracts, so at this width the label is shown in full.
QSize TagChip::sizeHint() const
{
    const int padding = tagChipMetrics(size_).padding;
    return { 2 * padding + tagChipTextWidth(tag_.label, size_, this) + removeRoom(),
        tagChipHeight(size_) };
}

// The label may shrink to nothing, while the padding and the remove button keep their room.
QSize TagChip::minimumSizeHint() const
{
    const int padding = tagChipMetrics(size_).padding;
    return { 2 * padding + removeRoom(), tagChipHeight(size_) };
}

// For drawing without a widget: there is no remove button here, so the label may use everything
// between the paddings.
void TagChip::paint(QPainter &painter,
    const QRectF &box,
    const QString &label,
    TagColor color,
    TagChipSize size,
    const ThemeData &theme)
{
    if (box.width() <= 0 || box.height() <= 0)
        return;
    const TagChipMetrics metrics = tagChipMetrics(size);
    const TagTones tones = TagTones::of(theme, color);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tones.background);
    painter.drawRoundedRect(box, metrics.radius, metrics.radius);
    const QRectF text = box.adjusted(metrics.padding, 0, -metrics.padding, 0);
    if (text.width() > 0) {
        // The font depends on the device for fractional sizes, so it is built for the one being
        // painted on.
        const QFont font = tagChipLabelFont(size, painter.device());
        const QFontMetricsF fontMetrics(font, painter.device());
        painter.setFont(font);
        painter.setPen(tones.foreground);
        painter.drawText(text,
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            fontMetrics.elidedText(label, Qt::ElideRight, text.width()));
    }
    painter.restore();
}

// Does not go through paint(), because the label has to stop before the remove button. A change to
// the chip's look belongs in both.
void TagChip::paintEvent(QPaintEvent *)
{
    const TagChipMetrics metrics = tagChipMetrics(size_);
    const TagTones tones = TagTones::of(AppTheme::of(this).rolesFor(this), tag_.color);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tones.background);
    painter.drawRoundedRect(QRectF(rect()), metrics.radius, metrics.radius);
    painter.setFont(tagChipLabelFont(size_, this));
    painter.setPen(tones.foreground);
    painter.drawText(
        labelBox(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownLabel());
}

void TagChip::resizeEvent(QResizeEvent *)
{
    placeRemoveButton();
}

void TagChip::placeRemoveButton()
{
    if (!removeButton_)
        return;
    const int padding = tagChipMetrics(size_).padding;
    // With a width of 100, a padding of 10 and a room of 18 the button starts at 72, right where
    // the label box ends. Its 28 pixels hold the gap of 3, the icon of 15 and the end padding of
    // 10.
    const int start = std::max(0, width() - padding - removeRoom());
    removeButton_->setGeometry(start, 0, width() - start, height());
}

void TagChip::retranslate()
{
    if (!removeButton_)
        return;
    const QString text = TagsTexts::of(this).tagRemove(tag_.label);
    removeButton_->setToolTip(text);
    removeButton_->setAccessibleName(text);
}

void TagChip::changeEvent(QEvent *event)
{
    // A new language touches just the remove button's texts, as the label is the tag's own; a new
    // theme just the colours read while painting.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (isThemeChange(event))
        update();
    QWidget::changeEvent(event);
}

} // namespace mosalo
