/*
 * Provides the labelled input field shared by the account pages and the form that changes a
 * password. Typing marks a field as checked, and showErrors() then decides what stands under each
 * field: a broken rule from ruleMessage() first, then an error the service gave. submit() clears
 * the old service errors, checks every field, locks the form with setBusy() and awaits the
 * repository. A failure is stored as a LocalizedText and drawn by the same showErrors(), so a
 * language change can word it anew through retranslate(). The page may be destroyed while the
 * request runs, so after the await it has to be checked before any member is used.
 */
#include "desktop/settings/change_password_page.h"

#include "desktop/widgets/desktop_gate.h"
#include "l10n/texts/desktop_settings_texts.h"
#include "pages/settings/account_page.h"
#include "platform/auth/auth_exception.h"
#include "repos/user_repository.h"
#include "styles/app_theme.h"
#include "styles/theme_data.h"
#include "utils/logger.h"
#include "widgets/route.h"
#include "widgets/snack_bar.h"

#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>
#include <QValidator>

namespace mosalo {

namespace {

// Compared with QString::size(), which counts UTF-16 units: a character outside the basic plane,
// such as an emoji, counts as two.
constexpr int kMinimumPasswordLength = 6;
constexpr int kHintLines = 2;
constexpr int kErrorLines = 3;

// Turns what is typed into capitals.
class CapitalsValidator final : public QValidator {
public:
    using QValidator::QValidator;
    // The line edit takes over the rewritten input, so the stored text is in capitals too and not
    // merely shown that way. As the answer is Acceptable for every input, no character is refused
    // and Return is never held back. Capitals can be longer than what was typed: "ß" becomes "SS".
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

// Tells the failures that belong under the current password from those shown under the new one.
// The comparison is exact, including case.
bool isWrongPassword(const QString &code)
{
    return code == QLatin1String("wrong-password") || code == QLatin1String("invalid-credential")
        || code == QLatin1String("invalid-login-credentials");
}

} // namespace

// `name` is the prefix for the object names of the parts, so "newPassword" gives "newPasswordEdit"
// and "newPasswordError". It has to be unique within a page for lookups by name to find the right
// part.
AccountFormField::AccountFormField(Kind kind, const QString &name, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(name);
    caption_ = gateCaption(this);
    caption_->setObjectName(name + QStringLiteral("Caption"));
    edit_ = new QLineEdit(this);
    edit_->setObjectName(name + QStringLiteral("Edit"));
    // Gives the property a value from the start, so that style sheet selectors on it and the
    // comparison in setError() have something definite to work with.
    edit_->setProperty("error", false);
    if (kind == Kind::password) {
        edit_->setEchoMode(QLineEdit::Password);
        edit_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData
            | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
        // The bullet, whatever the style's own choice.
        edit_->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    } else {
        edit_->setInputMethodHints(Qt::ImhPreferUppercase | Qt::ImhNoPredictiveText);
        // A line edit does not take ownership of its validator; having the edit as parent is what
        // deletes it.
        edit_->setValidator(new CapitalsValidator(edit_));
    }
    hint_ = gateCaption(this);
    hint_->setObjectName(name + QStringLiteral("Hint"));
    hint_->hide();
    error_ = gateFieldError(this);
    error_->setObjectName(name + QStringLiteral("Error"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(caption_);
    column->addWidget(edit_);
    column->addWidget(hint_);
    column->addWidget(error_);
    // Has to come after both labels are made, since it reads their fonts.
    limitLines();
}

QString AccountFormField::text() const
{
    return edit_->text();
}

void AccountFormField::setCaption(const QString &caption)
{
    caption_->setText(caption);
}

void AccountFormField::setHint(const QString &hint)
{
    hint_->setText(hint);
    hint_->setVisible(!hint.isEmpty());
}

// Qt does not re-evaluate style sheet selectors when a dynamic property changes, so the edit is
// unpolished and polished again to pick up the new border. That happens only when the mark flips,
// because showErrors() calls this for each field on every keystroke. Going from one message to
// another changes the text and leaves the style alone.
void AccountFormField::setError(const QString &error)
{
    error_->setText(error);
    error_->setVisible(!error.isEmpty());
    const bool marked = !error.isEmpty();
    if (edit_->property("error").toBool() != marked) {
        edit_->setProperty("error", marked);
        edit_->style()->unpolish(edit_);
        edit_->style()->polish(edit_);
    }
}

// Asks for visibility relative to this field, so the answer is also right while the page itself is
// not on screen.
QString AccountFormField::error() const
{
    return error_->isVisibleTo(this) ? error_->text() : QString();
}

// Caps the labels' heights by their own line spacing plus 2 pixels of slack. With a spacing of 16,
// the hint may be 34 pixels high and the error 50.
void AccountFormField::limitLines()
{
    hint_->setMaximumHeight(hint_->fontMetrics().lineSpacing() * kHintLines + 2);
    error_->setMaximumHeight(error_->fontMetrics().lineSpacing() * kErrorLines + 2);
}

// The base class handles the event first; the caps are then worked out again because a theme or
// font change can alter the line spacing.
void AccountFormField::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (isThemeChange(event) || event->type() == QEvent::FontChange)
        limitLines();
}

ChangePasswordPage::ChangePasswordPage(UserRepository &users, QWidget *parent)
    : QWidget(parent)
    , users_(users)
{
    setObjectName(QStringLiteral("changePasswordPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    frame_ = new AccountPageFrame(this);
    layout->addWidget(frame_);
    QWidget *body = frame_->body();
    fields_[current] = new AccountFormField(
        AccountFormField::Kind::password, QStringLiteral("currentPassword"), body);
    fields_[fresh] = new AccountFormField(
        AccountFormField::Kind::password, QStringLiteral("newPassword"), body);
    fields_[confirmation] = new AccountFormField(
        AccountFormField::Kind::password, QStringLiteral("confirmNewPassword"), body);
    save_ = new DesktopGateButton(DesktopGateButton::Kind::filled, body);
    save_->setObjectName(QStringLiteral("savePasswordButton"));
    // Tight enough that the three fields with their errors and Save fit the sheet's height.
    frame_->column()->setContentsMargins(16, 10, 16, 10);
    frame_->column()->setSpacing(4);
    for (AccountFormField *field : fields_)
        frame_->column()->addWidget(field);
    frame_->column()->addSpacing(2);
    frame_->column()->addWidget(save_);
    frame_->column()->addStretch(1);

    for (int i = 0; i < fieldCount; ++i) {
        // textEdited reports only the user's typing, not setText(), so filling a field from code
        // does not make it show errors.
        connect(fields_[i]->edit(), &QLineEdit::textEdited, this, [this, i] {
            checked_[i] = true;
            showErrors();
        });
    }
    // Return moves down the form and sends it only from the last field.
    connect(fields_[current]->edit(), &QLineEdit::returnPressed, this, [this] {
        fields_[fresh]->edit()->setFocus();
    });
    connect(fields_[fresh]->edit(), &QLineEdit::returnPressed, this, [this] {
        fields_[confirmation]->edit()->setFocus();
    });
    // The task may be dropped here: a QCoro coroutine starts at the call and runs on without its
    // handle.
    const auto send = [this] { [[maybe_unused]] auto running = submit(); };
    connect(fields_[confirmation]->edit(), &QLineEdit::returnPressed, this, send);
    connect(save_, &QPushButton::clicked, this, send);
    // Fills in all the texts, so it needs every widget above. Its showErrors() shows nothing yet,
    // as no field is checked.
    retranslate();
}

ChangePasswordPage::~ChangePasswordPage() = default;

// Judges the text as it stands, whether or not the field is checked; showErrors() applies that
// condition. Nothing is trimmed, so spaces count: "abcde" is too short and "abcde " passes. With
// all fields empty, the first two break their rules while the confirmation passes, as it equals
// the new password.
std::optional<QString> ChangePasswordPage::ruleMessage(Field field) const
{
    const DesktopSettingsTexts &l10n = DesktopSettingsTexts::of(this);
    const QString text = fields_[field]->text();
    switch (field) {
    case current:
        if (text.isEmpty())
            return l10n.passwordCannotBeEmpty();
        break;
    case fresh:
        if (text.size() < kMinimumPasswordLength)
            return l10n.passwordTooShort();
        break;
    case confirmation:
        if (text != fields_[fresh]->text())
            return l10n.passwordsDoNotMatch();
        break;
    case fieldCount:
        break;
    }
    return std::nullopt;
}

// Goes through all fields, because editing one can change another's result: once "secret1" is
// confirmed, changing the new password to "secret12" puts the mismatch under the confirmation.
// Service errors stay stored until the next submit().
void ChangePasswordPage::showErrors()
{
    const DesktopSettingsTexts &l10n = DesktopSettingsTexts::of(this);
    for (int i = 0; i < fieldCount; ++i) {
        const auto field = static_cast<Field>(i);
        std::optional<QString> message = checked_[i] ? ruleMessage(field) : std::nullopt;
        // A service error gives way to a broken rule of the same field.
        if (!message && field == current && currentError_)
            message = (*currentError_)(l10n);
        if (!message && field == fresh && newError_)
            message = (*newError_)(l10n);
        fields_[i]->setError(message.value_or(QString()));
    }
}

void ChangePasswordPage::retranslate()
{
    const DesktopSettingsTexts &l10n = DesktopSettingsTexts::of(this);
    frame_->setTitle(l10n.changePassword());
    fields_[current]->setCaption(l10n.currentPassword());
    fields_[fresh]->setCaption(l10n.newPassword());
    fields_[confirmation]->setCaption(l10n.confirmNewPassword());
    save_->setLabel(l10n.save());
    showErrors();
}

// The edits are locked so that the passwords cannot change while a request is under way, and busy_
// turns away a second submit().
void ChangePasswordPage::setBusy(bool busy)
{
    busy_ = busy;
    for (AccountFormField *field : fields_)
        field->edit()->setEnabled(!busy);
    save_->setBusy(busy);
}

QCoro::Task<> ChangePasswordPage::submit()
{
    if (busy_)
        co_return;
    currentError_.reset();
    newError_.reset();
    checked_.fill(true);
    showErrors();
    // All messages are already on show by now; this only decides whether to send, so the first
    // broken rule is enough.
    for (int i = 0; i < fieldCount; ++i) {
        if (ruleMessage(static_cast<Field>(i)))
            co_return;
    }
    setBusy(true);
    QPointer<ChangePasswordPage> self(this);
    // Failures are kept in locals, because members may not be touched until `self` has been
    // checked below. The log call stands before that check, so an unexpected failure is logged
    // even if the page has gone.
    std::optional<AuthException> authFailure;
    std::optional<QString> otherFailure;
    try {
        co_await users_.changePassword(fields_[current]->text(), fields_[fresh]->text());
    } catch (const AuthException &error) {
        authFailure = error;
    } catch (const std::exception &error) {
        otherFailure = QString::fromUtf8(error.what());
    }
    if (otherFailure)
        logger().e(QStringLiteral("Password change failed: ") + *otherFailure);
    if (!self)
        co_return;
    if (!authFailure && !otherFailure) {
        // The messenger of the screen below: the message shows there once the page has gone.
        QPointer<SnackBarHost> messenger = SnackBarHost::of(this);
        // Read before the route is dismissed, while the page can still tell its language.
        const QString changed = DesktopSettingsTexts::of(this).passwordChanged();
        if (Route *route = Route::of(this))
            route->dismiss();
        if (messenger) {
            SnackBarMessage message;
            message.text = changed;
            messenger->showMessage(std::move(message));
        }
    } else if (authFailure) {
        // Codes for a wrong password go under the current field, everything else under the new
        // one. The service's own message is preferred and its bare code is the last resort:
        // "weak-password" without a message shows the page's own length text, but with a message
        // it shows that message.
        const QString code = authFailure->code();
        const QString message = authFailure->message();
        if (isWrongPassword(code))
            currentError_ = LocalizedText(&DesktopSettingsTexts::incorrectPassword);
        else if (code == QLatin1String("weak-password") && message.isEmpty())
            newError_ = LocalizedText(&DesktopSettingsTexts::passwordTooShort);
        else
            newError_ = LocalizedText(message.isEmpty() ? code : message);
    } else {
        newError_ = LocalizedText(&DesktopSettingsTexts::changePasswordError);
    }
    setBusy(false);
    showErrors();
}

void ChangePasswordPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace mosalo
