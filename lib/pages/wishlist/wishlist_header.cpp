/*
 * Builds the top of the wishlist page: an optional row of tool buttons above a search field.
 * wishlistActions() picks the actions, WishlistActionRow makes one self-painted button for each,
 * and WishlistHeader stacks the row on the search box. Heights are computed from the action list
 * and text scale by static functions instead of being measured, so they can be known before a
 * widget exists. A text scale therefore has to reach the header, which hands it to the row, which
 * hands it to the buttons, with fixed heights set again along the way.
 */
#include "pages/wishlist/wishlist_header.h"

#include "l10n/texts/wishlist_texts.h"
#include "styles/app_theme.h"
#include "styles/icon_codes.h"
#include "styles/roles_of.h"
#include "widgets/icon.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace mosalo {

namespace {

constexpr char16_t kImageSearchIcon = 0xE43F; // "image_search"
constexpr char16_t kLinkIcon = 0xE157; // "link"
// The height of a lone button, whose label sits beside the icon on one line; it does not grow with
// the text scale.
constexpr int kSingleButtonHeight = 56;
constexpr int kLabelLineHeight = 16;
// What a narrow button needs besides its two label lines: 28 for the icon and 8 for the gap leave
// 30, so 15 above and 15 below a two-line label.
constexpr int kTwoLineRoom = 66;
constexpr qreal kCornerRadius = 14;
constexpr int kWideIconSize = 24;
constexpr int kWideGap = 12;
constexpr int kWideLabelSize = 15;
constexpr int kNarrowIconSize = 28;
constexpr int kNarrowGap = 8;
constexpr int kNarrowLabelSize = 13;
constexpr int kNarrowLabelLines = 2;
constexpr int kContentInset = 8;
// The light tint of the kit-check family of buttons; the dark theme takes its surface.
constexpr QRgb kLightTint = 0xFFFCEEF8;

char16_t iconOf(WishlistAction action)
{
    switch (action) {
    case WishlistAction::kitCheck:
        return kImageSearchIcon;
    case WishlistAction::canvasSizes:
        return Icons::photoSizeSelectLarge;
    case WishlistAction::shopLink:
        return kLinkIcon;
    }
    return kLinkIcon;
}

QString labelOf(WishlistAction action, const WishlistTexts &l10n)
{
    switch (action) {
    case WishlistAction::kitCheck:
        return l10n.kitCheckTitle();
    case WishlistAction::canvasSizes:
        return l10n.canvasSizesButton();
    case WishlistAction::shopLink:
        return l10n.canvasSizesAddFromLink();
    }
    return {};
}

// Hands back a copy of the callback, which may be empty; the caller tests it before calling.
std::function<void()> tapOf(WishlistAction action, const WishlistActionTaps &taps)
{
    switch (action) {
    case WishlistAction::kitCheck:
        return taps.kitCheck;
    case WishlistAction::canvasSizes:
        return taps.canvasSizes;
    case WishlistAction::shopLink:
        return taps.shopLink;
    }
    return {};
}

QFont labelFont(int pixelSize)
{
    TextStyle style;
    style.pixelSize = pixelSize;
    style.weight = QFont::Medium;
    return style.font();
}

// The label broken into at most `maxLines` lines of `width`; the last line ends in an ellipsis
// when the text needs more.
QStringList wrappedLines(const QString &text, const QFont &font, qreal width, int maxLines)
{
    QTextLayout layout(text, font);
    QTextOption option;
    // Breaks between words where possible, but inside a word that is wider than the line on its
    // own.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before the line's start and length are read, as it decides where
        // the line ends.
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            // The last permitted line takes all the remaining text, not just what the layout put
            // on it, so the ellipsis appears exactly when that remainder is too wide.
            const QString rest = text.mid(line.textStart()).trimmed();
            lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

} // namespace

QString toString(WishlistAction action)
{
    switch (action) {
    case WishlistAction::kitCheck:
        return QStringLiteral("WishlistAction.kitCheck");
    case WishlistAction::canvasSizes:
        return QStringLiteral("WishlistAction.canvasSizes");
    case WishlistAction::shopLink:
        return QStringLiteral("WishlistAction.shopLink");
    }
    return {};
}

QList<WishlistAction> wishlistActions(bool canvasSizesOn, bool kitCheckOn, bool autofillOn)
{
    // The canvas sizes switch governs the whole row: when it is off, the other two switches have
    // no effect. Otherwise the order is fixed, so with kit check on and autofill off the result is
    // kitCheck, canvasSizes.
    if (!canvasSizesOn)
        return {};
    QList<WishlistAction> actions;
    if (kitCheckOn)
        actions << WishlistAction::kitCheck;
    actions << WishlistAction::canvasSizes;
    if (autofillOn)
        actions << WishlistAction::shopLink;
    return actions;
}

// One tool button: a rounded tile that runs its tap when clicked anywhere on it. Painted whole,
// so that the label's lines and the icon stay where the row's height was worked out for.
class WishlistActionRow::ActionButton final : public QAbstractButton {
public:
    ActionButton(WishlistAction action, bool wide, QWidget *parent)
        : QAbstractButton(parent)
        , action_(action)
        , wide_(wide)
    {
        // Takes the part after the dot, giving names such as "wishlistAction_kitCheck".
        setObjectName(
            QStringLiteral("wishlistAction_") + toString(action).section(QLatin1Char('.'), 1));
        setCursor(Qt::PointingHandCursor);
        // Reachable with the Tab key, while a click does not take the focus away from another
        // widget.
        setFocusPolicy(Qt::TabFocus);
    }

    // Only repaints; the height that suits the scale is set by the row in place().
    void setTextScale(qreal scale)
    {
        scale_ = scale;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeData &theme = rolesOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor tint = theme.isDark() ? theme.scheme.surfaceContainerHigh : QColor(kLightTint);
        if (isDown()) {
            QColor press = theme.scheme.onSurface;
            // The pressed look lays 8% of the text colour over the tint. A channel of 200 under
            // one of 0 becomes 200 * 0.92 = 184.
            press.setAlphaF(0.08);
            tint = blend(tint, press);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
        const QColor iconColor = currencyAccentOf(theme);
        const QColor labelColor = theme.scheme.onSurface;
        const QRectF inner = QRectF(rect()).adjusted(kContentInset, 0, -kContentInset, 0);
        if (wide_)
            paintWide(painter, inner, iconColor, labelColor);
        else
            paintNarrow(painter, inner, iconColor, labelColor);
    }

private:
    // Mixes the two colours by the alpha of `over` and returns an opaque colour, taking `under` as
    // opaque.
    static QColor blend(const QColor &under, const QColor &over)
    {
        const qreal a = over.alphaF();
        return QColor::fromRgbF(under.redF() * (1 - a) + over.redF() * a,
            under.greenF() * (1 - a) + over.greenF() * a,
            under.blueF() * (1 - a) + over.blueF() * a);
    }

    void paintWide(
        QPainter &painter, const QRectF &inner, const QColor &iconColor, const QColor &color)
    {
        const QFont font = labelFont(qRound(kWideLabelSize * scale_));
        const QFontMetricsF metrics(font);
        // Never negative, so a button too narrow for its icon and gap elides the label against a
        // width of 0.
        const qreal room = std::max(0.0, inner.width() - kWideIconSize - kWideGap);
        const QString label = metrics.elidedText(text(), Qt::ElideRight, room);
        const qreal labelWidth = std::ceil(metrics.horizontalAdvance(label));
        const qreal groupWidth = kWideIconSize + kWideGap + labelWidth;
        // Centres icon, gap and label as one group. With 300 inside and a label of 100, the group
        // is 136 wide and starts 82 from the inner edge.
        const qreal left = inner.left() + (inner.width() - groupWidth) / 2;
        Icon::paint(painter,
            QRectF(left, inner.center().y() - kWideIconSize / 2.0, kWideIconSize, kWideIconSize),
            iconOf(action_),
            iconColor);
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(
            QRectF(left + kWideIconSize + kWideGap, inner.top(), labelWidth + 1, inner.height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            label);
    }

    void paintNarrow(
        QPainter &painter, const QRectF &inner, const QColor &iconColor, const QColor &color)
    {
        const QFont font = labelFont(qRound(kNarrowLabelSize * scale_));
        const qreal lineHeight = kLabelLineHeight * scale_;
        const QStringList lines = wrappedLines(text(), font, inner.width(), kNarrowLabelLines);
        // Uses the real number of lines, so a one-line label is centred as a block of 28 + 8 + 16
        // = 52 at scale 1 and not as one of 68.
        const qreal contentHeight = kNarrowIconSize + kNarrowGap + lines.size() * lineHeight;
        qreal y = inner.top() + (inner.height() - contentHeight) / 2;
        Icon::paint(painter,
            QRectF(inner.center().x() - kNarrowIconSize / 2.0, y, kNarrowIconSize, kNarrowIconSize),
            iconOf(action_),
            iconColor);
        y += kNarrowIconSize + kNarrowGap;
        painter.setFont(font);
        painter.setPen(color);
        for (const QString &line : lines) {
            painter.drawText(QRectF(inner.left(), y, inner.width(), lineHeight),
                Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                line);
            y += lineHeight;
        }
    }

    WishlistAction action_;
    bool wide_ = false;
    qreal scale_ = 1.0;
};

WishlistActionRow::WishlistActionRow(
    QList<WishlistAction> actions, WishlistActionTaps taps, QWidget *parent)
    : QWidget(parent)
    , actions_(std::move(actions))
{
    setObjectName(QStringLiteral("wishlistActionRow"));
    useAppRoles(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kPaddingSide, kPaddingTop, kPaddingSide, kPaddingBottom);
    row->setSpacing(kSpacing);
    // A lone button has the full width and puts its label beside the icon; two or more put it
    // below.
    const bool wide = actions_.size() == 1;
    for (const WishlistAction action : std::as_const(actions_)) {
        auto *button = new ActionButton(action, wide, this);
        // Each button's handler keeps its own copy of its callback, so `taps` need not outlive the
        // constructor.
        connect(button, &QAbstractButton::clicked, this, [tap = tapOf(action, taps)] {
            if (tap)
                tap();
        });
        // Equal stretch factors divide the row's width evenly, whatever the label lengths.
        row->addWidget(button, 1);
        buttons_ << button;
    }
    if (actions_.isEmpty())
        row->setContentsMargins(0, 0, 0, 0);
    // Both calls go through buttons_, so they must come after the loop. buttons_ and actions_
    // share their order, which retranslate() relies on to pair them by index.
    retranslate();
    place();
}

int WishlistActionRow::buttonHeight(qsizetype count, qreal textScale)
{
    if (count == 1)
        return kSingleButtonHeight;
    // Room for two lines is kept even if each label fits on one, so the height does not depend on
    // the language. At scale 1 it is 32 + 66 = 98, at 1.5 it is 48 + 66 = 114.
    return qRound(2 * (kLabelLineHeight * textScale)) + kTwoLineRoom;
}

int WishlistActionRow::heightFor(const QList<WishlistAction> &actions, qreal textScale)
{
    // An empty row takes no height at all, not even its padding.
    if (actions.isEmpty())
        return 0;
    return kPaddingTop + kPaddingBottom + buttonHeight(actions.size(), textScale);
}

QString WishlistActionRow::keepMarksWithWord(const QString &label)
{
    QString kept = label;
    // Starts at 1 because each step looks at the character before the mark.
    for (qsizetype i = 1; i < kept.size(); ++i) {
        const QChar mark = kept.at(i);
        const bool isMark = mark == QLatin1Char('?') || mark == QLatin1Char('!')
            || mark == QLatin1Char(':') || mark == QLatin1Char(';');
        // A no-break space keeps the line breaking from putting the mark alone on the next line,
        // as could happen with "Prix ?". One character replaces another, so the length stays the
        // same.
        if (isMark && kept.at(i - 1) == QLatin1Char(' '))
            kept[i - 1] = QChar(0x00A0);
    }
    return kept;
}

void WishlistActionRow::setTextScale(qreal scale)
{
    if (qFuzzyCompare(scale, textScale_))
        return;
    textScale_ = scale;
    for (ActionButton *button : std::as_const(buttons_))
        button->setTextScale(scale);
    // Runs after textScale_ is stored, since the heights are computed from it.
    place();
}

QSize WishlistActionRow::sizeHint() const
{
    if (actions_.isEmpty())
        return { 0, 0 };
    // The width comes from the button layout, the height from the same formula that place() fixes,
    // so the two cannot disagree.
    return { QWidget::sizeHint().width(), heightFor(actions_, textScale_) };
}

// Fixes the height of the buttons and of the row from the current scale. It has to run again after
// each change of scale.
void WishlistActionRow::place()
{
    const int buttons = buttonHeight(actions_.size(), textScale_);
    for (ActionButton *button : std::as_const(buttons_))
        button->setFixedHeight(buttons);
    setFixedHeight(heightFor(actions_, textScale_));
    if (actions_.isEmpty())
        setFixedWidth(0);
}

void WishlistActionRow::retranslate()
{
    const WishlistTexts &l10n = WishlistTexts::of(this);
    for (qsizetype i = 0; i < buttons_.size(); ++i)
        buttons_.at(i)->setText(keepMarksWithWord(labelOf(actions_.at(i), l10n)));
}

void WishlistActionRow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

WishlistHeader::WishlistHeader(QList<WishlistAction> actions,
    WishlistActionTaps taps,
    std::optional<LocalizedText> hint,
    QWidget *parent)
    : QWidget(parent)
    , actions_(std::move(actions))
    , hint_(std::move(hint))
{
    setObjectName(QStringLiteral("wishlistHeader"));
    useAppRoles(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Without actions no row is made and the search box stands alone; setTextScale() tests row_
    // for this case.
    if (!actions_.isEmpty()) {
        // The row gets a copy of the actions because the header still needs its own list to
        // compute its height.
        row_ = new WishlistActionRow(actions_, std::move(taps), this);
        column->addWidget(row_);
    }
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("wishlistSearchBox"));
    box->setFixedHeight(kSearchHeight);
    auto *boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(12, 0, 12, 0);
    search_ = new QLineEdit(box);
    search_->setObjectName(QStringLiteral("wishlistSearchField"));
    search_->setClearButtonEnabled(true);
    boxRow->addWidget(search_);
    column->addWidget(box);
    // textEdited reports what the user types, not text set by code through setText().
    connect(search_, &QLineEdit::textEdited, this, &WishlistHeader::searchEdited);
    setFixedHeight(heightFor(actions_, textScale_));
    retranslate();
}

int WishlistHeader::heightFor(const QList<WishlistAction> &actions, qreal textScale)
{
    // Only the row's share follows the text scale; the search box keeps its height.
    return WishlistActionRow::heightFor(actions, textScale) + kSearchHeight;
}

void WishlistHeader::setTextScale(qreal scale)
{
    textScale_ = scale;
    if (row_)
        row_->setTextScale(scale);
    // The row has already changed its own height; the header must follow or its fixed height would
    // no longer match its contents.
    setFixedHeight(heightFor(actions_, textScale_));
}

void WishlistHeader::retranslate()
{
    const WishlistTexts &l10n = WishlistTexts::of(this);
    // The hint is a function of the catalogue, not a finished string, so calling it again here
    // gives the text in the new language. Without one, the general search text is used.
    search_->setPlaceholderText(hint_ ? (*hint_)(l10n) : l10n.search());
}

void WishlistHeader::changeEvent(QEvent *event)
{
    // Renews only the search placeholder, as the action row handles its own language change.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace mosalo
