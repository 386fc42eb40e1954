/*
 * Shows a kit's tags and an add chip in wrapping lines that together act as one button. render()
 * matches the ids with the repository's current tags, brings the chip widgets in step with them
 * and calls arrange(), which places whatever items() lists. The size queries run the same
 * arrange() without moving anything, so the promised height and the real layout come from one
 * calculation. Mouse and key input is handled by the strip itself and ends in activate().
 */
#include "pages/tags/views/kit_tags_strip.h"

#include "l10n/texts/tags_texts.h"
#include "pages/tags/views/tag_add_chip.h"
#include "pages/tags/views/tag_chip.h"
#include "repos/tags/tags_repository.h"
#include "styles/app_theme.h"
#include "widgets/icon.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace mosalo {

namespace {
constexpr char16_t kStripTagIcon = 0xF05B; // "sell"
constexpr int kTagIconSide = 18;
constexpr int kItemSpacing = 8; // between items and between lines
constexpr int kCardRadius = 12;
constexpr int kCardMinHeight = 52;
constexpr int kCardStartMargin = 16;
constexpr int kCardMargin = 12;
constexpr int kFlatMargin = 8; // above and below
constexpr QRgb kTagIconDark = 0xFFB0B0B0;

// A card has a wider start margin; the flat form has no side margins, so its items begin at the
// widget's edge.
QMargins marginsOf(bool card)
{
    return card ? QMargins(kCardStartMargin, kCardMargin, kCardMargin, kCardMargin)
                : QMargins(0, kFlatMargin, 0, kFlatMargin);
}

QColor tagIconColor(const ThemeData &theme)
{
    return QColor::fromRgb(theme.isDark() ? kTagIconDark : Greys::grey700);
}
} // namespace

KitTagsStrip::KitTagsStrip(TagsRepository *tags,
    QStringList tagIds,
    std::function<void()> open,
    bool card,
    QWidget *parent)
    : QWidget(parent)
    , repository_(tags)
    , tagIds_(std::move(tagIds))
    , open_(std::move(open))
    , card_(card)
{
    setObjectName(QStringLiteral("kitTagsStrip"));
    // The strip belongs to the phone layout's kit page and editor.
    useAppRoles(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setAttribute(Qt::WA_Hover);
    // Without a callback the strip takes no focus and shows no hand, so it does not look
    // clickable.
    if (open_) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    // The icon gets its real colour in render(), and the add chip below gets its label in
    // retranslate().
    tagIcon_ = new Icon(kStripTagIcon, QColor(), kTagIconSide, this);
    tagIcon_->setObjectName(QStringLiteral("kitTagsIcon"));
    addChip_ = new TagAddChip(QString(), true, this);
    if (repository_) {
        // When destroyed is emitted the QPointer already reads null, so render() then takes its
        // empty branch.
        connect(
            &repository_->tagsStream(), &ReplayingValueBase::changed, this, &KitTagsStrip::render);
        // A repository that goes leaves no tags to show.
        connect(repository_, &QObject::destroyed, this, &KitTagsStrip::render);
    }
    render();
    // render() calls this itself just when tags appear or vanish, so a strip that starts without
    // tags would keep a blank add label.
    retranslate();
}

KitTagsStrip::~KitTagsStrip() = default;

void KitTagsStrip::setTagIds(const QStringList &tagIds)
{
    if (tagIds == tagIds_)
        return;
    tagIds_ = tagIds;
    render();
}

void KitTagsStrip::render()
{
    QList<Tag> next
        = repository_ ? kitTagsInOrder(repository_->currentTags(), tagIds_) : QList<Tag> {};
    // Has to be read before shown_ is replaced, for the comparison further down.
    const bool hadTags = !shown_.isEmpty();
    shown_ = std::move(next);
    // Chips are matched by position, not by tag: going from 3 tags to 2 deletes the last chip and
    // gives the first two their new tags through setTag().
    while (chips_.size() > shown_.size())
        delete chips_.takeLast();
    for (qsizetype i = 0; i < shown_.size(); ++i) {
        if (i < chips_.size()) {
            chips_.at(i)->setTag(shown_.at(i));
            continue;
        }
        auto *chip = new TagChip(shown_.at(i), TagChipSize::regular, {}, this);
        // Clicks on a chip belong to the strip.
        chip->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A child added to a parent that is already visible stays hidden until it is shown.
        chip->show();
        chips_.append(chip);
    }
    tagIcon_->setColor(tagIconColor(AppTheme::of(this).rolesFor(this)));
    // The same condition decides in items() whether the icon is placed; if the two differ, the
    // icon shows at a stale position or leaves a hole.
    tagIcon_->setVisible(card_ && !shown_.isEmpty());
    // The add chip's wording depends on having tags at all, so going from 2 tags to 3 skips this.
    if (hadTags != !shown_.isEmpty())
        retranslate();
    updateGeometry();
    // New labels can change the chips' widths while the strip keeps its size, and then no resize
    // event would place them again.
    arrange(width(), true);
    update();
}

void KitTagsStrip::retranslate()
{
    const TagsTexts &l10n = TagsTexts::of(this);
    const bool hasTags = !shown_.isEmpty();
    addChip_->setLabel(hasTags ? l10n.tagsAddTag() : l10n.tagsAddTags());
    addChip_->setShowIcon(hasTags);
    setAccessibleName(l10n.tagsChange());
    updateGeometry();
    arrange(width(), true);
}

// The list order is the order on screen. The add chip is in it in every case, so arrange() has at
// least one line to place.
QList<QWidget *> KitTagsStrip::items() const
{
    QList<QWidget *> list;
    list.reserve(chips_.size() + 2);
    if (card_ && !shown_.isEmpty())
        list.append(tagIcon_);
    for (TagChip *chip : chips_)
        list.append(chip);
    list.append(addChip_);
    return list;
}

// With a room of 200 and items 60, 80 and 70 wide, the first two take 60 + 8 + 80 = 148; the third
// would reach 226 and starts a new line.
int KitTagsStrip::arrange(int width, bool apply) const
{
    const QMargins margins = marginsOf(card_);
    const int room = std::max(0, width - margins.left() - margins.right());
    // One line at a time: items in order, a new line when the next does not fit; each item is
    // centred on its line's height.
    const QList<QWidget *> all = items();
    int top = margins.top();
    qsizetype first = 0;
    while (first < all.size()) {
        int lineWidth = 0;
        int lineHeight = 0;
        qsizetype end = first;
        for (; end < all.size(); ++end) {
            const QSize hint = all.at(end)->sizeHint();
            const int itemWidth = std::min(hint.width(), room);
            const int next = lineWidth + (end > first ? kItemSpacing : 0) + itemWidth;
            // The first item of a line is accepted whatever its width. Without the end > first
            // test, an item that does not fit would leave end at first and the outer loop would
            // not advance.
            if (end > first && next > room)
                break;
            lineWidth = next;
            lineHeight = std::max(lineHeight, hint.height());
        }
        if (apply) {
            int x = margins.left();
            for (qsizetype i = first; i < end; ++i) {
                QWidget *item = all.at(i);
                const QSize hint = item->sizeHint();
                const int itemWidth = std::min(hint.width(), room);
                item->setGeometry(
                    x, top + (lineHeight - hint.height()) / 2, itemWidth, hint.height());
                x += itemWidth + kItemSpacing;
            }
        }
        top += lineHeight;
        first = end;
        if (first < all.size())
            top += kItemSpacing;
    }
    const int height = top + margins.bottom();
    // One line of chips 28 high gives 12 + 28 + 12 = 52, which is just the minimum; the limit
    // matters for lower content.
    return card_ ? std::max(height, kCardMinHeight) : height;
}

// The preferred width holds all items on one line; narrower widths get their height from
// heightForWidth().
QSize KitTagsStrip::sizeHint() const
{
    const QMargins margins = marginsOf(card_);
    int width = margins.left() + margins.right();
    const QList<QWidget *> all = items();
    for (qsizetype i = 0; i < all.size(); ++i)
        width += all.at(i)->sizeHint().width() + (i > 0 ? kItemSpacing : 0);
    return { width, arrange(width, false) };
}

// At this width the add chip has room for its icon but not its label, and the height is that of
// the items wrapped this narrowly.
QSize KitTagsStrip::minimumSizeHint() const
{
    const QMargins margins = marginsOf(card_);
    const int width = margins.left() + margins.right() + addChip_->minimumSizeHint().width();
    return { width, arrange(width, false) };
}

int KitTagsStrip::heightForWidth(int width) const
{
    return arrange(width, false);
}

void KitTagsStrip::paintEvent(QPaintEvent *)
{
    const ThemeData &theme = AppTheme::of(this).rolesFor(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The bottom edge is drawn in by 1.5, so the shade, moved down by 1, still ends 0.5 inside the
    // widget.
    if (card_) {
        // A low elevation: a soft shade along the bottom edge under the card.
        const QRectF card = QRectF(rect()).adjusted(0.5, 0, -0.5, -1.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.shadow);
        painter.drawRoundedRect(card.translated(0, 1.0), kCardRadius, kCardRadius);
        shape.addRoundedRect(card, kCardRadius, kCardRadius);
        painter.fillPath(shape, theme.card);
    } else {
        shape.addRect(QRectF(rect()));
    }
    // Hover and keyboard focus share the faint overlay; a press takes the stronger one.
    if (open_ && (hovered_ || pressed_ || hasFocus())) {
        QColor overlay = theme.scheme.onSurface;
        overlay.setAlphaF(pressed_ ? 0.10 : 0.04);
        painter.fillPath(shape, overlay);
    }
}

void KitTagsStrip::resizeEvent(QResizeEvent *)
{
    arrange(width(), true);
}

void KitTagsStrip::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !open_) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressed_ = true;
    update();
    event->accept();
}

void KitTagsStrip::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !pressed_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The state and the event are settled before activate(), because the callback may take the
    // strip down with its page.
    pressed_ = false;
    update();
    event->accept();
    // Letting go outside the strip cancels the click.
    if (rect().contains(event->position().toPoint()))
        activate();
}

void KitTagsStrip::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Auto-repeat is left out, so holding the key down opens just once.
    if (open_ && !event->isAutoRepeat()
        && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        event->accept();
        activate();
        return;
    }
    QWidget::keyPressEvent(event);
}

void KitTagsStrip::activate()
{
    // Opening may replace the page that holds the strip; run it from a copy.
    const std::function<void()> open = open_;
    if (open)
        open();
}

void KitTagsStrip::enterEvent(QEnterEvent *event)
{
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void KitTagsStrip::leaveEvent(QEvent *event)
{
    hovered_ = false;
    update();
    QWidget::leaveEvent(event);
}

void KitTagsStrip::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    } else if (isThemeChange(event)) {
        // The icon stores its colour and needs a new one, while the card's own colours are read at
        // each paint.
        tagIcon_->setColor(tagIconColor(AppTheme::of(this).rolesFor(this)));
        update();
    }
    QWidget::changeEvent(event);
}

} // namespace mosalo
