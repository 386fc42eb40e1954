#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace mosalo {

struct AuthUser;
struct ThemeData;
class UserRepository;

// A user counts as a guest when nobody is signed in or the signed-in account is a guest.
[[nodiscard]] bool isGuestOrSignedOut(const std::optional<AuthUser> &user);

// The frame of the account pages: an app bar (a back button while the page is a route of its
// own, and the title) over a scrolling column on the settings page background. The roles come
// from the theme in effect (AppTheme::rolesFor); a page sheet hands its own app-bar look.
class AccountPageFrame final : public QWidget {
    Q_OBJECT
public:
    using BarRoles = std::function<ThemeData(const ThemeData &)>;

    explicit AccountPageFrame(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    [[nodiscard]] QString title() const { return title_; }
    // The column the page's content goes into, padded 16 on every side.
    [[nodiscard]] QVBoxLayout *column() const { return column_; }
    [[nodiscard]] QWidget *body() const { return body_; }
    // How the app bar derives its colours and title style from the roles in effect.
    void setBarRoles(BarRoles barRoles);

    static constexpr int kBarHeight = 56;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    [[nodiscard]] ThemeData barRoles() const;
    [[nodiscard]] QRect backButtonRect() const;
    [[nodiscard]] bool showsBackButton() const;

    QString title_;
    BarRoles barRoles_;
    QScrollArea *scroll_ = nullptr;
    QWidget *body_ = nullptr;
    QVBoxLayout *column_ = nullptr;
};

// What the account page opens; the layout that shows the page gives the routes.
struct AccountPageActions {
    std::function<void()> openSignUp;
    std::function<void()> openChangePassword;
    std::function<void()> openDeleteAccount;
};

// The phone layout's account screen: the account (its e-mail address, or "Guest account"), the
// way to sign up (guests) or to change the password (registered accounts), and the way to the
// account's deletion. It follows every change of the signed-in user.
class AccountPage final : public QWidget {
    Q_OBJECT
public:
    AccountPage(UserRepository &users, AccountPageActions actions, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void render();

    UserRepository &users_;
    AccountPageActions actions_;
    AccountPageFrame *frame_ = nullptr;
    QWidget *tiles_ = nullptr;
};

} // namespace mosalo
