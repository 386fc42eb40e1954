#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

class QLineEdit;
class QStackedWidget;
class QLabel;

namespace mosalo {
class DesktopAuthTexts;
class AuthException;
class DesktopGateButton;
class DesktopGateHeading;
class DesktopGateNotice;
class GateText;
class SessionGate;

// The faces of the sign-in page, in this order. "DesktopAuthMode.login", …
enum class DesktopAuthMode { login, phoneQuestion, signUp, resetPassword };
[[nodiscard]] QString toTextForm(DesktopAuthMode mode);

// The text the error notice shows for a failure of the sign-in service in `mode`: the known
// codes read as the catalogue's sentences, any other as the failure's own message.
[[nodiscard]] QString desktopAuthErrorText(
    const DesktopAuthTexts &l10n, const AuthException &error, DesktopAuthMode mode);

// The page the desktop shows while no account is signed in: logging in, the phone question
// before a sign-up, signing up and sending a password-reset e-mail. It never navigates: a
// successful login or sign-up moves the session on, and the initial page puts the next screen
// in its place. The e-mail is sent trimmed; the password exactly as typed, since a password
// set elsewhere may begin or end with a blank.
class DesktopSignInPage final : public QWidget {
    Q_OBJECT
public:
    DesktopSignInPage(
        SessionGate &gate, std::optional<QString> prefillEmail, QWidget *parent = nullptr);
    ~DesktopSignInPage() override;

    [[nodiscard]] DesktopAuthMode mode() const { return mode_; }
    [[nodiscard]] bool isBusy() const { return busy_; }

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildLayout();
    void retranslate();
    // Sets the mode and clears both field errors and both notices.
    void switchTo(DesktopAuthMode mode);
    void showMode();
    void setBusy(bool busy);
    void setFieldError(GateText *label, QLineEdit *field, bool hasError);
    [[nodiscard]] bool validate();
    QCoro::Task<> submit();
    void answerPhoneQuestion(bool usesPhone);

    SessionGate &gate_;
    DesktopAuthMode mode_ = DesktopAuthMode::login;
    bool busy_ = false;
    bool emailMissing_ = false;
    bool passwordMissing_ = false;

    QStackedWidget *faces_ = nullptr;
    DesktopGateHeading *heading_ = nullptr;
    GateText *emailCaption_ = nullptr;
    QLineEdit *emailField_ = nullptr;
    GateText *emailError_ = nullptr;
    QWidget *passwordBlock_ = nullptr;
    GateText *passwordCaption_ = nullptr;
    QLineEdit *passwordField_ = nullptr;
    GateText *passwordError_ = nullptr;
    DesktopGateNotice *errorNotice_ = nullptr;
    DesktopGateNotice *infoNotice_ = nullptr;
    DesktopGateButton *primaryButton_ = nullptr;
    QWidget *loginLinks_ = nullptr;
    DesktopGateButton *forgotPasswordLink_ = nullptr;
    GateText *noAccountText_ = nullptr;
    DesktopGateButton *signUpLink_ = nullptr;
    QWidget *signUpLinks_ = nullptr;
    GateText *alreadyHaveAccountText_ = nullptr;
    DesktopGateButton *loginLink_ = nullptr;
    QWidget *resetLinks_ = nullptr;
    DesktopGateButton *backToLoginLink_ = nullptr;
    DesktopGateHeading *phoneHeading_ = nullptr;
    DesktopGateButton *phoneYesButton_ = nullptr;
    DesktopGateButton *phoneNoButton_ = nullptr;
};

} // namespace mosalo
