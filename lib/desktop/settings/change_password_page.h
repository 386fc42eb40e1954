#pragma once

#include "l10n/localized_text.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <array>
#include <optional>

class QLineEdit;

namespace mosalo {

class AccountPageFrame;
class DesktopGateButton;
class GateText;
class UserRepository;

// A field of the account pages: its caption above, the line edit, an optional hint line (up
// to 2 lines) and the error under it (up to 3 lines, hidden while empty, the edit's border in
// the error colour). A password field hides what is typed behind "•" and offers no
// completion or correction; a capitals field turns every letter into a capital as it is typed.
class AccountFormField final : public QWidget {
    Q_OBJECT
public:
    enum class Kind { password, capitals };
    AccountFormField(Kind kind, const QString &name, QWidget *parent = nullptr);

    [[nodiscard]] QLineEdit *edit() const { return edit_; }
    [[nodiscard]] QString text() const;
    void setCaption(const QString &caption);
    // An empty hint hides the hint line.
    void setHint(const QString &hint);
    // An empty error hides the error line.
    void setError(const QString &error);
    [[nodiscard]] QString error() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void limitLines();

    QLineEdit *edit_ = nullptr;
    GateText *caption_ = nullptr;
    GateText *hint_ = nullptr;
    GateText *error_ = nullptr;
};

// Changes the password of the signed-in e-mail account: the current password, the new one
// (at least 6 characters) and its confirmation. Each field checks its rule once the user has
// typed in it, and all of them at Save; nothing is sent while one breaks its rule. The
// passwords are sent exactly as typed. On success the page closes its route and "Password
// changed" shows on the screen below; a failure shows under the field it concerns.
class ChangePasswordPage final : public QWidget {
    Q_OBJECT
public:
    explicit ChangePasswordPage(UserRepository &users, QWidget *parent = nullptr);
    ~ChangePasswordPage() override;

    [[nodiscard]] bool isBusy() const { return busy_; }
    [[nodiscard]] AccountPageFrame *frame() const { return frame_; }
    // Checks and sends the form, as Save does; completes when the answer has been shown.
    QCoro::Task<> submit();

protected:
    void changeEvent(QEvent *event) override;

private:
    enum Field { current, fresh, confirmation, fieldCount };

    void retranslate();
    // The message of the field's broken rule, or none.
    [[nodiscard]] std::optional<QString> ruleMessage(Field field) const;
    // Shows each checked field's rule message, else the service's error of that field.
    void showErrors();
    void setBusy(bool busy);

    UserRepository &users_;
    AccountPageFrame *frame_ = nullptr;
    std::array<AccountFormField *, fieldCount> fields_ {};
    DesktopGateButton *save_ = nullptr;
    // The fields whose rule is checked: those the user typed in, all of them after a submit.
    std::array<bool, fieldCount> checked_ {};
    // The errors the sign-in service gave, under the current and the new password.
    std::optional<LocalizedText> currentError_;
    std::optional<LocalizedText> newError_;
    bool busy_ = false;
};

} // namespace mosalo
