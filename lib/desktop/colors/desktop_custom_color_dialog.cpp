/*
 * Shows a modal form that adds a custom colour or edits one, and writes it through the repository.
 * showDesktopCustomColorDialog() puts the form on the caller's navigator and waits for its route
 * to end. Inside, the swatch opens the palette picker and keeps its result in color_, while code
 * and name stay in their input fields until save() reads them. Every way of confirming leads to
 * save(), which closes the route only after the repository call has returned without an exception.
 * Whether existing_ is set decides the title, the button text and which repository call is made.
 */
#include "desktop/colors/desktop_custom_color_dialog.h"

#include "desktop/widgets/desktop_editor_text_box.h"
#include "desktop/widgets/desktop_page_routes.h"
#include "l10n/texts/desktop_colors_texts.h"
#include "repos/custom_colors_repository.h"
#include "styles/app_theme.h"
#include "styles/theme_style_sheet.h"
#include "utils/logger.h"
#include "widgets/color_palette_picker.h"
#include "widgets/navigator.h"
#include "widgets/rounded_frame.h"
#include "widgets/snack_bar.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace mosalo {

namespace {

constexpr int kMaxWidth = 440;
constexpr int kPadding = 24;
constexpr int kSwatchSide = 88;
// The dialog's content: title, code and name fields with their captions, the swatch, and the
// buttons. Nothing is written before Save.
class CustomColorDialog final : public QWidget {
public:
    // The repository is held by reference and has to outlive the dialog. buildLayout() comes first
    // because the other steps write through the widget pointers it fills. An existing colour
    // without a code or name leaves that field empty.
    CustomColorDialog(CustomColorsRepository &repository, std::optional<ColorCodeItem> existing)
        : repository_(repository)
        , existing_(std::move(existing))
        , color_(existing_ ? existing_->color : std::nullopt)
    {
        setObjectName(QStringLiteral("customColorDialog"));
        setMaximumWidth(kMaxWidth);
        buildLayout();
        retranslate();
        restyle();
        if (existing_) {
            code_->setText(existing_->colorCode.value_or(QString()));
            name_->setText(existing_->colorName.value_or(QString()));
        }
        swatch_->setColor(color_);
        // The first change of the code takes its error away.
        connect(code_, &QLineEdit::textChanged, this, [this] { showCodeError(false); });
    }

    [[nodiscard]] QLineEdit *codeInput() const { return code_; }

    // The width is fixed at the maximum, so the dialog does not grow or shrink with its texts; the
    // height follows the layout.
    [[nodiscard]] QSize sizeHint() const override
    {
        return { kMaxWidth, QWidget::sizeHint().height() };
    }

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            retranslate();
        if (isThemeChange(event))
            restyle();
        QWidget::changeEvent(event);
    }

private:
    // Return in either field saves. The hints address input methods only: save() takes the text as
    // typed, apart from trimming it, and does not change its case.
    QLineEdit *makeInput(const QString &name, Qt::InputMethodHints hints)
    {
        auto *input = new QLineEdit;
        input->setObjectName(name);
        input->setInputMethodHints(hints | Qt::ImhNoPredictiveText);
        connect(input, &QLineEdit::returnPressed, this, [this] { save(); });
        return input;
    }

    void buildLayout()
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(kPadding, kPadding - 4, kPadding, kPadding - 4);
        column->setSpacing(16);
        title_ = new QLabel(this);
        title_->setObjectName(QStringLiteral("customColorDialogTitle"));
        title_->setWordWrap(true);
        column->addWidget(title_);

        auto *row = new QHBoxLayout;
        row->setSpacing(16);
        auto *fields = new QVBoxLayout;
        fields->setSpacing(6);
        codeCaption_ = new QLabel(this);
        code_ = makeInput(QStringLiteral("customColorCode"), Qt::ImhUppercaseOnly);
        codeBox_ = new DesktopEditorTextBox(code_, this);
        codeError_ = new QLabel(this);
        codeError_->setObjectName(QStringLiteral("customColorCodeError"));
        // Hidden until save() finds the code empty, so a fresh form does not start with an error.
        codeError_->hide();
        nameCaption_ = new QLabel(this);
        name_ = makeInput(QStringLiteral("customColorName"), Qt::ImhNone);
        nameBox_ = new DesktopEditorTextBox(name_, this);
        fields->addWidget(codeCaption_);
        fields->addWidget(codeBox_);
        fields->addWidget(codeError_);
        fields->addSpacing(6);
        fields->addWidget(nameCaption_);
        fields->addWidget(nameBox_);
        // The stretch of 1 gives the fields all the width the fixed-size swatch leaves over.
        row->addLayout(fields, 1);
        swatch_ = new ColorPickButton(ColorPickButton::EmptyFill::surface, 12, this);
        swatch_->setObjectName(QStringLiteral("customColorSwatch"));
        swatch_->setFixedSize(kSwatchSide, kSwatchSide);
        row->addWidget(swatch_, 0, Qt::AlignTop);
        column->addLayout(row);
        connect(swatch_, &QAbstractButton::clicked, this, [this] { pickSwatch(); });

        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        buttons->addStretch(1);
        cancel_ = new QPushButton(this);
        cancel_->setObjectName(QStringLiteral("customColorCancel"));
        confirm_ = new QPushButton(this);
        confirm_->setObjectName(QStringLiteral("customColorSave"));
        buttons->addWidget(cancel_);
        buttons->addWidget(confirm_);
        column->addSpacing(4);
        column->addLayout(buttons);
        // Cancel dismisses the route without touching the repository, so a picked colour or typed
        // text is simply dropped.
        connect(
            cancel_, &QPushButton::clicked, this, [this] { RouteHandle<>::of(this).dismiss(); });
        connect(confirm_, &QPushButton::clicked, this, [this] { save(); });
        // Key_Return is the main key and Key_Enter the one on the keypad, so both need their own
        // shortcut. The context keeps them to moments when the focus is in this dialog or one of
        // its children.
        for (const QKeySequence &keys :
            { QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter) }) {
            auto *shortcut = new QShortcut(keys, this);
            shortcut->setContext(Qt::WidgetWithChildrenShortcut);
            connect(shortcut, &QShortcut::activated, this, [this] { save(); });
        }
    }

    // Sets labels and buttons but not the input fields, so a language change keeps what the user
    // has typed. The error text is set even while hidden, which lets showCodeError() just switch
    // its visibility.
    void retranslate()
    {
        const DesktopColorsTexts &l10n = DesktopColorsTexts::of(this);
        title_->setText(existing_ ? l10n.editCustomColorTitle() : l10n.newCustomColor());
        codeCaption_->setText(l10n.colorCode());
        nameCaption_->setText(l10n.colorName());
        codeError_->setText(l10n.pleaseEnterColorCode());
        swatch_->setToolTip(l10n.pickAColor());
        swatch_->setAccessibleName(l10n.pickAColor());
        cancel_->setText(l10n.cancel());
        confirm_->setText(existing_ ? l10n.save() : l10n.add());
    }

    // The colours are written into style sheet strings as values, so they do not follow the theme
    // by themselves; changeEvent() has to run this again after each theme change.
    void restyle()
    {
        const ThemeData &t = AppTheme::of(this).rolesFor(this);
        const ColorScheme &s = t.scheme;
        title_->setFont(t.text.titleMedium.withWeight(QFont::DemiBold).font());
        for (QLabel *caption : { codeCaption_, nameCaption_ }) {
            caption->setFont(t.text.labelMedium.font());
            caption->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(s.onSurfaceVariant)));
        }
        codeError_->setFont(t.text.bodySmall.font());
        codeError_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(s.error)));
        codeBox_->setFixedHeight(DesktopEditorTextBox::kHeight);
        nameBox_->setFixedHeight(DesktopEditorTextBox::kHeight);
        cancel_->setStyleSheet(desktopOutlinedButtonStyle(s));
        confirm_->setStyleSheet(desktopFilledButtonStyle(s));
    }

    // The message and the marking of the box go together, so both are changed here and nowhere
    // else.
    void showCodeError(bool shown)
    {
        codeError_->setVisible(shown);
        codeBox_->setError(shown);
    }

    void pickSwatch()
    {
        // Without a colour the picker opens at the palette's start colour, but color_ stays empty
        // unless the user really picks one.
        pickSwatchColor(this, color_.value_or(QColor::fromRgba(kPaletteStartColor)));
    }

    // Static and given a QPointer because the dialog may be destroyed while the picker is open; a
    // captured `this` would then dangle after the co_await. The start colour is taken by value, so
    // it lives in the coroutine itself.
    static QCoro::Task<> pickSwatchColor(QPointer<CustomColorDialog> self, QColor start)
    {
        auto picking = showColorPalettePicker(self, start);
        const std::optional<QColor> picked = co_await std::move(picking);
        // Nothing is picked when the picker is cancelled, and the former colour then stays.
        if (!self || !picked)
            co_return;
        self->color_ = *picked;
        self->swatch_->setColor(self->color_);
    }

    // Reads the fields, checks the code, writes and closes, in that order. Only the code is
    // required: the name may be empty and the colour unset.
    void save()
    {
        // Enter and Ctrl+Enter may both arrive: one colour is written.
        if (saved_)
            return;
        // Trimming comes before the check, so a code of three spaces counts as empty and " A12 "
        // is saved as "A12".
        const QString code = code_->text().trimmed();
        if (code.isEmpty()) {
            showCodeError(true);
            code_->setFocus(Qt::OtherFocusReason);
            return;
        }
        const QString name = name_->text().trimmed();
        try {
            if (existing_)
                repository_.updateCustomColor(color_, code, existing_->colorId, name);
            else
                repository_.addNewCustomColor(color_, code, name);
        } catch (const std::exception &failure) {
            // The stored list could not be read: nothing was written, the dialog stays open.
            logger().w(QStringLiteral("Custom colour not saved: %1")
                           .arg(QString::fromUtf8(failure.what())));
            if (SnackBarHost *host = SnackBarHost::of(this))
                host->showMessage({ .text = DesktopColorsTexts::of(this).projectSaveFailed() });
            return;
        }
        // Set only after the write has succeeded. After a failure it is still false, and the user
        // can press Save again.
        saved_ = true;
        RouteHandle<>::of(this).close();
    }

    CustomColorsRepository &repository_;
    std::optional<ColorCodeItem> existing_;
    // Declared after existing_, since members are initialized in this order and its initial value
    // is read from existing_. Empty means that no colour has been chosen.
    std::optional<QColor> color_;
    bool saved_ = false;
    QLabel *title_ = nullptr;
    QLabel *codeCaption_ = nullptr;
    QLabel *nameCaption_ = nullptr;
    QLabel *codeError_ = nullptr;
    QLineEdit *code_ = nullptr;
    QLineEdit *name_ = nullptr;
    DesktopEditorTextBox *codeBox_ = nullptr;
    DesktopEditorTextBox *nameBox_ = nullptr;
    ColorPickButton *swatch_ = nullptr;
    QPushButton *cancel_ = nullptr;
    QPushButton *confirm_ = nullptr;
};

} // namespace

QCoro::Task<> showDesktopCustomColorDialog(
    QWidget *caller, CustomColorsRepository &repository, std::optional<ColorCodeItem> existing)
{
    // Without a caller or a navigator above it there is nowhere to show the dialog, and the task
    // completes at once with nothing written.
    Navigator *navigator = caller ? Navigator::of(caller) : nullptr;
    if (!navigator)
        co_return;
    auto *dialog = new CustomColorDialog(repository, std::move(existing));
    RoundedFrame *frame = desktopDialogPanel(dialog, QStringLiteral("customColorFrame"));
    auto *route = new CenteredRoute(frame,
        desktopDialogOptions(QStringLiteral("Custom Color"),
            /*barrierDismissible=*/true,
            /*escapeDismisses=*/true),
        QSize(kMaxWidth, 760));
    auto showing = navigator->push(RouteHandle<>(route));
    // The focus is set between the push and the await: the code field needs to be on the navigator
    // first, and the lines after the await run only when the dialog is gone.
    dialog->codeInput()->setFocus(Qt::OtherFocusReason);
    co_await std::move(showing);
}

} // namespace mosalo
