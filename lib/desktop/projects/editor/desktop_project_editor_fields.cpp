/*
 * Builds two columns of the kit editor form, basic info with purchase and kit details with dates,
 * and keeps them in step with the controller's working copy. The text boxes work on texts owned by
 * the bindings, while the switches, chips, status, currency and tags are written through the
 * controller. Its change signals lead back to render and renderTotal, which set the controls from
 * the working copy, so a click handler here does not mark its own control. The controls must be
 * built before the first render, because the render methods use them. The private widgets are kept
 * in members of general types and cast back where they are used, so each such member must keep
 * holding the class it was built with.
 */
#include "desktop/projects/editor/desktop_project_editor_fields.h"

#include "desktop/library/library_api.h"
#include "desktop/projects/desktop_kit_tag_chips.h"
#include "desktop/projects/editor/desktop_editor_choice_button.h"
#include "desktop/projects/editor/desktop_editor_date_field.h"
#include "desktop/tags/tags_api.h"
#include "desktop/widgets/currency_popover.h"
#include "desktop/widgets/desktop_editor_text_box.h"
#include "desktop/widgets/desktop_segmented_switch.h"
#include "desktop/widgets/desktop_toolbar.h"
#include "l10n/texts/desktop_projects_texts.h"
#include "pages/projects/project_editor_text_bindings.h"
#include "pages/tags/tags_api.h"
#include "repos/projects_repository.h"
#include "services/default_currency.h"
#include "services/kit_currencies.h"
#include "styles/app_theme.h"
#include "styles/roles_of.h"
#include "styles/theme_style_sheet.h"
#include "widgets/icon.h"
#include "widgets/localized_texts.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <array>

namespace mosalo {

namespace {

constexpr int kLabelGap = 5;
constexpr int kSpaceBelowField = 12;
constexpr int kRowGap = 10;
constexpr int kChipGap = 8;
constexpr int kCurrencySelectWidth = 68;
constexpr int kCurrencyGap = 6;
constexpr int kTotalHeight = 40;
constexpr int kTagsMinHeight = 36;
constexpr qreal kFieldRadius = 7.0;
// Material "arrow_drop_down".
constexpr char16_t kFieldArrowDropDown = 0xE5C5;
// Form sections use their own insets: the columns already keep their sides clear.
constexpr QMargins kFirstHeadingInsets { 0, 16, 0, 10 };
constexpr QMargins kHeadingInsets { 0, 14, 0, 10 };

// The drill types in the order the chips show them.
constexpr std::array kDrillTypes { DrillType::Round,
    DrillType::Square,
    DrillType::Special,
    DrillType::CrystalRound,
    DrillType::CrystalSquare,
    DrillType::CrystalSpecial };

// Sets a view's own style sheet only when it differs: setting one re-polishes the view, which
// sends the change events that call this again.
void setOwnStyleSheet(QWidget *widget, const QString &sheet)
{
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

// "width" for ProjectTextField::width: the name the boxes and error labels are found by.
QString fieldName(ProjectTextField field)
{
    // Takes everything after the first dot. A string without a dot would give an empty name, and
    // the error labels of such fields could not be told apart by object name.
    return toString(field).section(QLatin1Char('.'), 1);
}

// What a field's rule said, in words.
QString fieldErrorText(ProjectFieldError error, const DesktopProjectsTexts &l10n)
{
    switch (error) {
    case ProjectFieldError::required:
        return l10n.pleaseEnterProjectName();
    case ProjectFieldError::invalidNumber:
        // The same English text in every language.
        return QStringLiteral("Invalid Value");
    case ProjectFieldError::invalidUrl:
        return l10n.invalidUrlFormatting();
    }
    // The switch has no default, so that a compiler can point out a rule added to the enum without
    // words here. Such a value would give an empty text under the field.
    return {};
}

// A label of the form whose text follows the language and whose font and colour follow the
// theme: a field's title, or the error under a text field.
class FormLabel final : public QLabel {
public:
    // Gives the label its font and colour in `theme` (and what the font sizes).
    using Restyle = void (*)(FormLabel &label, const ThemeData &theme);

    // The restyle argument is a plain function pointer, so only lambdas without captures fit. What
    // they need comes in through the label and the theme. Text and style are set here once,
    // because change events tell only of later changes.
    FormLabel(LocalizedText text, Restyle restyle, QWidget *parent)
        : QLabel(parent)
        , text_(std::move(text))
        , restyle_(restyle)
    {
        retranslate();
        restyle_(*this, rolesOf(this));
    }

    void setLocalizedText(LocalizedText text)
    {
        // Keeps the source of the text and not the finished string, so that an error already on
        // show is translated again when the language changes.
        text_ = std::move(text);
        retranslate();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            retranslate();
        else if (isThemeChange(event))
            restyle_(*this, rolesOf(this));
        // The base class gets the event in every case, after the label has taken its new text or
        // font.
        QLabel::changeEvent(event);
    }

private:
    void retranslate() { setText(text_.text(this)); }

    LocalizedText text_;
    Restyle restyle_ = nullptr;
};

// The title above a control: the small body style, muted.
FormLabel *fieldTitle(LocalizedText text, QWidget *parent)
{
    auto *title = new FormLabel(
        std::move(text),
        // Its colour comes from the program's style sheet, by its object name: a style sheet
        // of its own on each of the form's labels would cost every opening of the form.
        [](FormLabel &label, const ThemeData &theme) {
            label.setFont(theme.text.bodySmall.font());
        },
        parent);
    // All titles share this name, since it is the hook for their colour in the program's style
    // sheet. Renaming it here alone would lose the colour.
    title->setObjectName(QStringLiteral("projectEditorLabel"));
    return title;
}

// The error under a text field: hidden until a save attempt finds one, at most two lines.
FormLabel *fieldError(ProjectTextField field, QWidget *parent)
{
    auto *error = new FormLabel(
        LocalizedText(),
        [](FormLabel &label, const ThemeData &theme) {
            const QFont font = theme.text.bodySmall.withSize(11).font();
            label.setFont(font);
            // The limit follows the font, so it is worked out again with each theme change. Of the
            // 5 px on top of the two lines, 3 are the top margin set below. A line spacing of 14
            // gives 14 * 2 + 5 = 33 px.
            label.setMaximumHeight(QFontMetrics(font).lineSpacing() * 2 + 5);
        },
        parent);
    error->setObjectName(QStringLiteral("projectEditorError_") + fieldName(field));
    // Coloured by the program's style sheet, as the titles are.
    error->setProperty("formError", true);
    error->setWordWrap(true);
    error->setContentsMargins(0, 3, 0, 0);
    // A box layout gives a hidden widget no room, so a field without an error takes no extra
    // height.
    error->hide();
    return error;
}

// Shows `error` in words under its field, or hides the label when there is none.
void showFieldError(FormLabel *label, std::optional<ProjectFieldError> error)
{
    // Without an error this stays an empty text, so the label drops its old message as well as
    // being hidden. With one, the kind is captured by value, because the label keeps the function
    // long after this call and runs it again on a language change.
    LocalizedText text;
    if (error)
        text = [kind = *error](
                   const DesktopProjectsTexts &l10n) { return fieldErrorText(kind, l10n); };
    label->setLocalizedText(std::move(text));
    label->setVisible(error.has_value());
}

// A segmented switch as high as the text fields beside it.
void matchTextFieldHeight(DesktopSegmentedSwitch *segmented)
{
    for (DesktopSegment *segment : segmented->segments())
        segment->setFixedHeight(DesktopEditorTextBox::kHeight - 2);
}

// The label above a control, 5 apart, then what goes under the control (an error) and 12 of
// space below.
QWidget *labeled(const LocalizedText &label, QWidget *control, QWidget *under, QWidget *parent)
{
    // The control and the widget under it may come with another parent; both are moved into the
    // cell, which owns them from then on. With no error showing, the height is the title, 5, the
    // control and 12.
    auto *cell = new QWidget(parent);
    auto *column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, kSpaceBelowField);
    column->setSpacing(0);
    column->addWidget(fieldTitle(label, cell));
    column->addSpacing(kLabelGap);
    control->setParent(cell);
    column->addWidget(control);
    if (under) {
        under->setParent(cell);
        column->addWidget(under);
    }
    return cell;
}

// Cells side by side with the given shares of the width, aligned at the top so that an error
// under one does not move its neighbours.
QWidget *row(const QList<std::pair<QWidget *, int>> &cells, int gap, QWidget *parent)
{
    auto *line = new QWidget(parent);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(gap);
    // The shares are stretch factors. A share of 0 leaves a cell at its own width while the others
    // divide the rest. With shares 2, 1 and 1, a gap of 10 and 420 px, 400 px remain and the cells
    // get 200, 100 and 100, as long as their minimum widths allow it.
    for (const auto &[cell, share] : cells) {
        cell->setParent(line);
        layout->addWidget(cell, share, Qt::AlignTop);
    }
    return line;
}

// The currency of the kit: a box like the text fields beside it, with the ISO code and a
// drop-down arrow. One button for assistive technology.
class CurrencySelect final : public QAbstractButton {
public:
    explicit CurrencySelect(QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("projectEditorCurrency"));
        setCursor(Qt::PointingHandCursor);
        // Reached by Tab only, so a click on the box does not take the keyboard focus from the
        // field being typed in.
        setFocusPolicy(Qt::TabFocus);
        setFixedSize(kCurrencySelectWidth, DesktopEditorTextBox::kHeight);
    }

    void setCurrency(const Currency &currency)
    {
        // The whole currency is kept and not just its code: the button shows the code, but the
        // accessible name uses the currency's name and is put together again when the language
        // changes.
        currency_ = currency;
        setText(currency.code);
        retranslate();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeData &theme = rolesOf(this);
        const FieldTheme &field = theme.field;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(hasFocus() ? field.borderFocused : field.border, field.borderWidth));
        painter.setBrush(field.fill.isValid() ? field.fill : theme.scheme.surfaceContainer);
        painter.drawRoundedRect(
            QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kFieldRadius, kFieldRadius);
        const int arrowSize = 16;
        // At the fixed width of 68 the arrow starts at 68 - 6 - 16 = 46. The code then has the 36
        // px from 10 to 46 and is elided if it needs more, so it never runs under the arrow.
        const QRectF arrow(
            width() - 6 - arrowSize, (height() - arrowSize) / 2.0, arrowSize, arrowSize);
        // The font must be set before the text is elided below, since the painter's metrics
        // measure in the painter's current font.
        painter.setFont(theme.text.bodySmall.withWeight(QFont::DemiBold).font());
        painter.setPen(theme.scheme.onSurface);
        const QRect textBox(10, 0, qRound(arrow.left()) - 10, height());
        painter.drawText(textBox,
            Qt::AlignVCenter | Qt::AlignLeft,
            painter.fontMetrics().elidedText(text(), Qt::ElideRight, textBox.width()));
        Icon::paint(painter, arrow, kFieldArrowDropDown, theme.scheme.onSurfaceVariant);
    }
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            retranslate();
        QAbstractButton::changeEvent(event);
    }

private:
    void retranslate()
    {
        setAccessibleName(DesktopProjectsTexts::of(this).currencyOfKitChange(currency_.name));
    }

    Currency currency_;
};

// "Total" and the sum of cost, shipping and tax in the kit's currency, on a primary tint.
class TotalCost final : public QWidget {
public:
    explicit TotalCost(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("projectEditorTotal"));
        setFixedHeight(kTotalHeight);
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(12, 0, 12, 0);
        title_ = new QLabel(this);
        title_->setObjectName(QStringLiteral("projectEditorTotalTitle"));
        amount_ = new QLabel(this);
        amount_->setObjectName(QStringLiteral("projectEditorTotalAmount"));
        line->addWidget(title_);
        line->addStretch(1);
        line->addWidget(amount_);
        // Both labels must exist before these two calls, which write to them directly. The amount
        // stays empty until setAmount is called.
        retranslate();
        restyle();
    }

    void setAmount(const Currency &currency, double total)
    {
        // The symbol is part of the text, so a change of currency needs this call even when the
        // sum is the same number.
        amount_->setText(currency.symbol() + QLatin1Char(' ') + currency.formatNumber(total));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The tint is the primary colour at 8 percent opacity, read at paint time. That is why
        // restyle below deals with the fonts only.
        painter.setBrush(withOpacity(rolesOf(this).scheme.primary, 0.08));
        painter.drawRoundedRect(QRectF(rect()), kFieldRadius, kFieldRadius);
    }
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            retranslate();
        else if (isThemeChange(event))
            restyle();
        QWidget::changeEvent(event);
    }

private:
    void retranslate() { title_->setText(DesktopProjectsTexts::of(this).total()); }
    void restyle()
    {
        const ThemeData &theme = rolesOf(this);
        const QFont font = theme.text.bodySmall.withWeight(QFont::DemiBold).font();
        // Their colours come from the program's style sheet, by their object names.
        title_->setFont(font);
        amount_->setFont(font);
    }

    QLabel *title_ = nullptr;
    QLabel *amount_ = nullptr;
};

// The status drop-down: each status with its dot and its title in the catalogue's language.
class StatusDropdown final : public QComboBox {
public:
    explicit StatusDropdown(QWidget *parent)
        : QComboBox(parent)
    {
        setObjectName(QStringLiteral("projectEditorStatus"));
        setFixedHeight(DesktopEditorTextBox::kHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        // Wider than the dot by 8 px, which stay transparent to its right. dotIcon takes its
        // pixmap size from here, so this must be set before the first status is added.
        setIconSize(QSize(ProjectStatusDot::kDiameter + 8, ProjectStatusDot::kDiameter));
        restyle();
    }

    // Shows `statuses` (rebuilt only when they differ) with `current` chosen.
    void showStatuses(const QList<ProjectStatusTypes> &statuses, ProjectStatusTypes current)
    {
        // Clearing, adding and choosing entries would each send index signals. They are held back
        // because this call shows what the kit already has and is not a choice by the person.
        const QSignalBlocker quiet(this);
        if (statuses != statuses_) {
            statuses_ = statuses;
            clear();
            // The entries go in without a title, and retranslate fills the titles in once all of
            // them exist. Entry i belongs to statuses_.at(i), which retranslate and statusAt both
            // rely on.
            for (ProjectStatusTypes status : statuses_)
                addItem(dotIcon(status), QString(), static_cast<int>(status));
            retranslate();
        }
        // A status that is not in the list gives the index -1, with which the box shows no choice
        // at all instead of a wrong one.
        setCurrentIndex(static_cast<int>(statuses_.indexOf(current)));
    }

    // The index must be one of the list shown. The caller rules out negative values first.
    [[nodiscard]] ProjectStatusTypes statusAt(int index) const { return statuses_.at(index); }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QComboBox::paintEvent(event);
        // The style sheet's box has no arrow of its own.
        const int arrowSize = 18;
        // Painted after the base class, so that it lies on top of the box. The arrow is 18 wide
        // and ends 8 px before the right edge, so it takes up the 26 px which the style sheet
        // below gives the drop-down part, and the title stays clear of it.
        QPainter painter(this);
        Icon::paint(painter,
            QRectF(width() - 8 - arrowSize, (height() - arrowSize) / 2.0, arrowSize, arrowSize),
            kFieldArrowDropDown,
            rolesOf(this).scheme.onSurfaceVariant);
    }
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            retranslate();
        else if (isThemeChange(event))
            restyle();
        QComboBox::changeEvent(event);
    }
    // An ignored wheel event goes on to the parent widget, so the form keeps scrolling while the
    // pointer is over this box.
    void wheelEvent(QWheelEvent *event) override
    {
        // A wheel turned while the column scrolls past must not change the kit's status.
        event->ignore();
    }

private:
    void retranslate()
    {
        const DesktopProjectsTexts &l10n = DesktopProjectsTexts::of(this);
        // Before the first showStatuses the list is empty and nothing happens, so a language
        // change that comes early does no harm.
        for (qsizetype i = 0; i < statuses_.size(); ++i)
            setItemText(
                static_cast<int>(i), LocalizedProjectStatus::localizedTitle(statuses_.at(i), l10n));
    }
    void restyle()
    {
        const ThemeData &theme = rolesOf(this);
        const FieldTheme &field = theme.field;
        setFont(theme.text.bodySmall.font());
        // The values must stay in the order of their placeholders, as each arg call fills the
        // lowest numbers still open. The first call gives %1 fill, %2 text and %3 border, the
        // second %4 radius, the third %5 focused border, %6 list background and %7 chosen entry. A
        // new placeholder in the middle shifts all later ones.
        setOwnStyleSheet(this,
            QStringLiteral("QComboBox { background: %1; color: %2; border: 1px solid %3; "
                           "border-radius: %4px; padding: 0 10px; }"
                           "QComboBox:focus { border-color: %5; }"
                           "QComboBox::drop-down { border: none; width: 26px; }"
                           "QComboBox::down-arrow { image: none; }"
                           "QComboBox QAbstractItemView { background: %6; color: %2; "
                           "selection-background-color: %7; selection-color: %2; "
                           "border: 1px solid %3; outline: none; }")
                .arg(cssColor(field.fill.isValid() ? field.fill : theme.scheme.surfaceContainer),
                    cssColor(theme.scheme.onSurface),
                    cssColor(field.border))
                .arg(field.radius)
                .arg(cssColor(field.borderFocused),
                    cssColor(theme.scheme.surfaceContainerLow),
                    cssColor(theme.scheme.surfaceContainerHighest)));
    }
    // The dot, with 8 of space after it before the title.
    [[nodiscard]] QIcon dotIcon(ProjectStatusTypes status) const
    {
        // The pixmap has as many real pixels as the screen needs, and its ratio is set before
        // painting so that the coordinates below stay logical. At a ratio of 2 it is twice as wide
        // and high in pixels, yet the dot is painted at the same position and comes out sharp.
        const qreal ratio = devicePixelRatioF();
        QPixmap pixmap(iconSize() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        ProjectStatusDot::paint(painter,
            QPointF(ProjectStatusDot::kDiameter / 2.0, ProjectStatusDot::kDiameter / 2.0),
            status);
        return QIcon(pixmap);
    }

    QList<ProjectStatusTypes> statuses_;
};

// The kit's tags as chips in a box that is one button: a click opens the tags popover.
class TagsBox final : public QAbstractButton {
public:
    TagsBox(PersonTagsScope &tags, QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("projectEditorTags"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setMinimumHeight(kTagsMinHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto *line = new QHBoxLayout(this);
        // With 7 px above and below, the minimum height of 36 leaves 22 for the chips. The box
        // grows only when they need more than that.
        line->setContentsMargins(8, 7, 8, 7);
        chips_ = new DesktopKitTagChips(tags, Qt::AlignLeft, this);
        chips_->setObjectName(QStringLiteral("projectEditorTagChips"));
        // Clicks anywhere in the box are the box's.
        chips_->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(chips_, 1, Qt::AlignVCenter);
        retranslate();
    }

    [[nodiscard]] DesktopKitTagChips *chips() const { return chips_; }

    // Tells layouts that the height depends on the width, so that they ask again when the column
    // gets narrower or wider.
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override
    {
        // Relies on the layout installed in the constructor, whose total includes the margins.
        // Chips that need 50 px give 50 + 14 = 64, while a kit without tags still gets at least
        // 36.
        return qMax(kTagsMinHeight, layout()->totalHeightForWidth(width));
    }
    [[nodiscard]] QSize sizeHint() const override
    {
        return { 200, qMax(kTagsMinHeight, layout()->totalSizeHint().height()) };
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeData &theme = rolesOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(hasFocus() ? theme.scheme.primary : theme.scheme.outlineVariant, 1));
        painter.setBrush(theme.scheme.surfaceContainer);
        painter.drawRoundedRect(
            QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kFieldRadius, kFieldRadius);
    }
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            retranslate();
        QAbstractButton::changeEvent(event);
    }

private:
    void retranslate() { setAccessibleName(DesktopProjectsTexts::of(this).tagsChange()); }

    DesktopKitTagChips *chips_ = nullptr;
};

// Asks for the kit's currency in the currency popover under `anchor`: the default currency,
// the one shown, and the currencies the account's kits and wishlist items use.
QCoro::Task<> pickKitCurrency(QPointer<QWidget> anchor,
    QPointer<ProjectEditorController> editor,
    ProjectsRepository &projects,
    const MosaSharedPreferences &preferences)
{
    // The coroutine starts at once, so this is checked while the click is still being handled. The
    // weak pointers matter for the time after the wait, when the anchor or the editor may be gone.
    if (!anchor || !editor || editor->isClosed())
        co_return;
    // Owned kits and wishlist items are joined in one list, so that a currency used on either is
    // offered. The repository and the preferences are read before the wait only, and the coroutine
    // does not touch them once the popover has been answered.
    QList<Project> kits = projects.currentProjects();
    kits.append(projects.currentWishlist());
    const std::optional<Currency> picked = co_await showCurrencyPopover(anchor,
        defaultCurrency(preferences),
        editor->currencyShown(),
        currenciesUsedOn(kits),
        /*alignLeft=*/true);
    // The editor is checked again, since the dialog can end while the popover is open. A popover
    // left without a choice gives no value, and the kit keeps its currency.
    if (!picked || !editor || editor->isClosed())
        co_return;
    editor->pickCurrency(*picked);
}

} // namespace

DesktopProjectEditorFields::DesktopProjectEditorFields(const DesktopProjectEditorServices &services,
    ProjectEditorController &editor,
    ProjectEditorTextBindings &bindings,
    QWidget *parent,
    QWidget *basicParent,
    QWidget *detailsParent)
    : QObject(parent)
    , services_(services)
    , editor_(&editor)
{
    // Each column goes into its own parent when one is given and otherwise into the common one.
    // The bindings are handed only to the first column, as the second has no text fields.
    buildBasicAndPurchase(bindings, basicParent ? basicParent : parent);
    buildProjectDetails(detailsParent ? detailsParent : parent);
    connect(&editor.editedProject(),
        &ReplayingValueBase::changed,
        this,
        &DesktopProjectEditorFields::render);
    connect(&editor.totalCostValue(),
        &ReplayingValueBase::changed,
        this,
        &DesktopProjectEditorFields::renderTotal);
    // The tags scope has its own signal because the account's tags can change while the kit stays
    // the same. Without a scope there is no tags field to refresh.
    if (services_.personTags)
        connect(services_.personTags,
            &PersonTagsScope::tagsChanged,
            this,
            &DesktopProjectEditorFields::renderTags);
    // Puts in the first values, which the signals connected above do not bring. renderTotal is
    // called as well because render reaches it only through a change of currency.
    render();
    renderTotal();
}

DesktopProjectEditorFields::~DesktopProjectEditorFields() = default;

QWidget *DesktopProjectEditorFields::basicAndPurchase() const
{
    return basicAndPurchase_;
}

QWidget *DesktopProjectEditorFields::projectDetails() const
{
    return projectDetails_;
}

bool DesktopProjectEditorFields::showFieldErrors()
{
    // False means that the form has not passed, which includes the case where the controller is
    // gone or closed and nothing could be checked.
    if (!editor_ || editor_->isClosed() || !basicAndPurchase_)
        return false;
    errors_ = editor_->validateAll();
    // Goes through all boxes and not just the failing ones, so that marks of an earlier attempt
    // disappear. If only the width is an invalid number now, its box and label are marked and a
    // project name that was missing before is cleared.
    for (auto it = boxes_.cbegin(); it != boxes_.cend(); ++it) {
        const auto error = errors_.find(it.key());
        const std::optional<ProjectFieldError> shown
            = error == errors_.end() ? std::nullopt : std::optional(error->second);
        it.value()->setError(shown.has_value());
        // The cast holds because every label in errorLabels_ comes from fieldError. Both maps are
        // filled together with the same keys, so a box always finds its label here.
        showFieldError(static_cast<FormLabel *>(errorLabels_.value(it.key())), shown);
    }
    // Judges by the whole result of the validation, so an error in a field that has no box here
    // would still count.
    return errors_.empty();
}

QWidget *DesktopProjectEditorFields::textField(ProjectEditorTextBindings &bindings,
    ProjectTextField field,
    const LocalizedText &label,
    QWidget *parent)
{
    auto *box = new DesktopEditorTextBox(bindings.text(field), parent);
    auto *error = fieldError(field, parent);
    // Box and label are registered under the same field, which is how showFieldErrors, the
    // currency symbols and the input hints find them. A second call for the same field would
    // replace the first pair in the maps and leave its box without updates.
    boxes_.insert(field, box);
    errorLabels_.insert(field, error);
    return labeled(label, box, error, parent);
}

void DesktopProjectEditorFields::buildBasicAndPurchase(
    ProjectEditorTextBindings &bindings, QWidget *parent)
{
    auto *column = new QWidget(parent);
    column->setObjectName(QStringLiteral("projectEditorBasicAndPurchase"));
    basicAndPurchase_ = column;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Read once while building. The shop or source wording of the labels therefore follows how the
    // dialog was opened and not later edits.
    const bool wishList = editor_->openedAsWishList();

    layout->addWidget(
        new DesktopSectionHeading(&DesktopProjectsTexts::basicInfo, kFirstHeadingInsets, column));
    layout->addWidget(textField(
        bindings, ProjectTextField::projectName, &DesktopProjectsTexts::projectName, column));

    // The order of the segments carries meaning: index 0 is centimetres and 1 is inches, both in
    // the handler below and in render.
    unit_ = new DesktopSegmentedSwitch({ { 0,
                                             LocalizedText(&DesktopProjectsTexts::unitCm),
                                             QStringLiteral("projectEditorUnit_cm") },
                                           { 0,
                                               LocalizedText(&DesktopProjectsTexts::unitInch),
                                               QStringLiteral("projectEditorUnit_inch") } },
        column);
    unit_->setObjectName(QStringLiteral("projectEditorUnit"));
    matchTextFieldHeight(unit_);
    connect(unit_, &DesktopSegmentedSwitch::chosen, this, [this](int index) {
        const SizeMeasureUnit unit = index == 0 ? SizeMeasureUnit::cm : SizeMeasureUnit::inch;
        // A kit without dimensions gets default ones that hold just the chosen unit, so the choice
        // is not lost when the unit is picked before a size is typed. Choosing inches on such a
        // kit stores inches, and render then shows segment 1.
        writeKit([unit](ProjectFields &kit) {
            // The typed width and height stay as they are: only the unit changes.
            PictureDimensions size = kit.dimensions.value_or(PictureDimensions {});
            size.measureUnit = unit;
            kit.dimensions = size;
        });
    });
    // Width and height share the row equally. The unit has share 0 and keeps the width its two
    // segments need.
    layout->addWidget(row(
        {
            { textField(bindings, ProjectTextField::width, &DesktopProjectsTexts::width, column),
                1 },
            { textField(bindings, ProjectTextField::height, &DesktopProjectsTexts::height, column),
                1 },
            { labeled(&DesktopProjectsTexts::unit, unit_, nullptr, column), 0 },
        },
        kRowGap,
        column));
    layout->addWidget(row({ { textField(bindings,
                                  ProjectTextField::numberOfColors,
                                  &DesktopProjectsTexts::numberOfColors,
                                  column),
                                1 },
                              { textField(bindings,
                                    ProjectTextField::numberOfDrills,
                                    &DesktopProjectsTexts::numberOfDrills,
                                    column),
                                  1 } },
        kRowGap,
        column));
    layout->addWidget(textField(
        bindings, ProjectTextField::artistName, &DesktopProjectsTexts::artistName, column));

    layout->addWidget(
        new DesktopSectionHeading(&DesktopProjectsTexts::purchaseDetails, kHeadingInsets, column));
    layout->addWidget(textField(bindings,
        ProjectTextField::obtainedFrom,
        wishList ? LocalizedText(&DesktopProjectsTexts::shopName)
                 : LocalizedText(&DesktopProjectsTexts::obtainedFrom),
        column));
    layout->addWidget(textField(bindings,
        ProjectTextField::obtainedFromUrl,
        wishList ? LocalizedText(&DesktopProjectsTexts::shopUrl)
                 : LocalizedText(&DesktopProjectsTexts::obtainedFromUrl),
        column));
    layout->addWidget(priceRow(bindings, column));
    total_ = new TotalCost(column);
    layout->addWidget(total_);
    layout->addSpacing(12);
    layout->addWidget(
        textField(bindings, ProjectTextField::soldPrice, &DesktopProjectsTexts::soldPrice, column));
    // Takes up the spare height, so that the fields stay together at the top when the column is
    // taller than they are.
    layout->addStretch(1);

    // The hints come last because the boxes are looked up in the map, which is complete only now,
    // with the price row included.
    boxes_.value(ProjectTextField::obtainedFromUrl)
        ->input()
        ->setInputMethodHints(
            Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    // The list may name text fields that have no box in this column. They are skipped, as the
    // lookup would give a null pointer for them.
    for (ProjectTextField field : kProjectTextFields) {
        if (boxes_.contains(field) && isNumericField(field))
            boxes_.value(field)->input()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    }
}

QWidget *DesktopProjectEditorFields::priceRow(ProjectEditorTextBindings &bindings, QWidget *parent)
{
    auto *select = new CurrencySelect(parent);
    currency_ = select;
    // The returned task is dropped on purpose: a QCoro task runs without being awaited, and the
    // coroutine checks for itself that the editor is still there when the answer comes.
    connect(select, &QAbstractButton::clicked, this, [this, select] {
        pickKitCurrency(select, editor_, services_.projects, services_.preferences);
    });
    // The price cell: the currency and the cost in one line, the cost's error under both.
    auto *price = new QWidget(parent);
    auto *priceLine = new QHBoxLayout(price);
    priceLine->setContentsMargins(0, 0, 0, 0);
    priceLine->setSpacing(kCurrencyGap);
    select->setParent(price);
    priceLine->addWidget(select);
    auto *cost = new DesktopEditorTextBox(bindings.text(ProjectTextField::cost), price);
    priceLine->addWidget(cost, 1);
    auto *costError = fieldError(ProjectTextField::cost, parent);
    // Cost is registered by hand because textField would give it a cell of its own, while here its
    // box shares one with the currency button. Without these two lines it would get no error mark
    // and no numeric input hint.
    boxes_.insert(ProjectTextField::cost, cost);
    errorLabels_.insert(ProjectTextField::cost, costError);

    // The price gets twice the share of shipping and tax, as it also has to hold the currency
    // button.
    return row(
        {
            { labeled(&DesktopProjectsTexts::price, price, costError, parent), 2 },
            { textField(bindings,
                  ProjectTextField::shippingCost,
                  &DesktopProjectsTexts::shippingCost,
                  parent),
                1 },
            { textField(bindings, ProjectTextField::taxCost, &DesktopProjectsTexts::tax, parent),
                1 },
        },
        kRowGap,
        parent);
}

void DesktopProjectEditorFields::buildProjectDetails(QWidget *parent)
{
    auto *column = new QWidget(parent);
    column->setObjectName(QStringLiteral("projectEditorProjectDetails"));
    // Set before the early return below, so projectDetails always has a column to give, if only an
    // empty one. In that case coverage_, status_ and tagsRow_ are never created, and the render
    // methods test for this before they use them.
    projectDetails_ = column;
    // A new wishlist item has no kit details yet.
    if (!editor_->showsProjectDetailsSection())
        return;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new DesktopSectionHeading(
        &DesktopProjectsTexts::projectDetails, kFirstHeadingInsets, column));

    auto *chips = new QWidget(column);
    auto *grid = new QGridLayout(chips);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(kChipGap);
    grid->setVerticalSpacing(kChipGap);
    // Chips are appended in the order of kDrillTypes, and render compares the two lists by index.
    // Three go in a row: i = 4 lands in row 1, column 1, so CrystalSquare stands right under
    // Square.
    for (qsizetype i = 0; i < qsizetype(kDrillTypes.size()); ++i) {
        const DrillType type = kDrillTypes.at(i);
        auto *chip = new DesktopEditorChoiceButton(
            [type](const DesktopProjectsTexts &l10n) {
                return FilterLocalizations::drillTypeTitle(l10n, type);
            },
            chips);
        chip->setObjectName(QStringLiteral("projectEditorDrillType_") + toStoredName(type));
        connect(chip, &QAbstractButton::clicked, this, [this, type] {
            // Only the kit is written here. The chip shows as selected, and the former one as not,
            // when render runs for the changed kit. The type is captured by value because the loop
            // variable is gone by then.
            writeKit([type](ProjectFields &kit) { kit.drillType = type; });
        });
        grid->addWidget(chip, static_cast<int>(i / 3), static_cast<int>(i % 3));
        drillTypes_.append(chip);
    }
    // Equal stretch keeps the three columns the same width whatever the length of the translated
    // titles.
    for (int c = 0; c < 3; ++c)
        grid->setColumnStretch(c, 1);
    layout->addWidget(labeled(&DesktopProjectsTexts::drillType, chips, nullptr, column));

    // Index 0 is full coverage and 1 is partial, as the handler below and render both assume.
    coverage_ = new DesktopSegmentedSwitch(
        { { 0,
              [](const DesktopProjectsTexts &l10n) {
                  return FilterLocalizations::coverageTitle(l10n, FullOrPartialDrillType::Full);
              },
              QStringLiteral("projectEditorCoverage_Full") },
            { 0,
                [](const DesktopProjectsTexts &l10n) {
                    return FilterLocalizations::coverageTitle(
                        l10n, FullOrPartialDrillType::Partial);
                },
                QStringLiteral("projectEditorCoverage_Partial") } },
        column);
    coverage_->setObjectName(QStringLiteral("projectEditorCoverage"));
    matchTextFieldHeight(coverage_);
    // Across the full width, the two segments sharing it.
    coverage_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    for (DesktopSegment *segment : coverage_->segments())
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(coverage_, &DesktopSegmentedSwitch::chosen, this, [this](int index) {
        const auto coverage
            = index == 0 ? FullOrPartialDrillType::Full : FullOrPartialDrillType::Partial;
        writeKit([coverage](ProjectFields &kit) { kit.fullOrPartialDrillType = coverage; });
    });
    layout->addWidget(labeled(&DesktopProjectsTexts::coverage, coverage_, nullptr, column));

    auto *status = new StatusDropdown(column);
    status_ = status;
    // Qt sends activated only when the person picks an entry, even the one already shown, so
    // setting the index from render does not come back here. The status goes through changeStatus
    // instead of writeKit, after the index has been turned into the status listed at that place.
    connect(status, &QComboBox::activated, this, [this, status](int index) {
        if (index >= 0 && editor_ && !editor_->isClosed())
            editor_->changeStatus(status->statusAt(index));
    });
    layout->addWidget(labeled(&DesktopProjectsTexts::status, status, nullptr, column));

    // Both are needed: the scope feeds the chips and the repository feeds the popover. If one is
    // missing the row is not built at all; if both are there, renderTags still decides whether it
    // is visible.
    if (services_.personTags && services_.tags) {
        tagsRow_ = tagsField(column);
        layout->addWidget(tagsRow_);
    }

    layout->addWidget(
        new DesktopSectionHeading(&DesktopProjectsTexts::dates, kHeadingInsets, column));
    // The date is chosen by a pointer to a member of ProjectFields, so one widget class serves all
    // five dates. Each field is handed the controller itself, and render leaves the dates alone.
    const auto dateField = [this, column](const LocalizedText &label,
                               DesktopEditorDateField::DateOfKit date,
                               const QString &name) {
        return labeled(
            label, new DesktopEditorDateField(*editor_, date, name, column), nullptr, column);
    };
    layout->addWidget(row({ { dateField(&DesktopProjectsTexts::dateOrdered,
                                  &ProjectFields::dateOrdered,
                                  QStringLiteral("dateOrdered")),
                                1 },
                              { dateField(&DesktopProjectsTexts::dateReceived,
                                    &ProjectFields::dateReceived,
                                    QStringLiteral("dateReceived")),
                                  1 } },
        kRowGap,
        column));
    layout->addWidget(row({ { dateField(&DesktopProjectsTexts::dateStarted,
                                  &ProjectFields::dateStarted,
                                  QStringLiteral("dateStarted")),
                                1 },
                              { dateField(&DesktopProjectsTexts::dateFinished,
                                    &ProjectFields::dateFinished,
                                    QStringLiteral("dateFinished")),
                                  1 } },
        kRowGap,
        column));
    // The left half of a row: an empty right half keeps its width.
    abandonedRow_ = row({ { dateField(&DesktopProjectsTexts::dateAbandoned,
                                &ProjectFields::dateAbandoned,
                                QStringLiteral("dateAbandoned")),
                              1 },
                            { new QWidget(column), 1 } },
        kRowGap,
        column);
    abandonedRow_->setObjectName(QStringLiteral("projectEditorAbandonedRow"));
    // Stays in the layout for every kit. render hides it unless the status is abandoned, so that
    // it can appear as soon as that status is picked.
    layout->addWidget(abandonedRow_);
    layout->addStretch(1);
}

QWidget *DesktopProjectEditorFields::tagsField(QWidget *parent)
{
    // Expects the tags scope to be there, which the caller has checked.
    auto *box = new TagsBox(*services_.personTags, parent);
    tagChips_ = box->chips();
    connect(box, &QAbstractButton::clicked, this, [this, box] {
        if (!editor_ || editor_->isClosed() || !services_.tags)
            return;
        // The popover's functions capture these and not this object, as they can run after the
        // form is gone. The weak pointer lets the tags callback notice a destroyed editor. The
        // repositories and the analytics are held by pointer or reference and must outlive the
        // popover.
        QPointer<ProjectEditorController> editor = editor_;
        TagsRepository *tags = services_.tags;
        ProjectsRepository &projects = services_.projects;
        AnalyticsManager &analytics = services_.analytics;
        openKitTagsPopover(box, [editor, tags, &projects, &analytics] {
            return KitTagsController::ofEditor(
                editor->editedProject(),
                [editor](const QStringList &ids) {
                    // Chosen tags are dropped when the editor was closed or destroyed while the
                    // popover stayed open.
                    if (editor && !editor->isClosed())
                        editor->setTags(ids);
                },
                projects,
                *tags,
                analytics);
        });
    });
    return labeled(&DesktopProjectsTexts::tagsTitle, box, nullptr, parent);
}

void DesktopProjectEditorFields::writeKit(const std::function<void(ProjectFields &)> &change)
{
    // A click that arrives when the controller is gone or closed changes nothing.
    if (!editor_ || editor_->isClosed())
        return;
    // The working copy as it is now, so that changes made elsewhere meanwhile stay.
    Project next = editor_->edited();
    // The change runs at once and on a copy, so the controller sees the old and the new kit as
    // whole values. A click on Square copies the kit, sets only its drill type and hands the copy
    // over, and typed texts already in the working copy stay as they are.
    change(next.edit());
    editor_->updateEditedProject(std::move(next));
}

void DesktopProjectEditorFields::render()
{
    if (!editor_ || editor_->isClosed())
        return;
    // The reference points into the controller, so nothing in this method may write to the kit.
    // Rendering only reads it.
    const Project &kit = editor_->edited();
    if (basicAndPurchase_) {
        // A kit without dimensions shows centimetres, as does any unit other than inches.
        const bool inch = kit->dimensions && kit->dimensions->measureUnit == SizeMeasureUnit::inch;
        unit_->setCurrentIndex(inch ? 1 : 0);
        renderCurrency();
    }
    // A missing coverage switch means that the details column was left empty, so none of the
    // controls used below exist.
    if (!projectDetails_ || !coverage_)
        return;
    for (qsizetype i = 0; i < drillTypes_.size(); ++i)
        drillTypes_.at(i)->setSelected(kDrillTypes.at(i) == kit->drillType);
    // Anything other than full is shown as partial.
    coverage_->setCurrentIndex(kit->fullOrPartialDrillType == FullOrPartialDrillType::Full ? 0 : 1);
    renderStatus();
    renderTags();
    const bool abandoned = kit->status == ProjectStatusTypes::abandoned;
    // isVisibleTo asks whether the row would show if its column did. Plain isVisible is false for
    // every row until the dialog is on screen, so the comparison would go wrong during the first
    // render.
    if (abandonedRow_->isVisibleTo(projectDetails_) != abandoned)
        abandonedRow_->setVisible(abandoned);
}

void DesktopProjectEditorFields::renderCurrency()
{
    const Currency currency = editor_->currencyShown();
    // Only a change of currency reaches the symbols.
    if (currency.code == currencyCode_)
        return;
    // Remembered so that the frequent renders, such as those after a typed letter, do not set the
    // same symbols again.
    currencyCode_ = currency.code;
    static_cast<CurrencySelect *>(currency_)->setCurrency(currency);
    const QString symbol = currency.symbol();
    // Cost is left out because the currency button stands right beside it and already shows the
    // code.
    for (ProjectTextField field :
        { ProjectTextField::shippingCost, ProjectTextField::taxCost, ProjectTextField::soldPrice })
        boxes_.value(field)->setPrefix(symbol);
    // The total carries the symbol in its text. Going from one currency to another can leave the
    // sum at the same number, and then no signal of the total would bring the new symbol.
    renderTotal();
}

void DesktopProjectEditorFields::renderTotal()
{
    if (!editor_ || editor_->isClosed() || !basicAndPurchase_)
        return;
    // The sum is the controller's own value and is not added up here. This method only joins it
    // with the currency shown.
    static_cast<TotalCost *>(total_)->setAmount(
        editor_->currencyShown(), editor_->totalCostValue().value());
}

void DesktopProjectEditorFields::renderStatus()
{
    // The list is asked for at each render, because it depends on the feature flags and on whether
    // the kit is or was abandoned. The drop-down rebuilds its entries only if the list differs
    // from the last one.
    static_cast<StatusDropdown *>(status_)->showStatuses(
        pickableStatuses(services_.flags, editor_->isOrWasAbandoned()), editor_->edited()->status);
}

void DesktopProjectEditorFields::renderTags()
{
    // The row is null when the details column is empty or when a tags service was not given.
    // tagChips_ is then null too, so this must come before its use below.
    if (!tagsRow_ || !editor_ || editor_->isClosed() || !projectDetails_)
        return;
    // An unset tagsEnabled counts as off, and it is tested first because calling an empty function
    // throws. The answer is asked for again at each render and at each change of the account's
    // tags.
    const bool shown = services_.tags && services_.tagsEnabled && services_.tagsEnabled();
    if (tagsRow_->isVisibleTo(projectDetails_) != shown)
        tagsRow_->setVisible(shown);
    // The ids are passed on even while the row is hidden, so that the chips are right as soon as
    // it is shown.
    tagChips_->setTagIds(editor_->edited()->tags);
}

} // namespace mosalo
