/*
 * Draws the account screen as hand-painted rows under a fixed app bar. AccountPage puts its rows
 * into the column of an AccountPageFrame and rebuilds them in render, which runs once from the
 * constructor and again on userChanged and on a language change. Each row is an AccountTile inside
 * a SettingsTile; a tap or key press runs the row's callback, which forwards to the matching
 * function in AccountPageActions. Colours and fonts are looked up from the theme while painting
 * and measuring, so a theme change needs no rebuild of the rows.
 */
#include "pages/settings/account_page.h"

#include "l10n/texts/settings_texts.h"
#include "pages/settings/views/settings_colors.h"
#include "pages/settings/views/settings_tile.h"
#include "platform/auth/auth_client.h"
#include "repos/user_repository.h"
#include "styles/app_theme.h"
#include "styles/theme_data.h"
#include "styles/theme_style_sheet.h"
#include "widgets/icon.h"
#include "widgets/route.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace mosalo {

namespace {

constexpr int kPadding = 16;
constexpr int kBackButtonSide = 40;
constexpr int kTileIconSize = 24;
constexpr int kChevronSize = 20;
// The text starts at 16 + 24 + 16 = 56, which leaves a gap of 16 after the icon.
constexpr int kTileTextLeft = kPadding + kTileIconSize + 16;

namespace glyphs {
// These code points lie in Unicode's private use area, so they have no agreed picture in an
// ordinary text font and are meant for Icon::paint.
constexpr char16_t arrowBack = 0xE5C4;
constexpr char16_t person = 0xE7FD;
constexpr char16_t personOutline = 0xE7FF;
constexpr char16_t cloudUpload = 0xE2C3;
constexpr char16_t lock = 0xE897;
constexpr char16_t deleteForever = 0xE92B;
constexpr char16_t chevronRight = 0xE5CC;
} // namespace glyphs

// One row of the account page, held by a SettingsTile: a leading icon, the title, an optional
// subtitle and, when it opens something, a chevron.
class AccountTile final : public QWidget {
public:
    // An empty onTap makes a purely informative row: no chevron, no hand cursor, no keyboard
    // focus, and clicks and keys do nothing. The callback is fixed here, while the content comes
    // later through set.
    AccountTile(const QString &name, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent)
        , onTap_(std::move(onTap))
    {
        setObjectName(name);
        // Fixed vertically, so a layout gives the row its measured height and does not stretch it;
        // height-for-width lets that measure grow when the text wraps in a narrow window.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        if (onTap_) {
            setCursor(Qt::PointingHandCursor);
            setFocusPolicy(Qt::StrongFocus);
        }
    }

    void set(char16_t icon, const QString &title, const QString &subtitle, bool danger)
    {
        icon_ = icon;
        title_ = title;
        subtitle_ = subtitle;
        danger_ = danger;
        // What tests and assistive tools read.
        setAccessibleName(title);
        setAccessibleDescription(subtitle);
        setProperty("iconCodePoint", static_cast<int>(icon));
        setProperty("danger", danger);
        // The new texts may wrap to another number of lines, so the layout has to ask for the
        // height again; a repaint alone would keep the old one.
        updateGeometry();
        update();
    }
    [[nodiscard]] QString title() const { return title_; }
    [[nodiscard]] QString subtitle() const { return subtitle_; }
    [[nodiscard]] char16_t icon() const { return icon_; }
    [[nodiscard]] bool opensSomething() const { return static_cast<bool>(onTap_); }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    // Wraps both texts at the width between icon and chevron, adds 2 between them and 12 above and
    // below, and returns at least 56, or 72 with a subtitle. For a title 24 high and a subtitle 40
    // high that is 24 + 2 + 40 + 24 = 90.
    [[nodiscard]] int heightForWidth(int width) const override
    {
        const ThemeData &t = roles();
        // The floor of 40 keeps the wrapping width positive in a very narrow row. paintEvent uses
        // the same formula, and the two must stay equal or the painted text no longer fits the
        // height reserved here.
        const int textWidth = qMax(40, textRight(width) - kTileTextLeft);
        const QFontMetrics title(t.text.bodyLarge.font());
        int height
            = title.boundingRect(QRect(0, 0, textWidth, 1000), Qt::TextWordWrap, title_).height();
        if (!subtitle_.isEmpty()) {
            const QFontMetrics subtitle(t.text.bodyMedium.font());
            height += 2
                + subtitle.boundingRect(QRect(0, 0, textWidth, 1000), Qt::TextWordWrap, subtitle_)
                      .height();
        }
        return qMax(subtitle_.isEmpty() ? 56 : 72, height + 2 * 12);
    }
    [[nodiscard]] QSize sizeHint() const override { return { 360, heightForWidth(360) }; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeData &t = roles();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (hasFocus())
            painter.fillRect(rect(), withOpacity(t.scheme.onSurface, 0.06));
        const QColor iconColor = danger_ ? t.scheme.error : settingsIconColor(this);
        Icon::paint(painter,
            QRectF(kPadding, (height() - kTileIconSize) / 2.0, kTileIconSize, kTileIconSize),
            icon_,
            iconColor);
        if (onTap_)
            Icon::paint(painter,
                QRectF(width() - kPadding - kChevronSize,
                    (height() - kChevronSize) / 2.0,
                    kChevronSize,
                    kChevronSize),
                glyphs::chevronRight,
                settingsChevronColor(this));

        const int textWidth = qMax(40, textRight(width()) - kTileTextLeft);
        const QFont titleFont = t.text.bodyLarge.font();
        const QFont subtitleFont = t.text.bodyMedium.font();
        const QRect titleBox = QFontMetrics(titleFont).boundingRect(
            QRect(0, 0, textWidth, 1000), Qt::TextWordWrap, title_);
        QRect subtitleBox;
        if (!subtitle_.isEmpty())
            subtitleBox
                = QFontMetrics(subtitleFont)
                      .boundingRect(QRect(0, 0, textWidth, 1000), Qt::TextWordWrap, subtitle_);
        // Title and subtitle are centred as one block. In a row 72 high, a title of 24 and a
        // subtitle of 20 make a block of 46, so the title starts at 13 and the subtitle at 13 + 24
        // + 2 = 39.
        const int block = titleBox.height() + (subtitle_.isEmpty() ? 0 : 2 + subtitleBox.height());
        int y = (height() - block) / 2;
        painter.setFont(titleFont);
        painter.setPen(danger_ ? t.scheme.error : t.scheme.onSurface);
        painter.drawText(
            QRect(kTileTextLeft, y, textWidth, titleBox.height()), Qt::TextWordWrap, title_);
        if (!subtitle_.isEmpty()) {
            y += titleBox.height() + 2;
            painter.setFont(subtitleFont);
            painter.setPen(t.scheme.onSurfaceVariant);
            painter.drawText(QRect(kTileTextLeft, y, textWidth, subtitleBox.height()),
                Qt::TextWordWrap,
                subtitle_);
        }
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The widget that was pressed also gets the release, even outside its bounds, so the
        // position test lets the user cancel a tap by dragging off the row.
        if (onTap_ && event->button() == Qt::LeftButton && rect().contains(event->pos()))
            onTap_();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Gives the keyboard the same action as a click. Other keys, and every key on a row
        // without a callback, go to the base class.
        if (onTap_
            && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
                || event->key() == Qt::Key_Space)) {
            onTap_();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void changeEvent(QEvent *event) override
    {
        // The row height is measured with the theme's fonts, so a new theme can change it.
        if (isThemeChange(event))
            updateGeometry();
        QWidget::changeEvent(event);
    }

private:
    [[nodiscard]] const ThemeData &roles() const { return AppTheme::of(this).rolesFor(this); }
    // The right edge of the text. At width 360 it is 344 for a plain row and 360 - 16 - 32 = 312
    // with a chevron, which takes its own 20 and a gap of 12.
    [[nodiscard]] int textRight(int width) const
    {
        return width - kPadding - (onTap_ ? kChevronSize + 12 : 0);
    }

    std::function<void()> onTap_;
    char16_t icon_ = 0;
    QString title_;
    QString subtitle_;
    bool danger_ = false;
};

} // namespace

bool isGuestOrSignedOut(const std::optional<AuthUser> &user)
{
    // The empty case is tested first, so isGuest gets an existing user. A false result therefore
    // also promises that the user can be dereferenced, which AccountPage::render relies on.
    return !user || isGuest(*user);
}

AccountPageFrame::AccountPageFrame(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("accountPageFrame"));
    auto *layout = new QVBoxLayout(this);
    // The bar is painted by the frame itself and is no child widget, so the top margin keeps the
    // scroll area from covering it.
    layout->setContentsMargins(0, kBarHeight, 0, 0);
    layout->setSpacing(0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("accountPageScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The frame's background shows through the scrolled column.
    scroll_->viewport()->setAutoFillBackground(false);
    body_ = new QWidget(scroll_);
    body_->setObjectName(QStringLiteral("accountPageBody"));
    body_->setAutoFillBackground(false);
    // The column is installed on the body before setWidget, as QScrollArea requires for the
    // content to become visible.
    column_ = new QVBoxLayout(body_);
    column_->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column_->setSpacing(12);
    scroll_->setWidget(body_);
    layout->addWidget(scroll_, 1);
}

void AccountPageFrame::setTitle(const QString &title)
{
    title_ = title;
    // The title is painted only in the bar, so just that strip is redrawn.
    update(0, 0, width(), kBarHeight);
}

void AccountPageFrame::setBarRoles(BarRoles barRoles)
{
    barRoles_ = std::move(barRoles);
    update();
}

// Returns a copy, because a barRoles_ function derives a new ThemeData from the one in effect;
// without such a function the theme's own roles are used.
ThemeData AccountPageFrame::barRoles() const
{
    const ThemeData &t = AppTheme::of(this).rolesFor(this);
    return barRoles_ ? barRoles_(t) : t;
}

// Looked up on each call and not stored, because the frame can be placed in a route after it was
// built.
bool AccountPageFrame::showsBackButton() const
{
    return Route::of(this) != nullptr;
}

QRect AccountPageFrame::backButtonRect() const
{
    // With a bar of 56 and a button of 40 this is x = 8, y = 8. Painting and hit testing share
    // this rectangle, so the arrow and its click area stay together.
    return QRect(8, (kBarHeight - kBackButtonSide) / 2, kBackButtonSide, kBackButtonSide);
}

void AccountPageFrame::paintEvent(QPaintEvent *)
{
    const ThemeData bar = barRoles();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), settingsPageBackground(this));
    const QRect barRect(0, 0, width(), kBarHeight);
    painter.fillRect(barRect, bar.appBarBackground);
    int titleLeft = kPadding;
    if (showsBackButton()) {
        const QRect back = backButtonRect();
        Icon::paint(
            painter, QRectF(back).adjusted(8, 8, -8, -8), glyphs::arrowBack, bar.appBarIcons);
        // QRect::right() is the last column inside the button, 8 + 40 - 1 = 47, so the title
        // starts at 59; without a button it starts at 16.
        titleLeft = back.right() + 12;
    }
    // The title style may carry no colour of its own; onSurface then keeps the title visible.
    QColor titleColor = bar.appBarTitle.color;
    if (!titleColor.isValid())
        titleColor = bar.scheme.onSurface;
    painter.setPen(titleColor);
    painter.setFont(bar.appBarTitle.font());
    const QRect titleRect(titleLeft, 0, width() - titleLeft - kPadding, kBarHeight);
    painter.drawText(titleRect,
        Qt::AlignVCenter | Qt::AlignLeft,
        painter.fontMetrics().elidedText(title_, Qt::ElideRight, titleRect.width()));
}

void AccountPageFrame::mousePressEvent(QMouseEvent *event)
{
    // Acts on the press, not the release. A press on the button ends here; the others go to the
    // base class.
    if (event->button() == Qt::LeftButton && showsBackButton()
        && backButtonRect().contains(event->pos())) {
        if (Route *route = Route::of(this))
            route->dismiss();
        return;
    }
    QWidget::mousePressEvent(event);
}

void AccountPageFrame::changeEvent(QEvent *event)
{
    if (isThemeChange(event))
        update();
    QWidget::changeEvent(event);
}

void AccountPageFrame::showEvent(QShowEvent *event)
{
    // Whether a back button shows depends on the route the frame ended up in.
    update();
    QWidget::showEvent(event);
}

AccountPage::AccountPage(UserRepository &users, AccountPageActions actions, QWidget *parent)
    : QWidget(parent)
    , users_(users)
    , actions_(std::move(actions))
{
    setObjectName(QStringLiteral("accountPage"));
    // A page of the phone layout: the application roles.
    useAppRoles(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    frame_ = new AccountPageFrame(this);
    layout->addWidget(frame_);
    // The rows span the full width, so the frame's side padding is removed and just the top and
    // bottom padding stays.
    frame_->column()->setContentsMargins(0, kPadding, 0, kPadding);
    frame_->column()->setSpacing(0);
    // The stretch takes the spare height below the rows. It has to be there before render, which
    // inserts the rows at index 0, above it.
    frame_->column()->addStretch(1);
    // Passing this as the receiver ends the connection with the page. The page keeps a reference
    // to the repository, which must outlive it.
    connect(&users_, &UserRepository::userChanged, this, &AccountPage::render);
    render();
}

// Builds the rows anew instead of updating them, since guests and registered users get different
// ones. The frame and its column stay.
void AccountPage::render()
{
    const SettingsTexts &l10n = SettingsTexts::of(this);
    frame_->setTitle(l10n.account());
    // Deleting the container also deletes its rows and takes it out of the frame's column, so the
    // rows never appear twice. On the first call the pointer is null and nothing happens.
    delete tiles_;
    tiles_ = new QWidget(frame_->body());
    tiles_->setObjectName(QStringLiteral("accountTiles"));
    auto *column = new QVBoxLayout(tiles_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);

    const std::optional<AuthUser> &user = users_.currentUser();
    const bool guest = isGuestOrSignedOut(user);
    // The empty callback makes this row informative only.
    auto *accountTile = new AccountTile(QStringLiteral("accountTile"), {}, tiles_);
    // The user is dereferenced only when guest is false, so it exists there. An account without an
    // e-mail address gets an empty title.
    accountTile->set(guest ? glyphs::personOutline : glyphs::person,
        guest ? l10n.guestAccount() : user->email.value_or(QString()),
        guest ? l10n.guestAccountSubtitle() : QString(),
        false);
    column->addWidget(new SettingsTile(accountTile, tiles_));
    if (guest) {
        auto *signUp = new AccountTile(
            QStringLiteral("signUpTile"),
            [this] {
                // The action is tested at the tap, so a layout may leave it unset; the row then
                // still shows its chevron but does nothing.
                if (actions_.openSignUp)
                    actions_.openSignUp();
            },
            tiles_);
        signUp->set(
            glyphs::cloudUpload, l10n.signUpToKeepData(), l10n.signUpToKeepDataSubtitle(), false);
        column->addWidget(new SettingsTile(signUp, tiles_));
    } else {
        auto *changePassword = new AccountTile(
            QStringLiteral("changePasswordTile"),
            [this] {
                if (actions_.openChangePassword)
                    actions_.openChangePassword();
            },
            tiles_);
        changePassword->set(glyphs::lock, l10n.changePassword(), QString(), false);
        column->addWidget(new SettingsTile(changePassword, tiles_));
    }
    column->addSpacing(24);
    auto *deleteTile = new AccountTile(
        QStringLiteral("deleteAccountTile"),
        [this] {
            if (actions_.openDeleteAccount)
                actions_.openDeleteAccount();
        },
        tiles_);
    deleteTile->set(
        glyphs::deleteForever, l10n.deleteAccount(), l10n.deleteAccountSubtitle(), true);
    column->addWidget(new SettingsTile(deleteTile, tiles_));
    frame_->column()->insertWidget(0, tiles_);
}

void AccountPage::changeEvent(QEvent *event)
{
    // The texts are copied into the rows when they are built, so a new language needs a new set of
    // rows.
    if (event->type() == QEvent::LanguageChange)
        render();
    QWidget::changeEvent(event);
}

} // namespace mosalo
