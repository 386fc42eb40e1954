/*
 * Lets tags be searched, toggled and created, with one page for an account without tags and
 * another for the tag list. Input flows one way: the query field writes to the picker, a tap on a
 * row toggles in the manager state, and the buttons emit signals, while render() reads the picker
 * and state and puts the result into the widgets. Both pages have a create row, fed with the same
 * label and colour. The painting functions take their data from the buttons' text and properties,
 * so render() must set these before a button shows anything useful.
 */
#include "pages/tags/sheet/tags_sheet_pick_view.h"

#include "blocs/keyed_list_model.h"
#include "l10n/texts/tags_texts.h"
#include "pages/tags/sheet/tags_sheet_button.h"
#include "pages/tags/sheet/tags_sheet_header.h"
#include "pages/tags/sheet/tags_sheet_list_view.h"
#include "pages/tags/sheet/tags_sheet_text.h"
#include "pages/tags/tag_input_limits.h"
#include "pages/tags/tag_picker_controller.h"
#include "pages/tags/tags_manager.h"
#include "pages/tags/views/tag_chip.h"
#include "pages/tags/views/tag_tones.h"
#include "styles/app_theme.h"
#include "widgets/icon.h"
#include "widgets/rounded_frame.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace mosalo {

namespace {
constexpr char16_t kSearchIcon = 0xE8B6; // "search"
constexpr char16_t kTagIcon = 0xF05B; // "sell"
constexpr char16_t kClearIcon = 0xE5C9; // "cancel"
constexpr char16_t kAddIcon = 0xE145; // "add"
constexpr char16_t kCheckIcon = 0xE5CA; // "check"
constexpr int kSide = 16;
constexpr int kRow = TagsSheetListView::kRowHeight;
constexpr int kMarkSide = 26;
constexpr int kFieldHeight = 44;
constexpr int kFieldRadius = 10;
constexpr int kTouch = 44;
// The colour travels as an int in this property and is cast back to TagColor when painting, so
// writer and reader must use the same key and type.
constexpr char kColorProperty[] = "tagColor";

struct PickItem {
    Tag tag;
    TagPickState state = TagPickState::onNone;
    bool operator==(const PickItem &) const = default;
};

enum PickRole { tagRole = Qt::UserRole + 1, stateRole };

QFont sized(int pixelSize, QFont::Weight weight)
{
    return tagsSheetFont(pixelSize, weight);
}

// The round mark at the end of a row: filled with a white check when the tag is on the kit,
// a ring around a minus when on some of several kits, an empty ring when not.
void paintCheckMark(
    QPainter &painter, const QRectF &box, TagPickState state, const TagsSheetTones &tones)
{
    // A pen 2 wide reaches 1 to each side of its path, so the rings are drawn 1 inside the box and
    // end up exactly as large as the filled circle, which has no outline and uses the full box.
    const QRectF circle = box.adjusted(1, 1, -1, -1);
    switch (state) {
    case TagPickState::onAll:
        painter.setPen(Qt::NoPen);
        painter.setBrush(tones.accent);
        painter.drawEllipse(box);
        // The 4 on each side leaves the check an 18 × 18 square inside the 26 wide mark.
        Icon::paint(painter, box.adjusted(4, 4, -4, -4), kCheckIcon, QColor(Qt::white));
        break;
    case TagPickState::onSome:
        painter.setPen(QPen(tones.accent, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle);
        painter.setPen(QPen(tones.strongAccent, 2));
        painter.drawLine(QPointF(box.center().x() - 5, box.center().y()),
            QPointF(box.center().x() + 5, box.center().y()));
        break;
    case TagPickState::onNone:
        painter.setPen(QPen(tones.outline, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle);
        break;
    }
}

class PickRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter,
        const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        const ThemeData &theme = AppTheme::of(option.widget).rolesFor(option.widget);
        const TagsSheetTones tones = TagsSheetTones::of(theme);
        const auto tag = index.data(tagRole).value<Tag>();
        // The model hands the state out as an int, see Rows, so it is cast back here.
        const auto state = static_cast<TagPickState>(index.data(stateRole).toInt());
        const QRect box = option.rect;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Painted first, so that it lies beneath the chip and the mark.
        if (option.state & QStyle::State_MouseOver)
            painter->fillRect(box, tones.fieldFill);
        const QRectF mark(box.right() - kSide - kMarkSide,
            box.top() + (box.height() - kMarkSide) / 2.0,
            kMarkSide,
            kMarkSide);
        const TagChipMetrics metrics = tagChipMetrics(TagChipSize::regular);
        // The space for the chip ends 12 before the mark. In a row 360 wide starting at 0, right()
        // is 359, the mark starts at 317 and the chip may be 317 - 12 - 16 = 289 wide; a longer
        // label has to fit that.
        const int room = static_cast<int>(mark.left()) - 12 - box.left() - kSide;
        const int chipWidth = qMin(room,
            tagChipTextWidth(tag.label, TagChipSize::regular, painter->device())
                + 2 * metrics.padding);
        const int chipHeight = tagChipHeight(TagChipSize::regular);
        TagChip::paint(*painter,
            QRectF(box.left() + kSide,
                box.top() + (box.height() - chipHeight) / 2.0,
                chipWidth,
                chipHeight),
            tag.label,
            tag.color,
            TagChipSize::regular,
            theme);
        paintCheckMark(*painter, mark, state, tones);
        painter->restore();
    }

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return { 200, kRow };
    }
};

// The create row: a line above, a plus in a tinted circle, "Create" and the new tag's chip.
void paintCreateRow(QPainter &painter,
    const TagsSheetButton &button,
    const TagsSheetTones &tones,
    TagsSheetButton::Look look)
{
    const QRect box = button.rect();
    if (look.hovered || look.pressed)
        painter.fillRect(box, tones.fieldFill);
    // Drawn after the hover fill, which would otherwise cover the line.
    painter.fillRect(QRect(box.left(), box.top(), box.width(), 1), tones.divider);
    const QRectF circle(kSide, (box.height() - kMarkSide) / 2.0, kMarkSide, kMarkSide);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tones.accentTint);
    painter.drawEllipse(circle);
    Icon::paint(painter, circle.adjusted(4, 4, -4, -4), kAddIcon, tones.strongAccent);
    const QFont font = sized(15, QFont::Medium);
    painter.setFont(font);
    painter.setPen(tones.text);
    // The button's own text is the new tag's label, so the word before the chip comes from a
    // property that render() sets next to it.
    const QString word = button.property("createWord").toString();
    const int wordX = static_cast<int>(circle.right()) + 12;
    const int wordWidth = QFontMetrics(font).horizontalAdvance(word) + 1;
    painter.drawText(
        QRect(wordX, 0, wordWidth, box.height()), Qt::AlignLeft | Qt::AlignVCenter, word);
    const TagChipMetrics metrics = tagChipMetrics(TagChipSize::regular);
    const int chipX = wordX + wordWidth + 10;
    // The chip takes what is left after the word. With a button 320 wide and a word 50 wide, the
    // circle ends at 42, the word starts at 54, the chip at 115, and its width is capped at 320 -
    // 16 - 115 = 189.
    const int chipWidth = qMin(box.width() - kSide - chipX,
        tagChipTextWidth(button.text(), TagChipSize::regular, painter.device())
            + 2 * metrics.padding);
    const int chipHeight = tagChipHeight(TagChipSize::regular);
    TagChip::paint(painter,
        QRectF(chipX, (box.height() - chipHeight) / 2.0, chipWidth, chipHeight),
        button.text(),
        static_cast<TagColor>(button.property(kColorProperty).toInt()),
        TagChipSize::regular,
        AppTheme::of(&button).rolesFor(&button));
}

// An example tag: a plus and its label on the colour's tag fill.
void paintExample(QPainter &painter,
    const TagsSheetButton &button,
    const TagsSheetTones &,
    TagsSheetButton::Look look)
{
    // These are the tones of the tag's colour, not those of the sheet, which is why the sheet's
    // parameter stays unnamed.
    const TagTones tones = TagTones::of(AppTheme::of(&button).rolesFor(&button),
        static_cast<TagColor>(button.property(kColorProperty).toInt()));
    QColor fill = tones.background;
    // A factor of 108 divides the colour's brightness by 1.08, a slight darkening on press;
    // hovering changes nothing.
    if (look.pressed)
        fill = fill.darker(108);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(button.rect()), 8, 8);
    const QRect box = button.rect();
    Icon::paint(painter, QRectF(12, (box.height() - 18) / 2.0, 18, 18), kAddIcon, tones.foreground);
    painter.setFont(sized(15, QFont::Medium));
    painter.setPen(tones.foreground);
    // The label starts at 12 + 18 + 6 = 36 and ends 12 before the edge. The hint computed in
    // render() adds up the same insets, so both have to change together.
    painter.drawText(
        box.adjusted(12 + 18 + 6, 0, -12, 0), Qt::AlignLeft | Qt::AlignVCenter, button.text());
}

void paintClear(QPainter &painter,
    const TagsSheetButton &button,
    const TagsSheetTones &tones,
    TagsSheetButton::Look)
{
    const QRect box = button.rect();
    // The icon is much smaller than the button: in 44 × 44 it starts at 12, and the rest serves as
    // touch area.
    Icon::paint(painter,
        QRectF((box.width() - 20) / 2.0, (box.height() - 20) / 2.0, 20, 20),
        kClearIcon,
        tones.mutedIcon);
}

// Lays its buttons out in lines that wrap, 8 apart.
class WrapBox final : public QWidget {
public:
    using QWidget::QWidget;

    // Tells the surrounding layout to ask for the height at the real width, since a narrower box
    // needs more lines.
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override { return arrange(width, false); }
    [[nodiscard]] QSize sizeHint() const override { return { 320, arrange(320, false) }; }
    [[nodiscard]] QSize minimumSizeHint() const override { return { 0, 0 }; }

protected:
    void resizeEvent(QResizeEvent *) override { arrange(width(), true); }

private:
    // Measures and places with one loop, so the height told to the layout agrees with where the
    // buttons end up. Without `apply` nothing is moved, which keeps the size queries free of side
    // effects. A box without children has height 0.
    int arrange(int width, bool apply) const
    {
        constexpr int gap = 8;
        int x = 0;
        int y = 0;
        int lineHeight = 0;
        // Children come in the order they were added, which is the order of the examples.
        const auto children = findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget *child : children) {
            const QSize hint = child->sizeHint();
            const int w = qMin(hint.width(), width);
            // A button at the start of a line never wraps, so one wider than the box is cut to its
            // width instead of leaving an empty line. With widths 100, 130 and 120 in 320, the
            // second starts at 108, and the third would span 246 to 366, so it goes to the next
            // line at y = 44 + 8 = 52, for a height of 96.
            if (x > 0 && x + w > width) {
                x = 0;
                y += lineHeight + gap;
                lineHeight = 0;
            }
            if (apply)
                child->setGeometry(x, y, w, hint.height());
            x += w + gap;
            lineHeight = qMax(lineHeight, hint.height());
        }
        return y + lineHeight;
    }
};

// The list's part of the pick view keeps its height while the query narrows the rows, so that
// the sheet does not shrink under the person's fingers.
class ListPage final : public QWidget {
public:
    // Takes a pointer to the owner's number, not a copy: the owner changes it and then calls
    // updateGeometry(). The number must live as long as this page.
    ListPage(int *minHeight, QWidget *parent)
        : QWidget(parent)
        , minHeight_(minHeight)
    {
    }
    [[nodiscard]] QSize sizeHint() const override
    {
        const QSize natural = QWidget::sizeHint();
        // Only the preferred height is raised. The minimum is left alone, so a low sheet can still
        // make the page shorter than this.
        return { natural.width(), qMax(natural.height(), *minHeight_) };
    }

private:
    int *minHeight_;
};

struct Example {
    LocalizedText label;
    TagColor color;
    const char *name;
};

// The order matters: render() pairs the buttons with these entries by index. Labels are kept as
// accessors and looked up with the current texts, so the list itself holds no translated words.
const QList<Example> &examples()
{
    static const QList<Example> list {
        { &TagsTexts::tagExampleGift, TagColor::red, "tagsSheetExampleGift" },
        { &TagsTexts::tagExampleToDestash, TagColor::orange, "tagsSheetExampleToDestash" },
        { &TagsTexts::tagExampleChristmas, TagColor::green, "tagsSheetExampleChristmas" },
        { &TagsTexts::tagExampleReadyToFrame, TagColor::blue, "tagsSheetExampleReadyToFrame" },
    };
    return list;
}
} // namespace

class TagsSheetPickView::Rows final : public KeyedListModel<PickItem, QString> {
public:
    explicit Rows(QObject *parent)
        : KeyedListModel<PickItem, QString>([](const PickItem &item) { return item.tag.id; },
            [](const PickItem &item, int role) -> QVariant {
                switch (role) {
                case tagRole:
                    return QVariant::fromValue(item.tag);
                case stateRole:
                    return static_cast<int>(item.state);
                case Qt::DisplayRole:
                case Qt::AccessibleTextRole:
                    return item.tag.label;
                case Qt::CheckStateRole:
                    // Gives the mark's three states to whatever reads the standard check role,
                    // since the painted mark itself goes through stateRole.
                    return item.state == TagPickState::onAll ? Qt::Checked
                        : item.state == TagPickState::onSome ? Qt::PartiallyChecked
                                                             : Qt::Unchecked;
                default:
                    return {};
                }
            },
            parent)
    {
    }
};

TagsSheetPickView::TagsSheetPickView(TagsManagerState &state, QWidget *parent)
    : QWidget(parent)
    , state_(state)
{
    setObjectName(QStringLiteral("tagsSheetPickView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    header_ = new TagsSheetHeader(this);
    column->addWidget(header_);
    connect(header_->leading(), &QAbstractButton::clicked, this, &TagsSheetPickView::editClicked);
    connect(header_->trailing(), &QAbstractButton::clicked, this, &TagsSheetPickView::doneClicked);

    auto *fieldInner = new QWidget;
    auto *fieldRow = new QHBoxLayout(fieldInner);
    fieldRow->setContentsMargins(12, 0, 0, 0);
    fieldRow->setSpacing(8);
    field_ = new RoundedFrame(
        fieldInner,
        [](const ThemeData &theme) {
            return RoundedFrame::Look { TagsSheetTones::of(theme).fieldFill, {}, kFieldRadius };
        },
        this);
    field_->setObjectName(QStringLiteral("tagsSheetQueryBox"));
    field_->setFixedHeight(kFieldHeight);
    QWidget *fieldParent = fieldInner;
    // Starts without a colour; render() sets it, together with the icon that suits the page.
    fieldIcon_ = new Icon(kSearchIcon, QColor(), 20, fieldParent);
    fieldRow->addWidget(fieldIcon_);
    query_ = new QLineEdit(fieldParent);
    query_->setObjectName(QStringLiteral("tagsSheetQuery"));
    query_->setFrame(false);
    // The box is painted around the field; the input itself draws only its text.
    query_->setStyleSheet(
        QStringLiteral("QLineEdit { border: none; background: transparent; padding: 0; }"));
    query_->setFont(sized(16, QFont::Normal));
    tagLabelInputLimit().installOn(query_);
    fieldRow->addWidget(query_, 1);
    clear_ = new TagsSheetButton(QSize(kTouch, kTouch), paintClear, fieldParent);
    clear_->setObjectName(QStringLiteral("tagsSheetClear"));
    QSizePolicy keep = clear_->sizePolicy();
    // The hidden button keeps its room, so the text field does not change width when the first
    // character makes it appear.
    keep.setRetainSizeWhenHidden(true);
    clear_->setSizePolicy(keep);
    clear_->hide();
    fieldRow->addWidget(clear_);
    auto *fieldMargin = new QHBoxLayout;
    fieldMargin->setContentsMargins(kSide, 0, kSide, 0);
    fieldMargin->addWidget(field_);
    column->addLayout(fieldMargin);
    // textChanged also fires for text set by code, so typing, clearing and the write-back in
    // render() all pass through onQueryEdited().
    connect(query_, &QLineEdit::textChanged, this, &TagsSheetPickView::onQueryEdited);
    // Return only drops the focus; creating a tag takes a tap on the create row.
    connect(query_, &QLineEdit::returnPressed, query_, [this] { query_->clearFocus(); });
    connect(clear_, &QAbstractButton::clicked, this, &TagsSheetPickView::clearQuery);

    firstTime_ = new QWidget(this);
    firstTime_->setObjectName(QStringLiteral("tagsSheetFirstTime"));
    buildFirstTime(firstTime_);
    column->addWidget(firstTime_);
    // The page reads the height through this pointer, and as a child of this view it does not
    // outlive the member.
    listPage_ = new ListPage(&listMinHeight_, this);
    listPage_->setObjectName(QStringLiteral("tagsSheetPickList"));
    buildList(listPage_);
    // The list page gets the spare height of the column; the first-time page has no stretch.
    column->addWidget(listPage_, 1);
}

TagsSheetPickView::~TagsSheetPickView() = default;

void TagsSheetPickView::buildFirstTime(QWidget *page)
{
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(0);
    firstCreateRow_ = new TagsSheetButton(QSize(320, kRow), paintCreateRow, page);
    firstCreateRow_->setObjectName(QStringLiteral("tagsSheetCreateRow"));
    connect(firstCreateRow_, &QAbstractButton::clicked, this, &TagsSheetPickView::requestCreate);
    column->addWidget(firstCreateRow_);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(kSide + 4, 16, kSide + 4, 0);
    texts->setSpacing(8);
    // The texts here are made without a parent and become children of the page when their layout
    // joins the page's column.
    firstTitle_ = new TagsSheetText(&TagsSheetTones::text, 20, QFont::Bold, true);
    firstTitle_->setObjectName(QStringLiteral("tagsSheetFirstTimeTitle"));
    texts->addWidget(firstTitle_);
    firstText_ = new TagsSheetText(&TagsSheetTones::bodyText, 15, QFont::Normal, true);
    firstText_->setObjectName(QStringLiteral("tagsSheetFirstTimeText"));
    texts->addWidget(firstText_);
    texts->addSpacing(12);
    examplesTitle_ = new TagsSheetText(&TagsSheetTones::secondaryText, 13, QFont::Medium, true);
    examplesTitle_->setObjectName(QStringLiteral("tagsSheetExamplesTitle"));
    texts->addWidget(examplesTitle_);
    examples_ = new WrapBox;
    examples_->setObjectName(QStringLiteral("tagsSheetExamples"));
    for (const Example &example : examples()) {
        // The width of 120 only stands in until render() measures the label in the current
        // language.
        auto *button = new TagsSheetButton(QSize(120, kTouch), paintExample, examples_);
        button->setObjectName(QString::fromLatin1(example.name));
        button->setProperty(kColorProperty, static_cast<int>(example.color));
        const TagColor color = example.color;
        // The label is read at the click, so it is the one on screen then, while the colour is
        // fixed for the button and captured by value.
        connect(button, &QAbstractButton::clicked, this, [this, button, color] {
            Q_EMIT exampleClicked(button->text(), color);
        });
        exampleButtons_ << button;
    }
    texts->addWidget(examples_);
    column->addLayout(texts);
}

void TagsSheetPickView::buildList(QWidget *page)
{
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(0);
    list_ = new TagsSheetListView(page);
    list_->setObjectName(QStringLiteral("tagsSheetPickRows"));
    rows_ = new Rows(list_);
    list_->setModel(rows_);
    list_->setItemDelegate(new PickRowDelegate(list_));
    connect(list_, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        // Changes the state only. The mark on the row is not touched here; it follows from
        // stateOf() at the next render().
        state_.toggle(index.data(tagRole).value<Tag>());
    });
    // The create row follows the last row; the room the list keeps is left empty below it.
    column->addWidget(list_);
    // A second button with the same painter, since each page needs its own; both send their taps
    // to requestCreate().
    listCreateRow_ = new TagsSheetButton(QSize(320, kRow), paintCreateRow, page);
    listCreateRow_->setObjectName(QStringLiteral("tagsSheetListCreateRow"));
    connect(listCreateRow_, &QAbstractButton::clicked, this, &TagsSheetPickView::requestCreate);
    column->addWidget(listCreateRow_);
    // Takes up the height that listMinHeight_ adds, so the create row stays directly under the
    // rows instead of moving to the bottom.
    column->addStretch(1);
}

void TagsSheetPickView::render(const Look &look)
{
    const TagsTexts &l10n = TagsTexts::of(this);
    const TagPickerController &picker = state_.picker();
    // Decided by the tags that exist, not by those that match, so a query without a hit stays on
    // the list page with its create row.
    const bool firstTime = picker.availableTags().isEmpty();
    const int chosen = static_cast<int>(picker.selectedTags().size());

    header_->setLeading(look.canEdit, l10n.edit());
    header_->setTrailing(true, l10n.tagsDone(), true);
    // A title from the caller also removes the subtitle below, as does an account without tags;
    // otherwise the subtitle tells how many tags are chosen.
    header_->setTitle(look.title ? (*look.title)(l10n) : l10n.tagsTitle());
    header_->setSubtitle(firstTime || look.title
            ? std::nullopt
            : std::optional<QString>(l10n.tagsOnThisKit(chosen)));

    fieldIcon_->setCodePoint(firstTime ? kTagIcon : kSearchIcon);
    fieldIcon_->setColor(TagsSheetTones::of(AppTheme::of(this).rolesFor(this)).secondaryText);
    query_->setPlaceholderText(firstTime ? l10n.tagsNameATag()
            : state_.canCreate()         ? l10n.tagsFindOrCreate()
                                         : l10n.tagsFind());
    // The field is the query's source; only a query emptied by a create comes back this way.
    if (query_->text() != picker.query())
        query_->setText(picker.query());
    clear_->setToolTip(l10n.clear());
    clear_->setAccessibleName(l10n.clear());

    // Without the right to create, the label stays empty whatever the query is, and this hides the
    // create row on both pages.
    const std::optional<QString> label = state_.canCreate() ? picker.labelToCreate() : std::nullopt;
    const TagColor color = picker.colorToCreate();
    // Both rows are filled whichever page is shown, so a switch of page does not bring up an old
    // label.
    for (TagsSheetButton *row : { firstCreateRow_, listCreateRow_ }) {
        row->setText(label.value_or(QString()));
        row->setAccessibleName(l10n.tagsCreate() + QLatin1Char(' ') + label.value_or(QString()));
        row->setProperty("createWord", l10n.tagsCreate());
        row->setProperty(kColorProperty, static_cast<int>(color));
        row->update();
    }

    // Exactly one of the two pages is visible after this.
    firstTime_->setVisible(firstTime);
    listPage_->setVisible(!firstTime);
    if (firstTime) {
        firstCreateRow_->setVisible(label.has_value());
        firstTitle_->setText(l10n.tagsFirstTimeTitle());
        firstText_->setText(l10n.tagsFirstTimeText());
        examplesTitle_->setText(l10n.tagsExamplesTitle());
        examplesTitle_->setVisible(look.offersExamples);
        examples_->setVisible(look.offersExamples);
        for (int i = 0; i < exampleButtons_.size(); ++i) {
            TagsSheetButton *button = exampleButtons_[i];
            const QString text = examples()[i].label(l10n);
            button->setText(text);
            button->setAccessibleName(text);
            // Icon inset, icon, gap, text, one spare pixel and end inset, as in paintExample(): a
            // text 60 wide gives 36 + 60 + 1 + 12 = 109.
            button->setHint(QSize(12 + 18 + 6
                    + QFontMetrics(sized(15, QFont::Medium)).horizontalAdvance(text) + 1 + 12,
                kTouch));
        }
        // The box has no layout to pass on its buttons' new hints, so the column has to be told
        // that the height may have changed.
        examples_->updateGeometry();
        // The rows and the kept height are left as they were, as the list page is hidden in this
        // case.
        return;
    }

    // The rows are built anew from the matches, each with its current mark, and given to the model
    // as a whole.
    QList<PickItem> items;
    for (const Tag &tag : picker.matchingTags())
        items.append({ tag, picker.stateOf(tag) });
    rows_->setItems(items);
    list_->updateGeometry();
    listCreateRow_->setVisible(label.has_value());
    // Counts the existing tags and not the matches, plus a create row wherever creating is
    // allowed, even if it is hidden now. Five tags and the create row keep 6 * 52 + 24 = 336, also
    // when the query leaves a single row.
    const int allRows
        = static_cast<int>(picker.availableTags().size()) + (state_.canCreate() ? 1 : 0);
    listMinHeight_ = allRows * kRow + 24;
    // The page cannot notice that the number behind its pointer changed, so its size hint has to
    // be asked for again after the assignment.
    listPage_->updateGeometry();
}

void TagsSheetPickView::onQueryEdited(const QString &text)
{
    // Follows the field at once instead of waiting for a render().
    clear_->setVisible(!text.isEmpty());
    state_.picker().setQuery(text);
}

void TagsSheetPickView::clearQuery()
{
    // Clearing a filled field already sends an empty query through textChanged, but an empty field
    // emits nothing, so the query is also set directly.
    query_->clear();
    state_.picker().setQuery(QString());
}

void TagsSheetPickView::dropFocus()
{
    query_->clearFocus();
}

void TagsSheetPickView::requestCreate()
{
    // Asks the picker again at the tap instead of trusting the text on the button. If there is no
    // label to create any more, nothing is emitted; otherwise label and colour come from the same
    // moment.
    const std::optional<QString> label = state_.picker().labelToCreate();
    if (!label)
        return;
    Q_EMIT createClicked(*label, state_.picker().colorToCreate());
}

} // namespace mosalo
