/*
 * Shows a searchable list of currencies in two groups under headings, in a regular and a compact
 * form. Each change of the search text runs rebuild(), which computes choices_ and refills the
 * list; a row stores just its kind and code, and the delegate gets the currency back through
 * currencyOfRow() when it paints. A click on a currency row or Return in the search field emits
 * picked(), and the selection mark itself comes from settings_. Theme changes go to restyle(),
 * language changes to retranslate(), which also rebuilds the rows.
 */
#include "widgets/currency_picker_list.h"

#include "l10n/app_localizations.h"
#include "styles/app_theme.h"
#include "widgets/icon.h"

#include <QAction>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace mosalo {

namespace {

// Heading rows carry a kind but no code, so check the kind before reading the code.
enum Role { kKindRole = Qt::UserRole, kCodeRole };
enum class RowKind { heading, currency };

// Sizes of the two forms.
struct Metrics {
    int rowHeight;
    int headingHeight;
    int textSize;
    // Also the text size of the mark on the default currency.
    int headingSize;
    int iconSize;
    int sidePadding;
};
constexpr Metrics kRegular { 48, 34, 15, 13, 20, 20 };
constexpr Metrics kCompact { 32, 26, 13, 11, 16, 12 };

} // namespace

// Paints both kinds of row. It is nested in the list class to reach its private settings and
// helpers, and it reads theme and settings at paint time, so a repaint is enough to show a new
// theme.
class CurrencyPickerList::RowDelegate final : public QStyledItemDelegate {
public:
    explicit RowDelegate(CurrencyPickerList *list)
        : QStyledItemDelegate(list)
        , list_(list)
    {
    }

    [[nodiscard]] QSize sizeHint(
        const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const Metrics &m = list_->settings_.compact ? kCompact : kRegular;
        const bool heading = index.data(kKindRole).toInt() == int(RowKind::heading);
        // Only the height differs between rows; painting goes by the rectangle the view passes in,
        // not by this width.
        return { 100, heading ? m.headingHeight : m.rowHeight };
    }

    void paint(QPainter *painter,
        const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        const Metrics &m = list_->settings_.compact ? kCompact : kRegular;
        const ThemeData &theme = AppTheme::of(list_).rolesFor(list_);
        const QColor muted = list_->muted();
        const QColor accent = currencyAccentOf(theme);
        const QRect box = option.rect.adjusted(m.sidePadding, 0, -m.sidePadding, 0);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (index.data(kKindRole).toInt() == int(RowKind::heading)) {
            QFont font = theme.text.bodySmall.font();
            font.setPixelSize(m.headingSize);
            font.setWeight(QFont::DemiBold);
            painter->setFont(font);
            painter->setPen(muted);
            // The heading sits at the bottom of its row, 4 px above the edge, close to the group
            // it names.
            painter->drawText(box.adjusted(0, 0, 0, -4),
                Qt::AlignLeft | Qt::AlignBottom,
                index.data(Qt::DisplayRole).toString());
            // This branch returns early, so it has to undo the save() above itself.
            painter->restore();
            return;
        }
        // The tint covers the full row, side padding included. Headings have returned by now and
        // get none.
        if (option.state.testFlag(QStyle::State_MouseOver)) {
            QColor hover = theme.scheme.onSurface;
            hover.setAlphaF(0.05f);
            painter->fillRect(option.rect, hover);
        }
        const QString code = index.data(kCodeRole).toString();
        const Currency currency = list_->currencyOfRow(code);
        // Compared by code alone, as is the default currency below.
        const bool selected = list_->settings_.selected && list_->settings_.selected->code == code;
        const bool isDefault = list_->settings_.defaultCurrency.code == code;

        const QRect iconBox(box.left(), box.center().y() - m.iconSize / 2, m.iconSize, m.iconSize);
        Icon::paint(*painter,
            iconBox,
            selected ? Icons::radioChecked : Icons::radioUnchecked,
            selected ? accent : muted);

        QFont text = theme.text.bodyMedium.font();
        text.setPixelSize(m.textSize);
        QFont bold = text;
        bold.setWeight(QFont::Bold);
        const QFontMetrics boldMetrics(bold);
        const QFontMetrics textMetrics(text);
        // QRect::right() is the last pixel inside the icon, hence the + 1. In a regular row
        // starting at 0 the icon covers 20 to 39, so the code starts at 39 + 1 + 12 = 52.
        int x = iconBox.right() + 1 + (list_->settings_.compact ? 8 : 12);

        // The symbol on the right first: the name takes what is left between.
        const QString symbol = currency.symbol();
        const int symbolWidth = textMetrics.horizontalAdvance(symbol);
        painter->setFont(text);
        painter->setPen(muted);
        // One pixel wider than the text, so that the rectangle ends exactly on box.right(), which
        // is inclusive.
        painter->drawText(
            QRect(box.right() - symbolWidth, box.top(), symbolWidth + 1, box.height()),
            Qt::AlignRight | Qt::AlignVCenter,
            symbol);
        // From here x and right bound the space still free: the code moves x to the right, the
        // default mark moves right to the left, and the name gets what remains. With box.right()
        // at 279 and a symbol 9 wide, right becomes 260.
        int right = box.right() - symbolWidth - 10;

        painter->setFont(bold);
        painter->setPen(theme.scheme.onSurface);
        // The code is not shortened; in a narrow row the name gives way.
        const int codeWidth = boldMetrics.horizontalAdvance(currency.code);
        painter->drawText(QRect(x, box.top(), codeWidth + 1, box.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            currency.code);
        x += codeWidth + 8;

        if (isDefault) {
            QFont pillFont = text;
            pillFont.setPixelSize(m.headingSize);
            pillFont.setWeight(QFont::DemiBold);
            const QFontMetrics pillMetrics(pillFont);
            const QString mark = list_->defaultMark_;
            // 7 px on either side of the centred text.
            const int pillWidth = pillMetrics.horizontalAdvance(mark) + 14;
            const int pillHeight = pillMetrics.height() + 4;
            const QRect pill(
                right - pillWidth, box.center().y() - pillHeight / 2, pillWidth, pillHeight);
            QColor pillFill = accent;
            pillFill.setAlphaF(0.12f);
            painter->setPen(Qt::NoPen);
            painter->setBrush(pillFill);
            painter->drawRoundedRect(pill, pillHeight / 2.0, pillHeight / 2.0);
            painter->setFont(pillFont);
            painter->setPen(accent);
            painter->drawText(pill, Qt::AlignCenter, mark);
            // Continuing the numbers above, a pill 60 wide starts at 200, so the name must end by
            // 192.
            right = pill.left() - 8;
        }

        painter->setFont(text);
        painter->setPen(theme.scheme.onSurface);
        // On a very narrow row right can fall below x; the width is then held at 0 instead of
        // going negative.
        const QString name
            = textMetrics.elidedText(currency.name, Qt::ElideRight, qMax(0, right - x));
        painter->drawText(QRect(x, box.top(), qMax(0, right - x), box.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            name);
        painter->restore();
    }

private:
    CurrencyPickerList *list_ = nullptr;
};

// Builds the search row above a stack that holds the rows and the message for an empty result.
CurrencyPickerList::CurrencyPickerList(Settings settings, QWidget *parent)
    : QWidget(parent)
    , settings_(std::move(settings))
{
    setObjectName(QStringLiteral("currencyPickerList"));
    if (!settings_.compact)
        useAppRoles(this);
    auto *layout = new QVBoxLayout(this);
    const int pad = settings_.compact ? 8 : 16;
    layout->setContentsMargins(0, pad, 0, 0);
    layout->setSpacing(settings_.compact ? 6 : 10);

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("currencySearch"));
    search_->setMaxLength(kMaxSearchLength);
    search_->setClearButtonEnabled(false);
    // The icon stays empty until restyle(), since its colour and size depend on theme and form.
    searchIcon_ = search_->addAction(QIcon(), QLineEdit::LeadingPosition);
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(pad, 0, pad, 0);
    searchRow->addWidget(search_);
    layout->addLayout(searchRow);

    stack_ = new QStackedWidget(this);
    list_ = new QListWidget(stack_);
    list_->setObjectName(QStringLiteral("currencyRows"));
    // The view does not take ownership of a delegate; the picker is its parent and deletes it.
    list_->setItemDelegate(new RowDelegate(this));
    list_->setFrameShape(QFrame::NoFrame);
    // Delivers mouse moves without a pressed button, for the hover tint.
    list_->setMouseTracking(true);
    // The chosen row is marked by the delegate's radio icon, so the view's own selection is off.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    // A click on a row does not take the keyboard focus from the search field.
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Headings and currency rows differ in height, so the view must ask for each size.
    list_->setUniformItemSizes(false);
    noneFound_ = new QLabel(stack_);
    noneFound_->setObjectName(QStringLiteral("currencyNoneFound"));
    noneFound_->setAlignment(Qt::AlignCenter);
    stack_->addWidget(list_);
    stack_->addWidget(noneFound_);
    layout->addWidget(stack_, 1);

    connect(search_, &QLineEdit::textChanged, this, &CurrencyPickerList::rebuild);
    connect(search_, &QLineEdit::returnPressed, this, &CurrencyPickerList::pickFirst);
    // Headings are enabled items and report clicks too, so the kind is checked. The currency is
    // passed on as a copy, which outlives a rebuild of choices_.
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        if (item->data(kKindRole).toInt() == int(RowKind::currency))
            Q_EMIT picked(currencyOfRow(item->data(kCodeRole).toString()));
    });
    // Both calls need the child widgets made above; retranslate() also fills the list for the
    // first time.
    restyle();
    retranslate();
}

void CurrencyPickerList::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::LanguageChange:
        retranslate();
        break;
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
        restyle();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

void CurrencyPickerList::retranslate()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    search_->setPlaceholderText(l10n.search());
    noneFound_->setText(l10n.currencyNoneFound());
    // Kept as a member because the delegate draws it on the default currency's row.
    defaultMark_ = l10n.currencyDefaultMark();
    rebuild(); // the group headings
}

// Searches the current choices first, so a selected or suggested currency outside the built-in
// table comes back as it was given. Building one from the code is the fallback.
Currency CurrencyPickerList::currencyOfRow(const QString &code) const
{
    for (const QList<Currency> *group : { &choices_.common, &choices_.all }) {
        for (const Currency &currency : *group) {
            if (currency.code == code)
                return currency;
        }
    }
    return Currency::fromCode(code);
}

QColor CurrencyPickerList::muted() const
{
    const ThemeData &theme = AppTheme::of(this).rolesFor(this);
    if (settings_.compact)
        return theme.scheme.onSurfaceVariant;
    return QColor::fromRgba(theme.isDark() ? Greys::grey400 : Greys::grey600);
}

// Recreates the rows from the current search text and settings. clear() deletes the old items, so
// no item pointer may be kept across this call.
void CurrencyPickerList::rebuild()
{
    choices_ = CurrencyChoices::build(
        settings_.defaultCurrency, search_->text(), settings_.selected, settings_.suggested);
    list_->clear();
    const auto addGroup = [this](const QString &heading, const QList<Currency> &group) {
        // A group without matches shows no heading either.
        if (group.isEmpty())
            return;
        auto *title = new QListWidgetItem(heading, list_);
        title->setData(kKindRole, int(RowKind::heading));
        // Enabled but not selectable.
        title->setFlags(Qt::ItemIsEnabled);
        for (const Currency &currency : group) {
            auto *row = new QListWidgetItem(currency.code, list_);
            row->setData(kKindRole, int(RowKind::currency));
            row->setData(kCodeRole, currency.code);
            row->setToolTip(currency.name);
        }
    };
    const AppLocalizations &l10n = AppLocalizations::of(this);
    addGroup(l10n.currencyCommon(), choices_.common);
    addGroup(l10n.currencyAll(), choices_.all);
    // The cast gives both branches of the conditional the common type QWidget pointer.
    stack_->setCurrentWidget(choices_.isEmpty() ? static_cast<QWidget *>(noneFound_) : list_);
}

// Return picks the first match, not the selected currency. With an empty search that is the
// default currency, which build() puts first; with no match nothing is emitted.
void CurrencyPickerList::pickFirst()
{
    if (const auto first = choices_.first())
        Q_EMIT picked(*first);
}

void CurrencyPickerList::restyle()
{
    const ThemeData &theme = AppTheme::of(this).rolesFor(this);
    const Metrics &m = settings_.compact ? kCompact : kRegular;
    QFont font = theme.text.bodyMedium.font();
    font.setPixelSize(m.textSize);
    search_->setFont(font);
    searchIcon_->setIcon(Icon::icon(Icons::search, muted(), m.iconSize));
    noneFound_->setFont(font);
    // Row colours and fonts are read while painting, and row heights depend on the form alone, so
    // a repaint suffices without a rebuild.
    list_->viewport()->update();
}

void CurrencyPickerList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The compact form takes the focus on its first showing only; the flag keeps later ones from
    // moving it again.
    if (settings_.compact && !focusedOnce_) {
        focusedOnce_ = true;
        search_->setFocus(Qt::OtherFocusReason);
    }
}

// Lists the rows in display order, headings as "#" plus their text and currencies as their code,
// such as "USD". It is empty while the message for no matches is showing.
QStringList CurrencyPickerList::shownRows() const
{
    QStringList rows;
    if (stack_->currentWidget() != list_)
        return rows;
    for (int i = 0; i < list_->count(); ++i) {
        const QListWidgetItem *item = list_->item(i);
        rows << (item->data(kKindRole).toInt() == int(RowKind::heading)
                ? QStringLiteral("#") + item->text()
                : item->data(kCodeRole).toString());
    }
    return rows;
}

// Returns the row's rectangle in viewport coordinates, or a null rectangle when the code is not in
// the list. Though const, it moves the scroll position.
QRect CurrencyPickerList::rowRect(const QString &code) const
{
    for (int i = 0; i < list_->count(); ++i) {
        QListWidgetItem *item = list_->item(i);
        if (item->data(kKindRole).toInt() == int(RowKind::currency)
            && item->data(kCodeRole).toString() == code) {
            // Scroll first: the rectangle depends on the scroll position, and a row out of view
            // would lie outside the viewport.
            list_->scrollToItem(item);
            return list_->visualItemRect(item);
        }
    }
    return {};
}

QWidget *CurrencyPickerList::listViewport() const
{
    return list_->viewport();
}

} // namespace mosalo
