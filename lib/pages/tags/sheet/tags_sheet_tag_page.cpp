/*
 * Builds and refreshes the page for one opened tag: a preview chip, the name, colour and note
 * fields, and a delete section. The constructor creates the widgets and connections but leaves the
 * texts blank; render() fills them from the shared manager state, so it has to run with a tag open
 * before the page has anything to show. Edits travel the other way: a typed name or note goes into
 * the state, a swatch click recolours the opened tag through it, and name and colour changes then
 * run render() again. Back and delete leave the page only as signals. The small painters above the
 * page class read their colours from the theme at paint time.
 */
#include "pages/tags/sheet/tags_sheet_tag_page.h"

#include "l10n/texts/tags_texts.h"
#include "pages/tags/sheet/tags_sheet_button.h"
#include "pages/tags/sheet/tags_sheet_header.h"
#include "pages/tags/sheet/tags_sheet_text.h"
#include "pages/tags/tag_input_limits.h"
#include "pages/tags/tag_picker_controller.h"
#include "pages/tags/tags_manager.h"
#include "pages/tags/views/tag_chip.h"
#include "pages/tags/views/tag_tones.h"
#include "styles/app_theme.h"
#include "widgets/icon.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

namespace mosalo {

namespace {
constexpr char16_t kBackIcon = 0xE5CB; // "chevron_left"
constexpr char16_t kTagPageCheckIcon = 0xE5CA; // "check"
constexpr char16_t kDeleteIcon = 0xE872; // "delete"
constexpr int kTagPageSide = 16;
constexpr int kSwatchHeight = 52;
constexpr int kSwatchRadius = 10;
constexpr int kNoteMaxLines = 3;
// Holds a swatch's TagColor as an int. The constructor writes it, and both paintSwatch() and
// render() read it back, so the three must agree on name and type.
constexpr char kTagPageColorProperty[] = "tagColor";
// Set on the name's box by render(). The note's box never gets it, and an unset property reads as
// false, so that box shows only the plain and focused outlines.
constexpr char kErrorProperty[] = "hasError";

// The outline around a field: the outline colour, the accent while the field has the focus,
// the danger colour while it shows an error.
class OutlinedBox final : public QWidget {
public:
    // Adding the field to the layout makes it a child of this box, which is why the inputs are
    // created without a parent and are not deleted by hand.
    OutlinedBox(QWidget *field, QWidget *parent)
        : QWidget(parent)
        , field_(field)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 8, 12, 8);
        layout->addWidget(field);
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Focus belongs to the inner field, so the box hears of a change only through this filter.
        // update() merely schedules the repaint, and the event still goes on to the field.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            update();
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        const TagsSheetTones tones = TagsSheetTones::of(AppTheme::of(this).rolesFor(this));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool error = property(kErrorProperty).toBool();
        const bool focused = field_->hasFocus();
        // Error wins over focus: a focused field with an error is drawn in the danger colour.
        const QColor edge = error ? tones.danger : focused ? tones.accent : tones.outline;
        painter.setPen(QPen(edge, focused || error ? 2 : 1));
        painter.setBrush(Qt::NoBrush);
        // The 2 wide pen is centred on its path, so a path 1 inside the edge covers 0 to 2 and is
        // not clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }

    void changeEvent(QEvent *event) override
    {
        // No colour is kept between paints, so a repaint is all that a theme change needs.
        if (isThemeChange(event))
            update();
        QWidget::changeEvent(event);
    }

private:
    QWidget *field_;
};

// A colour tile: "Aa" on the colour's fill, or a check with a ring around the tile when it
// is the tag's colour.
void paintSwatch(
    QPainter &painter, const TagsSheetButton &button, const TagsSheetTones &, TagsSheetButton::Look)
{
    const TagTones tones = TagTones::of(AppTheme::of(&button).rolesFor(&button),
        static_cast<TagColor>(button.property(kTagPageColorProperty).toInt()));
    // The ring stands 5 outside the tile, so the tile is drawn inset within the button.
    const QRectF tile = QRectF(button.rect()).adjusted(6, 6, -6, -6);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tones.background);
    painter.drawRoundedRect(tile, kSwatchRadius, kSwatchRadius);
    if (button.isChecked()) {
        painter.setPen(QPen(tones.foreground, 2.5));
        painter.setBrush(Qt::NoBrush);
        // The ring's path runs 4 outside the tile, which is 2 inside the button. Half of the 2.5
        // pen adds 1.25, so the stroke ends 0.75 short of the button's edge; a smaller tile inset
        // would cut it off.
        painter.drawRoundedRect(tile.adjusted(-4, -4, 4, 4), kSwatchRadius + 5, kSwatchRadius + 5);
        Icon::paint(painter,
            QRectF(tile.center().x() - 11, tile.center().y() - 11, 22, 22),
            kTagPageCheckIcon,
            tones.foreground);
        return;
    }
    painter.setFont(tagsSheetFont(15, QFont::DemiBold));
    painter.setPen(tones.foreground);
    painter.drawText(tile, Qt::AlignCenter, QStringLiteral("Aa"));
}

void paintDelete(QPainter &painter,
    const TagsSheetButton &button,
    const TagsSheetTones &tones,
    TagsSheetButton::Look look)
{
    QColor color = tones.danger;
    if (look.pressed)
        color.setAlphaF(0.6);
    const QRect box = button.rect();
    Icon::paint(painter, QRectF(0, (box.height() - 22) / 2.0, 22, 22), kDeleteIcon, color);
    painter.setFont(tagsSheetFont(15, QFont::Medium));
    painter.setPen(color);
    // The text starts at 30, which leaves 8 after the 22 wide icon. render() uses the same 30 and
    // the same font to size the button, so change them together.
    painter.drawText(box.adjusted(30, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, button.text());
}

// The line above the delete button.
class Divider final : public QWidget {
public:
    explicit Divider(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(
            rect(), TagsSheetTones::of(AppTheme::of(this).rolesFor(this)).divider);
    }
};

TagsSheetText *caption(const char *name, QWidget *parent)
{
    auto *text = new TagsSheetText(&TagsSheetTones::secondaryText, 13, QFont::Medium, false);
    text->setParent(parent);
    text->setObjectName(QString::fromLatin1(name));
    return text;
}
} // namespace

TagsSheetTagPage::TagsSheetTagPage(TagsManagerState &state, QWidget *parent)
    : QWidget(parent)
    , state_(state)
{
    setObjectName(QStringLiteral("tagsSheetTagPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(8);
    header_ = new TagsSheetHeader(this);
    column->addWidget(header_);
    connect(header_->leading(), &QAbstractButton::clicked, this, &TagsSheetTagPage::backClicked);

    preview_ = new TagChip(Tag {}, TagChipSize::large, {}, this);
    preview_->setObjectName(QStringLiteral("tagsSheetPreview"));
    column->addSpacing(4);
    column->addWidget(preview_, 0, Qt::AlignHCenter);
    column->addSpacing(8);

    editor_ = new QWidget(this);
    auto *fields = new QVBoxLayout(editor_);
    fields->setContentsMargins(kTagPageSide, 0, kTagPageSide, 0);
    fields->setSpacing(6);
    nameCaption_ = caption("tagsSheetNameCaption", editor_);
    fields->addWidget(nameCaption_);
    name_ = new QLineEdit;
    name_->setObjectName(QStringLiteral("tagsSheetName"));
    name_->setFrame(false);
    // The outline is painted around the field; the input itself draws only its text.
    name_->setStyleSheet(
        QStringLiteral("QLineEdit { border: none; background: transparent; padding: 0; }"));
    name_->setFont(tagsSheetFont(16, QFont::Normal));
    tagLabelInputLimit().installOn(name_);
    nameBox_ = new OutlinedBox(name_, editor_);
    fields->addWidget(nameBox_);
    nameTaken_ = new TagsSheetText(&TagsSheetTones::danger, 13, QFont::Normal, true);
    nameTaken_->setObjectName(QStringLiteral("tagsSheetNameTaken"));
    fields->addWidget(nameTaken_);
    // textChanged also fires for setText(), so a name filled in by render() takes the same path as
    // a typed one.
    connect(name_, &QLineEdit::textChanged, this, &TagsSheetTagPage::onNameEdited);
    // Return only drops the focus; nothing is saved at this point.
    connect(name_, &QLineEdit::returnPressed, name_, [this] { name_->clearFocus(); });

    fields->addSpacing(8);
    colorCaption_ = caption("tagsSheetColorCaption", editor_);
    fields->addWidget(colorCaption_);
    auto *grid = new QGridLayout;
    // Each tile is drawn 6 inside its button, so neighbouring tiles stand about 10 apart.
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    // The index doubles as the TagColor value and the grid position: 7 lands in row 1, column 2.
    // The loop relies on the values 0 to 9 all being colours.
    for (int i = 0; i < 10; ++i) {
        const auto color = static_cast<TagColor>(i);
        // The extra 12 makes up for the inset of 6 at the top and bottom in paintSwatch(), so the
        // drawn tile is 52 high.
        auto *swatch = new TagsSheetButton(QSize(60, kSwatchHeight + 12), paintSwatch, editor_);
        swatch->setObjectName(QStringLiteral("tagsSheetSwatch_") + toStoredName(color));
        swatch->setProperty(kTagPageColorProperty, i);
        swatch->setCheckable(true);
        swatch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The tag is looked up at click time because the page is reused for whichever tag is open.
        // A checkable button toggles itself when clicked, so render() then sets the checks again
        // from the tag's colour; otherwise a second click on the chosen swatch would uncheck it.
        connect(swatch, &QAbstractButton::clicked, this, [this, color] {
            if (const std::optional<Tag> tag = state_.openedTag())
                state_.recolour(*tag, color);
            render();
        });
        grid->addWidget(swatch, i / 5, i % 5);
        swatches_ << swatch;
    }
    fields->addLayout(grid);

    fields->addSpacing(8);
    noteCaption_ = caption("tagsSheetNoteCaption", editor_);
    fields->addWidget(noteCaption_);
    note_ = new QPlainTextEdit;
    note_->setObjectName(QStringLiteral("tagsSheetNote"));
    note_->setFrameShape(QFrame::NoFrame);
    note_->setStyleSheet(
        QStringLiteral("QPlainTextEdit { border: none; background: transparent; padding: 0; }"));
    note_->setFont(tagsSheetFont(15, QFont::Normal));
    note_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    note_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // fitNoteHeight() counts text lines and adds just 4, so a document margin would take room from
    // the last line.
    note_->document()->setDocumentMargin(0);
    tagNoteInputLimit().installOn(note_);
    noteBox_ = new OutlinedBox(note_, editor_);
    fields->addWidget(noteBox_);
    // Typing a note does not call render(), as nothing else on the page depends on the note.
    connect(note_, &QPlainTextEdit::textChanged, this, [this] {
        state_.setNoteText(note_->toPlainText());
        fitNoteHeight();
    });
    column->addWidget(editor_);

    deleteSection_ = new QWidget(this);
    auto *deleteColumn = new QVBoxLayout(deleteSection_);
    deleteColumn->setContentsMargins(kTagPageSide, 8, kTagPageSide, 0);
    deleteColumn->setSpacing(4);
    auto *divider = new Divider(deleteSection_);
    deleteColumn->addWidget(divider);
    delete_ = new TagsSheetButton(QSize(160, 44), paintDelete, deleteSection_);
    delete_->setObjectName(QStringLiteral("tagsSheetDelete"));
    deleteColumn->addWidget(delete_, 0, Qt::AlignLeft);
    deleteHint_ = new TagsSheetText(&TagsSheetTones::secondaryText, 13, QFont::Normal, true);
    deleteHint_->setObjectName(QStringLiteral("tagsSheetDeleteHint"));
    deleteColumn->addWidget(deleteHint_);
    connect(delete_, &QAbstractButton::clicked, this, [this] {
        // The local copy keeps the tag valid for the whole signal, even if a receiver closes it in
        // the state.
        if (const std::optional<Tag> tag = state_.openedTag())
            Q_EMIT deleteClicked(*tag);
    });
    column->addWidget(deleteSection_);
    column->addStretch();
    fitNoteHeight();
}

TagsSheetTagPage::~TagsSheetTagPage() = default;

// Runs on every change of the name as well as on opening, so each step must be harmless when
// repeated. With no open tag it returns early and leaves the former content in place.
void TagsSheetTagPage::render()
{
    const std::optional<Tag> tag = state_.openedTag();
    if (!tag)
        return;
    const TagsTexts &l10n = TagsTexts::of(this);
    header_->setLeading(true, l10n.tagsTitle(), kBackIcon, false);
    header_->setTitle(l10n.tagEditTitle());
    header_->setSubtitle(std::nullopt);
    header_->setTrailing(false, QString());

    const QString &typed = state_.nameText();
    const bool taken = state_.picker().isLabelTaken(tag->id, typed);
    const std::optional<QString> normal = normalizedTagLabel(typed);
    Tag shown = *tag;
    // The chip follows the typing only while the name is usable. With "Work" stored, a free "Home"
    // shows in its normalized form, while a taken name or one with no normalized form shows
    // "Work".
    shown.label = normal && !taken ? *normal : tag->label;
    preview_->setTag(shown);
    preview_->setAccessibleName(shown.label);

    // The update callback decides for name, colour and note together; without it only the chip
    // remains of the tag's details.
    const bool editable = bool(state_.inputs().onUpdate);
    editor_->setVisible(editable);
    // Writing only on a difference keeps the cursor and undo history while the user types. It also
    // ends the recursion: setText() calls onNameEdited() and so render() again, and once both
    // texts agree the inner run goes no deeper.
    if (name_->text() != typed)
        name_->setText(typed);
    // The same guard for the note, since setPlainText() would send the cursor back to the start
    // and clear the undo history.
    if (note_->toPlainText() != state_.noteText())
        note_->setPlainText(state_.noteText());
    nameCaption_->setText(l10n.tagNameLabel());
    nameTaken_->setText(l10n.tagNameTaken());
    nameTaken_->setVisible(taken);
    nameBox_->setProperty(kErrorProperty, taken);
    // Setting a dynamic property does not repaint a widget by itself.
    nameBox_->update();
    colorCaption_->setText(l10n.tagColorLabel());
    noteCaption_->setText(l10n.tagNoteLabel());
    for (TagsSheetButton *swatch : std::as_const(swatches_)) {
        const auto color = static_cast<TagColor>(swatch->property(kTagPageColorProperty).toInt());
        swatch->setChecked(color == tag->color);
        swatch->setAccessibleName(tagColorName(l10n, color));
        swatch->update();
    }

    const bool deletable = bool(state_.inputs().onDelete);
    deleteSection_->setVisible(deletable);
    delete_->setText(l10n.tagDelete());
    delete_->setAccessibleName(l10n.tagDelete());
    // Fits the button to the translated text, replacing the 160 given at construction. A text 70
    // wide gives 30 + 70 + 2 = 102.
    delete_->setHint(QSize(
        30 + QFontMetrics(tagsSheetFont(15, QFont::Medium)).horizontalAdvance(l10n.tagDelete()) + 2,
        44));
    // No count hides the hint, while a count of zero is a real answer with its own wording.
    const std::optional<int> count = state_.kitsWith(*tag);
    deleteHint_->setVisible(count.has_value());
    if (count)
        deleteHint_->setText(
            *count == 0 ? l10n.tagDeleteHintUnused() : l10n.tagDeleteHintUsed(*count));
}

void TagsSheetTagPage::onNameEdited(const QString &text)
{
    // The state must be set first: render() compares the field with the state and would otherwise
    // put the old text back over the new one.
    state_.setNameText(text);
    render();
}

void TagsSheetTagPage::fitNoteHeight()
{
    // One to three lines: the field grows with its text and scrolls beyond that.
    const QFontMetrics metrics(note_->font());
    int lines = 0;
    // Wrapped lines count too: paragraphs of 2 and 1 lines make 3. A block not yet laid out
    // reports no lines and is taken as 1, as is an empty note.
    for (QTextBlock block = note_->document()->begin(); block.isValid(); block = block.next())
        lines += qMax(1, block.layout() ? block.layout()->lineCount() : 1);
    // With a line spacing of 18, one line gives 22 and three give 58; five lines stay at 58 and
    // scroll.
    note_->setFixedHeight(metrics.lineSpacing() * qBound(1, lines, kNoteMaxLines) + 4);
}

} // namespace mosalo
