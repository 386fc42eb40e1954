/*
 * Shows a bottom sheet that adds a custom colour or edits an existing one, writing to the
 * repository only on confirm. showAddColorBottomSheet builds the sheet, pushes it as a route and
 * waits for that route to finish. Inside the sheet, the presence of `existing_` selects between
 * the add and edit texts and between the two repository calls. The picked colour lives in `color_`
 * and `colorChosen_` until confirm() reads it together with the two text fields. A successful save
 * closes the route; an empty code or a failed save leaves the sheet open with its input intact.
 */
#include "pages/tab_colors/add_color_bottom_sheet.h"

#include "l10n/texts/tab_colors_texts.h"
#include "repos/custom_colors_repository.h"
#include "styles/app_theme.h"
#include "styles/theme_style_sheet.h"
#include "utils/logger.h"
#include "widgets/bottom_sheet_route.h"
#include "widgets/color_palette_picker.h"
#include "widgets/navigator.h"
#include "widgets/picker_sheet.h"
#include "widgets/snack_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace mosalo {

// The repository is held for the sheet's whole life, so it must outlive the sheet. Without an
// item, or with an item that has no colour, `color_` is merely where the picker starts and does
// not count as a choice.
AddColorBottomSheet::AddColorBottomSheet(
    CustomColorsRepository &repository, std::optional<ColorCodeItem> existing, QWidget *parent)
    : QWidget(parent)
    , repository_(repository)
    , existing_(std::move(existing))
    , color_(QColor::fromRgba(kPaletteStartColor))
{
    setObjectName(QStringLiteral("addColorSheet"));
    useAppRoles(this);
    if (existing_ && existing_->color) {
        color_ = *existing_->color;
        colorChosen_ = true;
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 4, 20, 16);
    column->setSpacing(16);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("addColorSheetTitle"));
    title_->setAlignment(Qt::AlignCenter);
    column->addWidget(title_);

    auto *form = new QHBoxLayout;
    form->setSpacing(12);
    auto *fields = new QVBoxLayout;
    fields->setSpacing(12);
    const auto makeField = [this](const QString &name, const std::optional<QString> &text) {
        auto *field = new QLineEdit(text.value_or(QString()), this);
        field->setObjectName(name);
        // No autocorrection or suggestions; a capital at the start of each word.
        field->setInputMethodHints(Qt::ImhNoPredictiveText);
        return field;
    };
    code_ = makeField(QStringLiteral("addColorSheetCode"),
        existing_ ? existing_->colorCode : std::optional<QString>());
    name_ = makeField(QStringLiteral("addColorSheetName"),
        existing_ ? existing_->colorName : std::optional<QString>());
    codeCaption_ = new QLabel(this);
    nameCaption_ = new QLabel(this);
    // Each caption sits 4 above its field; the extra 8 added between the pairs sets them 12 apart,
    // so a caption reads as belonging to the field below it.
    fields->setSpacing(4);
    fields->addWidget(codeCaption_);
    fields->addWidget(code_);
    fields->addSpacing(8);
    fields->addWidget(nameCaption_);
    fields->addWidget(name_);
    form->addLayout(fields, 1);
    colorButton_ = new ColorPickButton(ColorPickButton::EmptyFill::button, 8, this);
    colorButton_->setObjectName(QStringLiteral("addColorSheetColorButton"));
    colorButton_->setFixedWidth(72);
    colorButton_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // With no colour chosen this passes nullopt, so the button shows its empty state rather than
    // the picker's start colour.
    colorButton_->setColor(chosenColor());
    form->addWidget(colorButton_);
    column->addLayout(form);
    connect(colorButton_, &QAbstractButton::clicked, this, [this] { pickColor(); });
    connect(code_, &QLineEdit::returnPressed, name_, [this] { name_->setFocus(); });
    connect(name_, &QLineEdit::returnPressed, this, [this] { confirm(); });

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    cancel_ = new QPushButton(this);
    cancel_->setObjectName(QStringLiteral("addColorSheetCancel"));
    cancel_->setFlat(true);
    confirm_ = new QPushButton(this);
    confirm_->setObjectName(QStringLiteral("addColorSheetConfirm"));
    buttons->addWidget(cancel_);
    buttons->addWidget(confirm_);
    buttons->addStretch(1);
    column->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, [this] { RouteHandle<>::of(this).dismiss(); });
    connect(confirm_, &QPushButton::clicked, this, [this] { confirm(); });

    // Texts, fonts and caption colours are set only in these two methods, which touch nearly all
    // the widgets, so they run once everything has been created.
    retranslate();
    restyle();
}

AddColorBottomSheet::~AddColorBottomSheet() = default;

// Keeps "no colour" distinct from the start colour held in `color_`: a user who never picks one
// saves nullopt.
std::optional<QColor> AddColorBottomSheet::chosenColor() const
{
    return colorChosen_ ? std::optional(color_) : std::nullopt;
}

void AddColorBottomSheet::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    if (isThemeChange(event))
        restyle();
    QWidget::changeEvent(event);
}

void AddColorBottomSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    code_->setFocus(Qt::OtherFocusReason);
}

void AddColorBottomSheet::retranslate()
{
    const TabColorsTexts &l10n = TabColorsTexts::of(this);
    title_->setText(existing_ ? l10n.editCustomColor() : l10n.addCustomColor());
    codeCaption_->setText(l10n.colorCode());
    nameCaption_->setText(l10n.colorName());
    code_->setPlaceholderText(l10n.colorCode());
    code_->setAccessibleName(l10n.colorCode());
    name_->setPlaceholderText(l10n.colorName());
    name_->setAccessibleName(l10n.colorName());
    colorButton_->setAccessibleName(l10n.pickAColor());
    colorButton_->setToolTip(l10n.pickAColor());
    cancel_->setText(l10n.cancel());
    confirm_->setText(existing_ ? l10n.save() : l10n.add());
}

void AddColorBottomSheet::restyle()
{
    const ThemeData &t = AppTheme::of(this).rolesFor(this);
    title_->setFont(t.text.titleSmall.withWeight(QFont::DemiBold).font());
    for (QLineEdit *field : { code_, name_ })
        field->setMinimumHeight(44);
    for (QLabel *caption : { codeCaption_, nameCaption_ }) {
        caption->setFont(t.text.labelMedium.font());
        caption->setStyleSheet(
            QStringLiteral("color: %1;").arg(cssColor(t.scheme.onSurfaceVariant)));
    }
}

// Changing a dynamic property does not by itself re-evaluate style sheet rules that select on it;
// unpolishing and polishing the field makes the new value visible.
void AddColorBottomSheet::setCodeError(bool error)
{
    // An empty error text: the field shows only its error outline.
    code_->setProperty("error", error);
    code_->style()->unpolish(code_);
    code_->style()->polish(code_);
}

// Takes focus off both fields before the picker opens. The picker gets `color_` rather than
// chosenColor(), since it needs a start colour even when none has been chosen.
void AddColorBottomSheet::pickColor()
{
    code_->clearFocus();
    name_->clearFocus();
    setFocus(Qt::OtherFocusReason);
    pickColorFor(this, color_);
}

// pickColor() does not wait for this task, so the sheet may be destroyed while the picker is open.
// The guarded pointer, held by value across the wait, reveals that.
QCoro::Task<> AddColorBottomSheet::pickColorFor(QPointer<AddColorBottomSheet> sheet, QColor start)
{
    auto picking = showColorPalettePicker(sheet, start);
    const std::optional<QColor> picked = co_await std::move(picking);
    // A picker closed without a result leaves the former choice as it was, including "none
    // chosen".
    if (!sheet || !picked)
        co_return;
    sheet->color_ = *picked;
    sheet->colorChosen_ = true;
    sheet->colorButton_->setColor(sheet->chosenColor());
}

// Reached from the confirm button and from Enter in the name field. Only the code is required: the
// name may be empty and the colour unset.
void AddColorBottomSheet::confirm()
{
    // Stops a second click or Enter from writing the colour again while the sheet is still
    // closing.
    if (saved_)
        return;
    // Checked only on confirm; blanks count as a code.
    const QString code = code_->text();
    if (code.isEmpty()) {
        setCodeError(true);
        code_->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Removes the mark of an earlier attempt: confirming "" sets the error, then confirming "12"
    // clears it before the save is tried.
    setCodeError(false);
    const QString name = name_->text();
    try {
        if (existing_)
            repository_.updateCustomColor(chosenColor(), code, existing_->colorId, name);
        else
            repository_.addNewCustomColor(chosenColor(), code, name);
    } catch (const std::exception &failure) {
        // The stored list could not be read: nothing was written, the sheet stays open.
        logger().w(
            QStringLiteral("Custom colour not saved: %1").arg(QString::fromUtf8(failure.what())));
        if (SnackBarHost *host = SnackBarHost::of(this))
            host->showMessage({ .text = TabColorsTexts::of(this).projectSaveFailed() });
        return;
    }
    // Set only after the repository call has returned, so a failed save can be retried from the
    // same sheet.
    saved_ = true;
    RouteHandle<>::of(this).close();
}

// Pass nullopt to add, or an item to edit it under its `colorId`. Without a context or a navigator
// it finishes at once and shows nothing. The task reports no outcome, so a caller cannot tell a
// save from a cancel by it.
QCoro::Task<> showAddColorBottomSheet(
    QWidget *context, CustomColorsRepository &repository, std::optional<ColorCodeItem> existing)
{
    Navigator *navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator)
        co_return;
    Route::Options options;
    options.name = QStringLiteral("Add Custom Color");
    options.barrierColor = AppTheme::of(context).app().barrier;
    auto *sheet = new AddColorBottomSheet(repository, std::move(existing));
    auto *route = new BottomSheetRoute(new PickerSheetPanel(sheet), options);
    auto showing = navigator->push(RouteHandle<>(route));
    co_await std::move(showing);
}

} // namespace mosalo
