/*
 * Shows one colour in a panel of fixed width: its swatch, name and drill type, a stepper for its
 * bags and the kits that use it. Input goes to a ColorDetailsCubit the panel owns, and each state
 * the cubit signals comes back through render, which compares it with the one shown before. Typed
 * text reaches the cubit at every edit but is persisted later: on Return, when the field loses
 * focus, before a kit opens or when the panel ends. The end runs once, through retire or the
 * destructor, whichever comes first, and saves before it closes the cubit.
 */
#include "desktop/colors/desktop_color_inspector.h"

#include "desktop/colors/desktop_custom_color_dialog.h"
#include "desktop/library/library_api.h"
#include "desktop/widgets/desktop_field_frame.h"
#include "desktop/widgets/desktop_toolbar.h"
#include "l10n/texts/desktop_colors_texts.h"
#include "repos/background_write.h"
#include "styles/app_theme.h"
#include "styles/icon_codes.h"
#include "styles/roles_of.h"
#include "styles/theme_style_sheet.h"
#include "utils/color_text.h"
#include "utils/text_parsers.h"
#include "widgets/color_swatch_tile.h"
#include "widgets/icon.h"
#include "widgets/localized_texts.h"
#include "widgets/photo_thumbnails.h"
#include "widgets/retire_widget.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace mosalo {

namespace {

constexpr int kStepSide = 32;
constexpr int kStepIcon = 16;
constexpr double kRadius = 7;
constexpr int kCountWidth = 84;
// Separators count too: "1234.56" just fits, "12345.67" is one character too long.
constexpr int kCountMaxLength = 7;
constexpr int kSwatchButton = 28;
constexpr int kSwatchIcon = 18;
constexpr int kSide = 18;
constexpr QMargins kInspectorHeadingInsets { kSide, 20, kSide, 8 };

// The first amount the kit needs of the colour; 0 when it lists none.
double bagsNeeded(const Project &kit, const QString &colorId)
{
    // The search stops at the first record of the colour; later ones for the same colour are not
    // added up.
    for (const BagsRequiredRecord &record : kit->bagsRequired) {
        if (record.colorId == colorId)
            return record.bagsRequired;
    }
    return 0;
}

} // namespace

// The colour area at the top: the colour (the highest container surface without one), the code
// at the lower left and the buttons at the upper right in the ink the colour asks for.
class DesktopColorInspector::Swatch final : public QWidget {
public:
    explicit Swatch(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(kSwatchHeight);
    }

    void setColor(const ColorCodeItem &color)
    {
        color_ = color;
        update();
        // The buttons on the swatch draw in an ink taken from its colour, so they must repaint
        // along with it.
        for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            child->update();
    }
    // Worked out at each call and not stored, so it fits the current colour and theme whenever a
    // button paints.
    [[nodiscard]] QColor ink() const
    {
        return color_.color ? inkOn(*color_.color) : rolesOf(this).scheme.onSurfaceVariant;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeData &theme = rolesOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), color_.color.value_or(theme.scheme.surfaceContainerHighest));
        QFont font = theme.text.headlineSmall.withWeight(QFont::Bold).font();
        painter.setFont(font);
        painter.setPen(ink());
        // Leaves 18 free at both sides and lifts the code 14 above the lower edge.
        const QRect text = rect().adjusted(kSide, 0, -kSide, -14);
        // A code wider than the swatch ends in an ellipsis instead of running out at the right.
        painter.drawText(text,
            Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
            QFontMetrics(font).elidedText(colorCodeOrId(color_), Qt::ElideRight, text.width()));
    }
    void changeEvent(QEvent *event) override
    {
        if (isThemeChange(event))
            update();
        QWidget::changeEvent(event);
    }

private:
    ColorCodeItem color_;
};

namespace {

// A round button on the swatch: its glyph in the swatch's ink, a faint disc of it under the
// pointer.
class SwatchButton final : public QAbstractButton {
public:
    // Takes the ink as a function, not as a colour, because the swatch's colour can change during
    // the button's life; the function runs at each paint.
    SwatchButton(char16_t glyph, std::function<QColor()> ink, QWidget *parent)
        : QAbstractButton(parent)
        , glyph_(glyph)
        , ink_(std::move(ink))
    {
        setFixedSize(kSwatchButton, kSwatchButton);
        setCursor(Qt::PointingHandCursor);
        // Focus comes by Tab only. A click leaves it where it is, so a half-typed count is not
        // saved merely because this button was pressed.
        setFocusPolicy(Qt::TabFocus);
        // Makes Qt repaint the button when the pointer enters or leaves; paintEvent reads
        // underMouse and would otherwise show an old state.
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor ink = ink_();
        // Keyboard focus shows the same disc as the pointer does, and a press darkens it from 0.14
        // to 0.24.
        if (underMouse() || hasFocus() || isDown()) {
            QColor disc = ink;
            disc.setAlphaF(isDown() ? 0.24 : 0.14);
            painter.setPen(Qt::NoPen);
            painter.setBrush(disc);
            painter.drawEllipse(QRectF(rect()));
        }
        // Centres the glyph: (28 - 18) / 2 leaves 5 on each side.
        const double inset = (kSwatchButton - kSwatchIcon) / 2.0;
        Icon::paint(painter, QRectF(rect()).adjusted(inset, inset, -inset, -inset), glyph_, ink);
    }

private:
    char16_t glyph_;
    std::function<QColor()> ink_;
};

} // namespace

// A step of the count: 32 by 32, outlined, corners of 7, a glyph of 16; faded while disabled.
class DesktopColorInspector::StepButton final : public QAbstractButton {
public:
    StepButton(char16_t glyph, QWidget *parent)
        : QAbstractButton(parent)
        , glyph_(glyph)
    {
        setFixedSize(kStepSide, kStepSide);
        setCursor(Qt::PointingHandCursor);
        // As on the swatch, a click does not take the focus, so the count field keeps it while its
        // value is stepped.
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &s = rolesOf(this).scheme;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen 1 wide is centred on its path. Moved in by half a pixel, the outline runs from 0.5
        // to 31.5 and fills whole pixels inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(
            QPen(isEnabled() ? s.outlineVariant : withOpacity(s.outlineVariant, 0.5), 1));
        // The fill needs an enabled button with pointer or focus on it; a disabled one stays
        // transparent even under the pointer.
        painter.setBrush(isEnabled() && (underMouse() || hasFocus())
                ? withOpacity(s.onSurface, isDown() ? 0.10 : 0.05)
                : QColor(Qt::transparent));
        painter.drawRoundedRect(box, kRadius, kRadius);
        // (32 - 16) / 2 leaves 8 around the glyph.
        const double inset = (kStepSide - kStepIcon) / 2.0;
        Icon::paint(painter,
            QRectF(rect()).adjusted(inset, inset, -inset, -inset),
            glyph_,
            isEnabled() ? s.onSurface : withOpacity(s.onSurface, 0.38));
    }
    void changeEvent(QEvent *event) override
    {
        if (isThemeChange(event))
            update();
        QAbstractButton::changeEvent(event);
    }

private:
    char16_t glyph_;
};

// The bag count: 84 by 32, centred digits, only 0 to 9, "." and ",".
class DesktopColorInspector::CountField final : public DesktopFieldFrame {
public:
    explicit CountField(QWidget *parent)
        : DesktopFieldFrame(parent)
    {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("stockCountField"));
        edit->setAlignment(Qt::AlignCenter);
        edit->setMaxLength(kCountMaxLength);
        edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // Limits the characters, not the form: an empty text or "1,2.3" passes too. Whether the
        // text is a number is left to the parser, whose result render uses for the minus button.
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), edit));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(6, 0, 6, 0);
        row->addWidget(edit);
        holdInput(edit);
        setFixedSize(kCountWidth, kStepSide);
        styleInput();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        if (isThemeChange(event))
            styleInput();
        DesktopFieldFrame::changeEvent(event);
    }
};

// One kit that uses the colour, as the narrow kit lists show it, never selected.
class DesktopColorInspector::KitRow final : public QAbstractButton {
public:
    // An empty detail means that the row shows the default detail instead. The services are held
    // by reference, and renderKits passes the inspector's own member, so a row must not be used
    // after the inspector is gone.
    KitRow(Project kit, QString detail, DesktopColorInspectorServices &services, QWidget *parent)
        : QAbstractButton(parent)
        , kit_(std::move(kit))
        , detail_(std::move(detail))
        , services_(services)
    {
        setFixedHeight(DesktopProjectListRow::kHeight);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_Hover);
        // paintEvent draws from the kit and not from this text, which still names the button for
        // Qt, as for accessibility tools.
        setText(kit_->projectName.value_or(QString()));
        // Covers can arrive after the row was painted; the row then repaints. The connection ends
        // with the row.
        connect(&services_.covers, &PhotoThumbnails::changed, this, [this] { update(); });
    }

    [[nodiscard]] const Project &kit() const { return kit_; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeData &theme = rolesOf(this);
        QPainter painter(this);
        DesktopProjectListRow::Look look;
        look.highlight = underMouse() || hasFocus() ? 0.5 : 0.0;
        // Chosen at each paint, so the default detail follows the current language, while a detail
        // passed in stays as it was made.
        look.detail = detail_.isEmpty()
            ? DesktopProjectListRow::defaultDetail(DesktopColorsTexts::of(this), kit_)
            : detail_;
        look.devicePixelRatio = devicePixelRatioF();
        DesktopProjectListRow::paint(
            painter, rect(), kit_, look, theme, services_.tags, services_.covers);
    }
    void changeEvent(QEvent *event) override
    {
        if (isThemeChange(event) || event->type() == QEvent::LanguageChange)
            update();
        QAbstractButton::changeEvent(event);
    }

private:
    Project kit_;
    QString detail_;
    DesktopColorInspectorServices &services_;
};

// Builds the whole panel once; later states only fill it. The cubit comes first because the
// handlers and the first render below use it, and as a child of the panel it is deleted with it.
DesktopColorInspector::DesktopColorInspector(ColorCodeItem color,
    DrillType drillType,
    DesktopColorInspectorServices services,
    std::function<void()> close,
    QWidget *parent)
    : QWidget(parent)
    , services_(std::move(services))
    , close_action_(std::move(close))
    , colorId_(color.colorId)
    , drillType_(drillType)
{
    setObjectName(QStringLiteral("colorInspector"));
    setFixedWidth(kWidth);
    cubit_ = new ColorDetailsCubit(color, services_.details, drillType, this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    swatch_ = new Swatch(this);
    swatch_->setObjectName(QStringLiteral("colorInspectorSwatch"));
    auto *buttons = new QHBoxLayout(swatch_);
    buttons->setContentsMargins(0, 10, 10, 0);
    buttons->setSpacing(4);
    buttons->addStretch(1);
    const auto ink = [this] { return swatch_->ink(); };
    edit_ = new SwatchButton(Icons::edit, ink, swatch_);
    edit_->setObjectName(QStringLiteral("editColorButton"));
    // Only a custom colour can be edited. This is settled once here, from the id, and render does
    // not touch it.
    edit_->setVisible(isColorIdForCustomColor(colorId_));
    connect(edit_, &QAbstractButton::clicked, this, &DesktopColorInspector::editColor);
    buttons->addWidget(edit_, 0, Qt::AlignTop);
    close_ = new SwatchButton(Icons::close, ink, swatch_);
    close_->setObjectName(QStringLiteral("closeInspectorButton"));
    connect(close_, &QAbstractButton::clicked, this, [this] {
        // The action may delete this inspector; it runs from a copy.
        if (const auto action = close_action_)
            action();
    });
    buttons->addWidget(close_, 0, Qt::AlignTop);
    outer->addWidget(swatch_);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("colorInspectorScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("colorInspectorBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 16, 0, 16);
    column->setSpacing(0);

    title_ = new QLabel(body);
    title_->setObjectName(QStringLiteral("colorInspectorTitle"));
    title_->setWordWrap(true);
    title_->setContentsMargins(kSide, 0, kSide, 0);
    column->addWidget(title_);
    typeLabel_ = new QLabel(body);
    typeLabel_->setObjectName(QStringLiteral("colorInspectorDrillType"));
    typeLabel_->setContentsMargins(kSide, 4, kSide, 0);
    column->addWidget(typeLabel_);

    column->addWidget(new DesktopSectionHeading(
        &DesktopColorsTexts::bagsInStockShort, kInspectorHeadingInsets, body));
    auto *stepper = new QHBoxLayout();
    stepper->setContentsMargins(kSide, 0, kSide, 0);
    stepper->setSpacing(8);
    minus_ = new StepButton(Icons::remove, body);
    minus_->setObjectName(QStringLiteral("stockMinusButton"));
    connect(minus_, &QAbstractButton::clicked, this, [this] { step(false); });
    stepper->addWidget(minus_);
    count_ = new CountField(body);
    count_->setObjectName(QStringLiteral("stockCount"));
    // textEdited reports the user's typing only, not setText, so the text that render writes into
    // the field does not come back to the cubit as an edit.
    connect(count_->input(), &QLineEdit::textEdited, this, [this](const QString &text) {
        cubit_->onStockTextEdited(text);
    });
    connect(count_->input(), &QLineEdit::returnPressed, this, [this] {
        save();
        // The focus leaves the field for the page around, whose keys then work.
        count_->input()->clearFocus();
        if (QWidget *page = parentWidget())
            page->setFocus(Qt::OtherFocusReason);
    });
    // Lets eventFilter see the field lose its focus, which is one of the moments the count is
    // saved.
    count_->input()->installEventFilter(this);
    stepper->addWidget(count_);
    plus_ = new StepButton(Icons::add, body);
    plus_->setObjectName(QStringLiteral("stockPlusButton"));
    connect(plus_, &QAbstractButton::clicked, this, [this] { step(true); });
    stepper->addWidget(plus_);
    stepper->addStretch(1);
    column->addLayout(stepper);

    // Starts without a text; render sets it with the number of kits.
    kitsHeading_ = new DesktopSectionHeading({}, kInspectorHeadingInsets, body);
    kitsHeading_->setObjectName(QStringLiteral("usedInProjectsHeading"));
    column->addWidget(kitsHeading_);
    noKits_ = new QLabel(body);
    noKits_->setObjectName(QStringLiteral("notUsedInProjects"));
    noKits_->setWordWrap(true);
    noKits_->setContentsMargins(kSide, 0, kSide, 0);
    column->addWidget(noKits_);
    kitsBox_ = new QWidget(body);
    kitsLayout_ = new QVBoxLayout(kitsBox_);
    kitsLayout_->setContentsMargins(0, 0, 0, 0);
    kitsLayout_->setSpacing(0);
    column->addWidget(kitsBox_);
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    // A click on an empty part of the panel takes the focus from the count field, and so saves
    // what was typed.
    setFocusPolicy(Qt::ClickFocus);
    connect(cubit_, &StateHolderBase::stateChanged, this, [this] { render(cubit_->state()); });
    // Comes before render, which measures the title in the label's font: with the font set later,
    // the cut would be worked out for the wrong width.
    restyle();
    render(cubit_->state());
    // Sets the first text directly, as render writes to the field only when the state's text
    // differs from the one before.
    count_->input()->setText(cubit_->state().textBagsInStock);
}

// Covers a panel deleted without retire, for instance by its parent. The cubit is still usable
// here, since Qt deletes the children only after this body. After retire there is nothing left to
// do.
DesktopColorInspector::~DesktopColorInspector()
{
    if (!std::exchange(retired_, true)) {
        save();
        cubit_->close();
    }
}

void DesktopColorInspector::retire()
{
    // Marked first: the save publishes the stock at once, and what follows it may ask again.
    if (std::exchange(retired_, true))
        return;
    // The save must come before the close, because save does nothing once the cubit is closed.
    save();
    cubit_->close();
    hide();
    // Deletion waits for the event loop, so a caller that is still inside one of the panel's
    // handlers returns to a live object.
    deleteLater();
}

QLineEdit *DesktopColorInspector::countField() const
{
    return count_->input();
}

QAbstractButton *DesktopColorInspector::minusButton() const
{
    return minus_;
}

QAbstractButton *DesktopColorInspector::plusButton() const
{
    return plus_;
}

// The pointers hold only until the next renderKits, which retires these rows and makes new ones.
QList<QAbstractButton *> DesktopColorInspector::kitRows() const
{
    QList<QAbstractButton *> rows;
    for (KitRow *row : kitRows_)
        rows << row;
    return rows;
}

// White has a luminance of 1 and gets the dark ink, black has 0 and gets white; exactly 0.5 still
// gets white. The dark ink is black at 0xDE of 0xFF, about 87 percent.
QColor DesktopColorInspector::inkOn(const QColor &color)
{
    return relativeLuminanceOf(color) > 0.5 ? QColor(0, 0, 0, 0xDE) : QColor(Qt::white);
}

// An empty name counts as none, so the title falls back to the code or id and is not left blank.
QString DesktopColorInspector::titleOf(const ColorCodeItem &color)
{
    if (color.colorName && !color.colorName->isEmpty())
        return *color.colorName;
    return colorCodeOrId(color);
}

// Runs for each state the cubit signals and once at construction.
void DesktopColorInspector::render(const ColorDetailsState &state)
{
    // shown_ takes the new state before anything else happens, so a render started from within
    // this one compares with the newest state.
    const ColorDetailsState previous = std::exchange(shown_, state);
    swatch_->setColor(state.colorCodeItem);
    swatch_->setToolTip(colorSwatchTileToolTip(state.colorCodeItem));
    // The title takes at most two lines.
    const QString title = titleOf(state.colorCodeItem);
    const QFontMetrics metrics(title_->font());
    const int room = std::max(1, kWidth - 2 * kSide);
    // With a room of 200 a title up to 400 wide stays whole; a wider one is cut to 400 less four
    // average characters. The slack is there because word wrap can leave the end of the first line
    // empty. The tooltip keeps the full title.
    title_->setText(metrics.horizontalAdvance(title) > 2 * room
            ? metrics.elidedText(title, Qt::ElideRight, 2 * room - metrics.averageCharWidth() * 4)
            : title);
    title_->setToolTip(title);
    typeLabel_->setText(
        FilterLocalizations::drillTypeTitle(DesktopColorsTexts::of(this), state.drillTypeValue));

    // A new text from the state replaces the field's only when it differs from both.
    QLineEdit *field = count_->input();
    // While the user types, the state repeats the field's own text. Writing it back would send the
    // cursor to the end, which disturbs an edit in the middle of the number.
    if (state.textBagsInStock != previous.textBagsInStock && state.textBagsInStock != field->text())
        field->setText(state.textBagsInStock);
    const std::optional<double> parsed = doubleParser(state.textBagsInStock);
    // A text that is no number disables minus just as 0 does; "0.5" leaves it enabled.
    minus_->setEnabled(parsed && *parsed > 0);

    // A change of the count alone keeps the rows, and with them their focus and hover. Without
    // rows the list is always rendered, so that the first state also settles which of the list and
    // the "not used" text shows.
    if (state.projects != previous.projects || kitRows_.isEmpty())
        renderKits(state);
    kitsHeading_->setText(
        LocalizedText([count = state.projects.size()](
                          const DesktopColorsTexts &l10n) { return l10n.usedInProjects(count); }));
}

void DesktopColorInspector::renderKits(const ColorDetailsState &state)
{
    // Also on a change of theme or language, while Qt still hands it to the old rows.
    for (QWidget *row : std::as_const(kitRows_))
        retireWidget(row);
    kitRows_.clear();
    const DesktopColorsTexts &l10n = DesktopColorsTexts::of(this);
    for (const Project &kit : state.projects) {
        const double needed = bagsNeeded(kit, colorId_);
        // A need of 3 bags becomes the row's own detail; 0 gives an empty one, for which the row
        // paints its default.
        const QString detail = needed > 0 ? l10n.needsBagsCount(needed) : QString();
        auto *row = new KitRow(kit, detail, services_, kitsBox_);
        row->setObjectName(QStringLiteral("kitRow_") + kit->documentID.value_or(QString()));
        // openKit gets a reference into the row, so the row has to outlive that call even if the
        // save at its start leads to a new list.
        connect(row, &QAbstractButton::clicked, this, [this, row] { openKit(row->kit()); });
        kitsLayout_->addWidget(row);
        kitRows_ << row;
    }
    // Exactly one of the two is visible: the note without kits, the list with them.
    noKits_->setVisible(state.projects.isEmpty());
    kitsBox_->setVisible(!state.projects.isEmpty());
}

// The title needs nothing here, as it is the colour's name or code. The heading's text was given
// as a function of the language's texts, not as a finished string.
void DesktopColorInspector::retranslate()
{
    noKits_->setText(DesktopColorsTexts::of(this).notUsedInProjects());
    const DesktopColorsTexts &l10n = DesktopColorsTexts::of(this);
    edit_->setToolTip(l10n.edit());
    close_->setToolTip(l10n.close());
    typeLabel_->setText(FilterLocalizations::drillTypeTitle(l10n, shown_.drillTypeValue));
    // The rows must be made anew, not just repainted: their "needs bags" details are finished
    // strings in the language they were built in.
    renderKits(shown_);
}

void DesktopColorInspector::restyle()
{
    const ThemeData &theme = rolesOf(this);
    title_->setFont(theme.text.titleMedium.withWeight(QFont::DemiBold).font());
    QPalette titlePalette = title_->palette();
    titlePalette.setColor(QPalette::WindowText, theme.scheme.onSurface);
    title_->setPalette(titlePalette);
    typeLabel_->setFont(theme.text.bodySmall.font());
    noKits_->setFont(theme.text.bodySmall.font());
    // Both quieter labels share one colour; each palette is copied and changed so that its other
    // roles stay.
    for (QLabel *muted : { typeLabel_, noKits_ }) {
        QPalette palette = muted->palette();
        palette.setColor(QPalette::WindowText, theme.scheme.onSurfaceVariant);
        muted->setPalette(palette);
    }
    // A theme change thus rebuilds the kit rows too, and the constructor gets its first tooltips
    // and texts through this call.
    retranslate();
    update();
}

void DesktopColorInspector::step(bool up)
{
    if (up)
        cubit_->onIncrementStock();
    else
        cubit_->onDecrementStock();
    // A step is persisted at once, unlike typing, which waits for Return or the loss of focus.
    cubit_->persistAllChangesIfNeeded();
}

// Can be called more than once. The check matters after retire: hiding the panel can take the
// focus from the count field, whose event filter then calls save on a closed cubit.
void DesktopColorInspector::save()
{
    if (!cubit_->isClosed())
        cubit_->persistAllChangesIfNeeded();
}

void DesktopColorInspector::openKit(const Project &kit)
{
    // Saved before the kit opens, since opening it may take this panel away or show the same stock
    // elsewhere.
    save();
    // Without an openProject function a click on a kit only saves.
    if (services_.openProject)
        services_.openProject(this, kit);
}

void DesktopColorInspector::editColor()
{
    // The dialog's task is handed over and not awaited, and no result is read here; the colour
    // passed is the cubit's current one, not the one the panel was opened with.
    finishInBackground(showDesktopCustomColorDialog(
                           this, services_.details.customColors, cubit_->state().colorCodeItem),
        QStringLiteral("Showing the custom colour dialog failed: "));
}

// Only listens: the event goes on to the base class, so the field still handles its own loss of
// focus.
bool DesktopColorInspector::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == count_->input() && event->type() == QEvent::FocusOut)
        save();
    return QWidget::eventFilter(watched, event);
}

void DesktopColorInspector::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), rolesOf(this).scheme.surface);
}

// One branch is enough for each event, because restyle ends with retranslate.
void DesktopColorInspector::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (isThemeChange(event))
        restyle();
    QWidget::changeEvent(event);
}

} // namespace mosalo
