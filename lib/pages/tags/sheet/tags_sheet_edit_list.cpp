/*
 * Shows the account's tags as draggable, tappable rows and turns a finished drag into one reorder
 * on the manager state. render() reads the state and fills the rows from the picker; while a row
 * is being dragged, the preview rearranges only the row model, and refills from the picker are
 * held back. The drop then looks the dragged tag up by id in the picker's current list, reorders
 * there and fills the rows again. The delegate and the list share the handle width and the lifted
 * row, so what is painted matches what can be grabbed.
 */
#include "pages/tags/sheet/tags_sheet_edit_list.h"

#include "blocs/keyed_list_model.h"
#include "l10n/texts/tags_texts.h"
#include "pages/tags/sheet/tags_sheet_button.h"
#include "pages/tags/sheet/tags_sheet_header.h"
#include "pages/tags/sheet/tags_sheet_list_view.h"
#include "pages/tags/sheet/tags_sheet_text.h"
#include "pages/tags/tag_picker_controller.h"
#include "pages/tags/tags_manager.h"
#include "pages/tags/views/tag_chip.h"
#include "styles/app_theme.h"
#include "widgets/icon.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace mosalo {

namespace {
constexpr char16_t kDragIcon = 0xE25D; // "drag_handle"
constexpr char16_t kChevronIcon = 0xE5CC; // "chevron_right"
// Used both for the painted handle column and for the press zone given to the list in render(), so
// the two must stay one value: a press on the handle has to lift the row.
constexpr int kHandleWidth = 44;
constexpr int kNoHandleGap = 16;
constexpr int kEditListSide = 16;

struct ManageItem {
    Tag tag;
    QString usage; // empty: usage not known
    bool operator==(const ManageItem &) const = default;
};

enum ManageRole { tagRole = Qt::UserRole + 1, usageRole };

class ManageRowDelegate final : public QStyledItemDelegate {
public:
    // The state is held by reference and its permissions are asked at each paint, so it must
    // outlive the delegate and a change in them needs a repaint, not a new delegate.
    ManageRowDelegate(TagsSheetListView *view, const TagsManagerState &state)
        : QStyledItemDelegate(view)
        , view_(view)
        , state_(state)
    {
    }

    void paint(QPainter *painter,
        const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        // The lifted row's place stays empty; its copy floats under the pointer.
        if (index.row() == view_->liftedRow() && !view_->isPaintingLifted())
            return;
        const ThemeData &theme = AppTheme::of(option.widget).rolesFor(option.widget);
        const TagsSheetTones tones = TagsSheetTones::of(theme);
        const auto tag = index.data(tagRole).value<Tag>();
        const QString usage = index.data(usageRole).toString();
        const QRect box = option.rect;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        int x = box.left();
        if (state_.canReorderTags()) {
            Icon::paint(*painter,
                QRectF(
                    x + (kHandleWidth - 22) / 2.0, box.top() + (box.height() - 22) / 2.0, 22, 22),
                kDragIcon,
                tones.mutedIcon);
            x += kHandleWidth;
        } else {
            x += kNoHandleGap;
        }
        // This edge moves left as the parts at the end are placed, and the chip gets what remains.
        // In a row 320 wide starting at 0, right() is 319, so the edge starts at 303; the chevron
        // moves it to 273, a usage text 60 wide to 203, and with the handle the chip may then be
        // 159 wide.
        int right = box.right() - kEditListSide;
        if (state_.canOpenTags()) {
            Icon::paint(*painter,
                QRectF(right - 22, box.top() + (box.height() - 22) / 2.0, 22, 22),
                kChevronIcon,
                tones.mutedIcon);
            right -= 22 + 8;
        }
        if (!usage.isEmpty()) {
            const QFont font = tagsSheetFont(13, QFont::Normal);
            const int width = QFontMetrics(font).horizontalAdvance(usage) + 1;
            painter->setFont(font);
            painter->setPen(tones.secondaryText);
            painter->drawText(QRect(right - width, box.top(), width, box.height()),
                Qt::AlignRight | Qt::AlignVCenter,
                usage);
            right -= width + 10;
        }
        const TagChipMetrics metrics = tagChipMetrics(TagChipSize::regular);
        const int chipWidth = qMin(right - x,
            tagChipTextWidth(tag.label, TagChipSize::regular, painter->device())
                + 2 * metrics.padding);
        const int chipHeight = tagChipHeight(TagChipSize::regular);
        TagChip::paint(*painter,
            QRectF(x, box.top() + (box.height() - chipHeight) / 2.0, chipWidth, chipHeight),
            tag.label,
            tag.color,
            TagChipSize::regular,
            theme);
        painter->restore();
    }

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return { 200, TagsSheetListView::kRowHeight };
    }

private:
    TagsSheetListView *view_;
    const TagsManagerState &state_;
};
} // namespace

// Rows are keyed by tag id. The accessible text joins label and usage with a comma, and is the
// bare label where the usage is not known.
class TagsSheetEditList::Rows final : public KeyedListModel<ManageItem, QString> {
public:
    explicit Rows(QObject *parent)
        : KeyedListModel<ManageItem, QString>([](const ManageItem &item) { return item.tag.id; },
            [](const ManageItem &item, int role) -> QVariant {
                switch (role) {
                case tagRole:
                    return QVariant::fromValue(item.tag);
                case usageRole:
                    return item.usage;
                case Qt::DisplayRole:
                    return item.tag.label;
                case Qt::AccessibleTextRole:
                    return item.usage.isEmpty()
                        ? item.tag.label
                        : item.tag.label + QStringLiteral(", ") + item.usage;
                default:
                    return {};
                }
            },
            parent)
    {
    }
};

TagsSheetEditList::TagsSheetEditList(TagsManagerState &state, QWidget *parent)
    : QWidget(parent)
    , state_(state)
{
    setObjectName(QStringLiteral("tagsSheetEditList"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(4);
    header_ = new TagsSheetHeader(this);
    column->addWidget(header_);
    connect(header_->trailing(), &QAbstractButton::clicked, this, &TagsSheetEditList::doneClicked);
    // Made without a parent: it becomes a child of this widget once hintRow is added to the
    // column.
    hint_ = new TagsSheetText(&TagsSheetTones::secondaryText, 13, QFont::Normal, true);
    hint_->setObjectName(QStringLiteral("tagsSheetEditHint"));
    hint_->setContentsMargins(0, 0, 0, 0);
    auto *hintRow = new QVBoxLayout;
    hintRow->setContentsMargins(kEditListSide + 4, 0, kEditListSide + 4, 4);
    hintRow->addWidget(hint_);
    column->addLayout(hintRow);
    list_ = new TagsSheetListView(this);
    list_->setObjectName(QStringLiteral("tagsSheetManageRows"));
    rows_ = new Rows(list_);
    list_->setModel(rows_);
    // The list owns both the delegate and the row model, so they go away with it.
    list_->setItemDelegate(new ManageRowDelegate(list_, state_));
    column->addWidget(list_, 1);

    connect(list_, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (state_.canOpenTags())
            Q_EMIT tagClicked(index.data(tagRole).value<Tag>());
    });
    // The rows make room while a row is dragged; the drop then moves the tag for good, and the
    // list shown afterwards is the picker's.
    connect(list_, &TagsSheetListView::previewMove, this, [this](int from, int to) {
        // Works on a copy that is set back whole, leaving the picker untouched. With A B C D, a
        // move from 0 to 2 shows B C A D.
        QList<ManageItem> items(rows_->items().begin(), rows_->items().end());
        items.move(from, to);
        rows_->setItems(items);
    });
    connect(list_, &TagsSheetListView::dropped, this, &TagsSheetEditList::drop);
}

TagsSheetEditList::~TagsSheetEditList() = default;

void TagsSheetEditList::render()
{
    const TagsTexts &l10n = TagsTexts::of(this);
    header_->setLeading(false, QString());
    header_->setTitle(l10n.tagsEditTitle());
    header_->setSubtitle(std::nullopt);
    header_->setTrailing(true, l10n.tagsDone(), true);
    hint_->setText(l10n.tagsEditHint());
    hint_->setVisible(state_.canReorderTags() && state_.canOpenTags());
    // This has to come before showTags(): a width of 0 ends a running drag, and showTags() returns
    // early as long as a row is lifted. In the other order the previewed rows would stay on
    // screen.
    list_->setHandleWidth(state_.canReorderTags() ? kHandleWidth : 0);
    showTags();
}

// The previewed rows still hold the dragged tag at `to`, so its id is read there and its old place
// is searched in the picker's list. With picker order A B C D and A dragged to row 2, the rows
// read B C A D, the id is A's, and the call is reorder(0, 2).
void TagsSheetEditList::drop(int, int to)
{
    // The lifted tag is told by its id: the list may have changed under the drag (a tag
    // deleted elsewhere), and a row number from before would move another tag.
    const QList<Tag> &tags = state_.picker().availableTags();
    const QString liftedId
        = to < static_cast<int>(rows_->items().size()) ? rows_->itemAt(to).tag.id : QString();
    int from = -1;
    for (int i = 0; i < tags.size(); ++i) {
        if (tags[i].id == liftedId)
            from = i;
    }
    // A tag the picker no longer has leaves `from` at -1 and nothing is reordered. The target is
    // capped to the current list: a drop on row 4 when only three tags are left goes to row 2.
    if (from >= 0 && !tags.isEmpty())
        state_.reorder(from, qMin(to, static_cast<int>(tags.size()) - 1));
    // Runs even when nothing was reordered, so the previewed order gives way to the picker's and a
    // refill held back during the drag is made up for. The list has already cleared its lifted row
    // before it reports the drop, so this call is not turned away.
    showTags();
}

void TagsSheetEditList::showTags()
{
    // A publish that arrives mid-drag waits for the drop, so the lifted row stays where it is.
    if (list_->liftedRow() >= 0)
        return;
    const TagsTexts &l10n = TagsTexts::of(this);
    QList<ManageItem> items;
    for (const Tag &tag : state_.picker().availableTags()) {
        // No value means the count is not known and leaves the text empty, which hides it in the
        // row; a count of 0 has its own wording.
        const std::optional<int> count = state_.kitsWith(tag);
        QString usage;
        if (count)
            usage = *count == 0 ? l10n.tagNotUsed() : l10n.tagKitsCount(*count);
        items.append({ tag, usage });
    }
    rows_->setItems(items);
    list_->updateGeometry();
    // The handle and the chevron depend on the state and not on the row data, so equal rows must
    // be repainted too.
    list_->viewport()->update();
}

} // namespace mosalo
