/*
 * Lets the user log in, sign up or ask for a password reset on one form, with a question about
 * phone sign-in placed before sign-up. mode_ drives it all: switchTo() sets it, retranslate()
 * picks the texts for it and showMode() picks the visible parts. submit() validates the fields,
 * sends the request that fits the mode to the session gate and turns the outcome into a notice.
 * The missing-field flags are shared state: validate() sets them, switchTo() clears them, and both
 * drawing methods read them, so they must be set before those run.
 */
#include "desktop/auth/desktop_sign_in_page.h"

#include "desktop/auth/session_gate.h"
#include "desktop/widgets/desktop_gate.h"
#include "l10n/texts/desktop_auth_texts.h"
#include "platform/auth/auth_exception.h"
#include "utils/logger.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace mosalo {

namespace {
QLineEdit *makeField(const QString &name, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    // Gives setFieldError() a known value to compare with, so a field without an error is not
    // polished again at the start.
    field->setProperty("error", false);
    return field;
}

DesktopGateButton *makeLink(const QString &name, QWidget *parent)
{
    auto *link = new DesktopGateButton(DesktopGateButton::Kind::link, parent);
    link->setObjectName(name);
    return link;
}
} // namespace

QString toTextForm(DesktopAuthMode mode)
{
    switch (mode) {
    case DesktopAuthMode::login:
        return QStringLiteral("DesktopAuthMode.login");
    case DesktopAuthMode::phoneQuestion:
        return QStringLiteral("DesktopAuthMode.phoneQuestion");
    case DesktopAuthMode::signUp:
        return QStringLiteral("DesktopAuthMode.signUp");
    case DesktopAuthMode::resetPassword:
        return QStringLiteral("DesktopAuthMode.resetPassword");
    }
    // Reached only by a value outside the enumerators, which gives a null string.
    return {};
}

// Picks the text by code and mode, and the order of the tests matters. "user-not-found" names the
// unknown e-mail only when resetting a password; in the other modes the same code falls to the
// next test and reads as invalid credentials, which does not tell whether the e-mail or the
// password was wrong.
QString desktopAuthErrorText(
    const DesktopAuthTexts &l10n, const AuthException &error, DesktopAuthMode mode)
{
    const QString &code = error.code();
    if (code == QLatin1String("user-not-found") && mode == DesktopAuthMode::resetPassword)
        return l10n.emailNotFound();
    // "invalid-credential" is what the service answers for a wrong password and, while it hides
    // which e-mails exist, for an unknown e-mail too.
    if (code == QLatin1String("user-not-found") || code == QLatin1String("wrong-password")
        || code == QLatin1String("invalid-credential")
        || code == QLatin1String("invalid-login-credentials"))
        return l10n.invalidCredentials();
    if (code == QLatin1String("email-already-in-use"))
        return l10n.emailAlreadyInUse();
    if (code == QLatin1String("invalid-email"))
        return l10n.invalidEmail();
    if (code == QLatin1String("weak-password"))
        return l10n.passwordTooShort();
    // Codes not handled above show the exception's own message, or what() when that is empty, in
    // whatever language it comes.
    return error.message().isEmpty() ? QString::fromUtf8(error.what()) : error.message();
}

DesktopSignInPage::DesktopSignInPage(
    SessionGate &gate, std::optional<QString> prefillEmail, QWidget *parent)
    : QWidget(parent)
    , gate_(gate)
{
    setObjectName(QStringLiteral("desktopSignInPage"));
    // Creates the widgets that every later call uses, so it has to come first.
    buildLayout();
    emailField_->setText(prefillEmail.value_or(QString()));
    retranslate();
    showMode();
    (prefillEmail && !prefillEmail->isEmpty() ? passwordField_ : emailField_)->setFocus();
}

DesktopSignInPage::~DesktopSignInPage() = default;

// Builds every widget once for all modes. Changing the mode later only hides, shows and relabels
// them, so an e-mail typed for login is still there when the user goes on to reset the password.
void DesktopSignInPage::buildLayout()
{
    auto *form = new QWidget;
    heading_ = new DesktopGateHeading(form);
    emailCaption_ = gateCaption(form);
    emailField_ = makeField(QStringLiteral("emailField"), form);
    emailError_ = gateFieldError(form);
    emailError_->setObjectName(QStringLiteral("emailError"));

    // Caption, field and error share one parent, so showMode() can take the whole password part
    // away with a single call, its top margin included.
    passwordBlock_ = new QWidget(form);
    passwordCaption_ = gateCaption(passwordBlock_);
    passwordField_ = makeField(QStringLiteral("passwordField"), passwordBlock_);
    passwordField_->setEchoMode(QLineEdit::Password);
    passwordError_ = gateFieldError(passwordBlock_);
    passwordError_->setObjectName(QStringLiteral("passwordError"));
    auto *passwordLayout = new QVBoxLayout(passwordBlock_);
    passwordLayout->setContentsMargins(0, 8, 0, 0);
    passwordLayout->setSpacing(6);
    passwordLayout->addWidget(passwordCaption_);
    passwordLayout->addWidget(passwordField_);
    passwordLayout->addWidget(passwordError_);

    errorNotice_ = new DesktopGateNotice(true, form);
    errorNotice_->setObjectName(QStringLiteral("errorNotice"));
    infoNotice_ = new DesktopGateNotice(false, form);
    infoNotice_->setObjectName(QStringLiteral("infoNotice"));
    primaryButton_ = new DesktopGateButton(DesktopGateButton::Kind::filled, form);
    primaryButton_->setObjectName(QStringLiteral("primaryButton"));

    loginLinks_ = new QWidget(form);
    forgotPasswordLink_ = makeLink(QStringLiteral("forgotPasswordLink"), loginLinks_);
    noAccountText_ = gateCaption(loginLinks_);
    // Keeps the caption on one line beside its link; the stretch in the row takes up the spare
    // width.
    noAccountText_->setWordWrap(false);
    signUpLink_ = makeLink(QStringLiteral("signUpLink"), loginLinks_);
    auto *loginRow = new QHBoxLayout(loginLinks_);
    loginRow->setContentsMargins(0, 0, 0, 0);
    loginRow->setSpacing(0);
    loginRow->addWidget(forgotPasswordLink_);
    loginRow->addStretch(1);
    loginRow->addWidget(noAccountText_);
    loginRow->addWidget(signUpLink_);

    signUpLinks_ = new QWidget(form);
    alreadyHaveAccountText_ = gateCaption(signUpLinks_);
    alreadyHaveAccountText_->setWordWrap(false);
    loginLink_ = makeLink(QStringLiteral("loginLink"), signUpLinks_);
    auto *signUpRow = new QHBoxLayout(signUpLinks_);
    signUpRow->setContentsMargins(0, 0, 0, 0);
    signUpRow->setSpacing(0);
    signUpRow->addStretch(1);
    signUpRow->addWidget(alreadyHaveAccountText_);
    signUpRow->addWidget(loginLink_);

    resetLinks_ = new QWidget(form);
    backToLoginLink_ = makeLink(QStringLiteral("backToLoginLink"), resetLinks_);
    auto *resetRow = new QHBoxLayout(resetLinks_);
    resetRow->setContentsMargins(0, 0, 0, 0);
    resetRow->addStretch(1);
    resetRow->addWidget(backToLoginLink_);

    auto *formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->setSpacing(6);
    formLayout->addWidget(heading_);
    formLayout->addSpacing(18);
    formLayout->addWidget(emailCaption_);
    formLayout->addWidget(emailField_);
    formLayout->addWidget(emailError_);
    formLayout->addWidget(passwordBlock_);
    formLayout->addSpacing(10);
    formLayout->addWidget(errorNotice_);
    formLayout->addWidget(infoNotice_);
    formLayout->addSpacing(6);
    formLayout->addWidget(primaryButton_);
    formLayout->addSpacing(4);
    formLayout->addWidget(loginLinks_);
    formLayout->addWidget(signUpLinks_);
    formLayout->addWidget(resetLinks_);

    // Created without a parent; the stack below takes ownership when the page is added to it.
    auto *question = new QWidget;
    phoneHeading_ = new DesktopGateHeading(question);
    phoneYesButton_ = new DesktopGateButton(DesktopGateButton::Kind::filled, question);
    phoneYesButton_->setObjectName(QStringLiteral("phoneYesButton"));
    phoneNoButton_ = new DesktopGateButton(DesktopGateButton::Kind::outlined, question);
    phoneNoButton_->setObjectName(QStringLiteral("phoneNoButton"));
    auto *questionLayout = new QVBoxLayout(question);
    questionLayout->setContentsMargins(0, 0, 0, 0);
    questionLayout->setSpacing(10);
    questionLayout->addWidget(phoneHeading_);
    questionLayout->addSpacing(12);
    questionLayout->addWidget(phoneYesButton_);
    questionLayout->addWidget(phoneNoButton_);
    questionLayout->addStretch(1);

    faces_ = new QStackedWidget;
    // The order sets the indexes showMode() relies on: 0 for the form, 1 for the phone question.
    faces_->addWidget(form);
    faces_->addWidget(question);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new DesktopGateScaffold(faces_));

    // The task runs on without its handle. A click and the Enter key may both get here; submit()
    // itself turns away a second start while one is running.
    const auto send = [this] { [[maybe_unused]] auto running = submit(); };
    connect(primaryButton_, &QPushButton::clicked, this, send);
    connect(passwordField_, &QLineEdit::returnPressed, this, send);
    connect(emailField_, &QLineEdit::returnPressed, this, [this] {
        // When resetting, the password field is hidden and the e-mail is all that is needed, so
        // Enter sends the request. Otherwise it moves on to the password.
        if (mode_ == DesktopAuthMode::resetPassword) [[maybe_unused]]
            auto running = submit();
        else
            passwordField_->setFocus();
    });
    connect(forgotPasswordLink_, &QPushButton::clicked, this, [this] {
        switchTo(DesktopAuthMode::resetPassword);
    });
    connect(signUpLink_, &QPushButton::clicked, this, [this] {
        // Sign-up is reached through the question, not directly; answerPhoneQuestion() opens the
        // form.
        switchTo(DesktopAuthMode::phoneQuestion);
    });
    connect(loginLink_, &QPushButton::clicked, this, [this] { switchTo(DesktopAuthMode::login); });
    connect(backToLoginLink_, &QPushButton::clicked, this, [this] {
        switchTo(DesktopAuthMode::login);
    });
    connect(phoneYesButton_, &QPushButton::clicked, this, [this] { answerPhoneQuestion(true); });
    connect(phoneNoButton_, &QPushButton::clicked, this, [this] { answerPhoneQuestion(false); });
}

// Sets every text from the current mode and flags, so it can be called at any time after
// buildLayout(), and a change of language keeps an error that is on show.
void DesktopSignInPage::retranslate()
{
    const auto &l10n = DesktopAuthTexts::of(this);
    switch (mode_) {
    case DesktopAuthMode::login:
    // The form is behind the question in this mode, so it simply keeps the login texts.
    case DesktopAuthMode::phoneQuestion:
        heading_->setTexts(l10n.login(), l10n.desktopSignInSubtitle());
        primaryButton_->setLabel(l10n.login());
        break;
    case DesktopAuthMode::signUp:
        heading_->setTexts(l10n.signUp(), l10n.desktopSignUpSubtitle());
        primaryButton_->setLabel(l10n.signUp());
        break;
    case DesktopAuthMode::resetPassword:
        heading_->setTexts(l10n.resetPassword(), l10n.resetPasswordHint());
        primaryButton_->setLabel(l10n.sendResetEmail());
        break;
    }
    emailCaption_->setText(l10n.email());
    passwordCaption_->setText(l10n.password());
    // The text follows the flag here; whether the label takes up room is decided in
    // setFieldError().
    emailError_->setText(emailMissing_ ? l10n.emailCannotBeEmpty() : QString());
    passwordError_->setText(passwordMissing_ ? l10n.passwordCannotBeEmpty() : QString());
    forgotPasswordLink_->setLabel(l10n.forgotPassword());
    noAccountText_->setText(l10n.noAccountYet());
    signUpLink_->setLabel(l10n.signUp());
    alreadyHaveAccountText_->setText(l10n.alreadyHaveAccount());
    loginLink_->setLabel(l10n.login());
    backToLoginLink_->setLabel(l10n.backToLogin());
    phoneHeading_->setTexts(l10n.desktopSignUpPhoneTitle(), l10n.desktopSignUpPhoneMessage());
    phoneYesButton_->setLabel(l10n.desktopSignUpPhoneYes());
    phoneNoButton_->setLabel(l10n.desktopSignUpPhoneNo());
}

void DesktopSignInPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void DesktopSignInPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // While a request runs, Escape does not leave the mode it was sent from.
        if (mode_ != DesktopAuthMode::login && !busy_)
            switchTo(DesktopAuthMode::login);
        // Accepted even when nothing was switched, so Escape does not travel on to the parent
        // widget.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Flags and notices belong to the mode being left, so they are cleared before the texts and
// visibility are worked out. The typed e-mail and password are kept.
void DesktopSignInPage::switchTo(DesktopAuthMode mode)
{
    mode_ = mode;
    emailMissing_ = false;
    passwordMissing_ = false;
    errorNotice_->clear();
    infoNotice_->clear();
    retranslate();
    showMode();
}

// Brings visibility in line with mode_ and the flags. It only shows and hides, which is why
// callers run retranslate() as well.
void DesktopSignInPage::showMode()
{
    const bool question = mode_ == DesktopAuthMode::phoneQuestion;
    faces_->setCurrentIndex(question ? 1 : 0);
    passwordBlock_->setVisible(mode_ != DesktopAuthMode::resetPassword);
    loginLinks_->setVisible(mode_ == DesktopAuthMode::login);
    signUpLinks_->setVisible(mode_ == DesktopAuthMode::signUp);
    resetLinks_->setVisible(mode_ == DesktopAuthMode::resetPassword);
    setFieldError(emailError_, emailField_, emailMissing_);
    setFieldError(passwordError_, passwordField_, passwordMissing_);
    // The form's fields are out of sight now, so the focus moves to a button that can be seen. In
    // the other modes it is left where it is.
    if (question)
        phoneYesButton_->setFocus();
}

void DesktopSignInPage::setFieldError(GateText *label, QLineEdit *field, bool hasError)
{
    label->setVisible(hasError);
    // Polishing again is needed only when the value changes; the label above is set in either
    // case.
    if (field->property("error").toBool() == hasError)
        return;
    field->setProperty("error", hasError);
    // The style sheet reads the property only when the field is polished again.
    field->style()->unpolish(field);
    field->style()->polish(field);
}

void DesktopSignInPage::setBusy(bool busy)
{
    busy_ = busy;
    // The fields are locked so that what they show stays what was sent.
    emailField_->setEnabled(!busy);
    passwordField_->setEnabled(!busy);
    primaryButton_->setBusy(busy);
}

// Sets both flags before answering, so two empty fields are both marked in one go. It also removes
// the notices of the previous attempt and redraws, which makes it more than a query: call it only
// when a request is about to be sent.
bool DesktopSignInPage::validate()
{
    emailMissing_ = emailField_->text().trimmed().isEmpty();
    // A password of blanks alone counts as none; a password with blanks around it is sent as
    // typed.
    passwordMissing_
        = mode_ != DesktopAuthMode::resetPassword && passwordField_->text().trimmed().isEmpty();
    errorNotice_->clear();
    infoNotice_->clear();
    retranslate();
    showMode();
    return !emailMissing_ && !passwordMissing_;
}

QCoro::Task<> DesktopSignInPage::submit()
{
    // The order counts: validate() clears notices and redraws, so it must not run while a request
    // is under way or while the question is shown.
    if (busy_ || mode_ == DesktopAuthMode::phoneQuestion || !validate())
        co_return;
    // Blanks around the e-mail are dropped. These copies live in the coroutine, so the request and
    // its outcome do not depend on the widgets during the wait.
    const QString email = emailField_->text().trimmed();
    const QString password = passwordField_->text();
    // mode_ can change during the wait, as the links stay enabled. The copy ties both the request
    // and the wording of its error to the mode it was sent from.
    const DesktopAuthMode mode = mode_;
    setBusy(true);
    // A successful login may remove the page before the wait ends, so this is checked before any
    // member is touched again.
    QPointer<DesktopSignInPage> self(this);
    // The handlers below only log and store. Showing the outcome waits until the page is known to
    // exist.
    std::optional<AuthException> authFailure;
    std::optional<QString> otherFailure;
    bool resetSent = false;
    try {
        switch (mode) {
        case DesktopAuthMode::login:
            co_await gate_.login(email, password);
            break;
        case DesktopAuthMode::signUp:
            co_await gate_.createAccount(email, password);
            break;
        case DesktopAuthMode::resetPassword:
            co_await gate_.sendResetPasswordEmail(email);
            // Reached only if the wait did not throw, so the confirmation cannot appear after a
            // failure.
            resetSent = true;
            break;
        case DesktopAuthMode::phoneQuestion:
            break;
        }
    } catch (const AuthException &error) {
        logger().e(QStringLiteral("The sign-in service refused the request: %1 %2")
                       .arg(error.code(), error.message()));
        authFailure = error;
    } catch (const std::exception &error) {
        logger().e(
            QStringLiteral("The sign-in request failed: %1").arg(QString::fromUtf8(error.what())));
        otherFailure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return; // the session moved on and the page has gone
    if (authFailure) {
        // Passes a function instead of a finished text, so the wording is made from the texts it
        // is given. It owns copies of the failure and the mode, since this coroutine's frame ends
        // before the notice does.
        errorNotice_->setNotice([failure = *authFailure, mode](const DesktopAuthTexts &l10n) {
            return desktopAuthErrorText(l10n, failure, mode);
        });
    } else if (otherFailure) {
        errorNotice_->setNotice(*otherFailure);
    } else if (resetSent) {
        infoNotice_->setNotice(&DesktopAuthTexts::resetPasswordEmailSent);
    }
    // A login or sign-up that succeeds shows no notice; if the page is still there, it just
    // becomes usable again.
    setBusy(false);
}

// Tells the gate first, then opens the form that fits: yes leads back to login, no goes on to
// sign-up.
void DesktopSignInPage::answerPhoneQuestion(bool usesPhone)
{
    gate_.phoneQuestionAnswered(usesPhone);
    switchTo(usesPhone ? DesktopAuthMode::login : DesktopAuthMode::signUp);
}

} // namespace mosalo
