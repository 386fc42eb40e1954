/*
 * Shows what an account deletion would remove, asks for confirmation and carries it out. The
 * counts and whether the user is a guest are read once, at construction; a guest gets a sign-up
 * hint where others get a password field. Each change of the input goes through followInput(),
 * which drops the last error and enables the button only while isDeletionAllowed() holds.
 * deleteAccount() then shows a blocking dialog, signs a non-guest in again with the password and
 * only after that asks the session to delete the account. The page can disappear during either
 * wait, so the coroutine works on local copies and reaches the page through a guarded pointer.
 */
#include "desktop/settings/delete_account_page.h"

#include "desktop/settings/change_password_page.h"
#include "desktop/widgets/desktop_gate.h"
#include "l10n/texts/desktop_settings_texts.h"
#include "pages/initial/initial_api.h"
#include "pages/settings/account_page.h"
#include "platform/auth/auth_exception.h"
#include "repos/drills_stock_repository.h"
#include "repos/projects_repository.h"
#include "repos/user_repository.h"
#include "styles/app_theme.h"
#include "styles/theme_data.h"
#include "styles/theme_style_sheet.h"
#include "utils/logger.h"
#include "widgets/icon.h"
#include "widgets/localized_label.h"
#include "widgets/message_dialog.h"
#include "widgets/navigator.h"
#include "widgets/rounded_frame.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace mosalo {

namespace {

constexpr int kLossIconSize = 20;

namespace glyphs {
constexpr char16_t warning = 0xE002;
constexpr char16_t gridView = 0xE9B0;
constexpr char16_t favoriteBorder = 0xE87E;
constexpr char16_t inventory = 0xE1A1;
constexpr char16_t photoLibrary = 0xE413;
} // namespace glyphs

// These codes are shown as an incorrect password; for others the service's own message or code is
// shown.
bool isWrongPasswordCode(const QString &code)
{
    return code == QLatin1String("wrong-password") || code == QLatin1String("invalid-credential")
        || code == QLatin1String("invalid-login-credentials");
}

// Adds up the progress images of each kit: kits with 3, 0 and 2 images give 5, and an empty list
// gives 0.
qsizetype progressPhotosOf(const QList<Project> &kits)
{
    qsizetype photos = 0;
    for (const Project &kit : kits)
        photos += kit->progressImages.size();
    return photos;
}

// The dialog that covers the window while the account is deleted: a spinner and "Deleting
// your account. Please wait...". Neither a click outside nor Escape closes it.
Route *showDeletingDialog(Navigator &navigator)
{
    // Made without a parent, as it is handed to the frame, which in turn goes into the route.
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("deletingAccountDialog"));
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(20);
    row->addWidget(new DesktopButtonSpinner(32, 3, body), 0, Qt::AlignVCenter);
    auto *text = new LocalizedLabel(LocalizedText(&DesktopSettingsTexts::deletingAccount), body);
    text->setObjectName(QStringLiteral("deletingAccountText"));
    row->addWidget(text, 1, Qt::AlignVCenter);
    auto *frame = new RoundedFrame(body, [](const ThemeData &t) {
        return RoundedFrame::Look { t.scheme.surface, t.scheme.outlineVariant, 12, false };
    });
    Route::Options options;
    options.name = QStringLiteral("Deleting Account Dialog");
    // The theme is looked up from the navigator's host, since the dialog's own widgets are not in
    // the window yet.
    options.barrierColor = AppTheme::of(navigator.host()).desktop().barrier;
    options.barrierDismissible = false;
    options.escapeDismisses = false;
    auto *route = new CenteredRoute(frame, options, QSize(420, 200));
    [[maybe_unused]] auto shown = navigator.push(RouteHandle<>(route));
    // The navigator has been given the route by now; this pointer serves only to dismiss it. The
    // route can go away first, so callers should hold it in a QPointer.
    return route;
}

GateText *bodyText(QWidget *parent)
{
    return new GateText(
        [](const ThemeData &t) { return t.text.bodyMedium.withColor(t.scheme.onSurface); }, parent);
}

} // namespace

// Reads what the repositories currently hold and requests nothing. Photos are summed over both the
// projects and the wishlist: 25 in the first and 2 in the second give 27.
DeleteAccountCounts countAccountData(
    const ProjectsRepository &projects, const DrillsStockRepository &stock)
{
    DeleteAccountCounts counts;
    counts.projects = projects.currentProjects().size();
    counts.wishlist = projects.currentWishlist().size();
    counts.stock = stock.stockRecords().size();
    counts.photos = progressPhotosOf(projects.currentProjects())
        + progressPhotosOf(projects.currentWishlist());
    return counts;
}

// Case does not matter, and spaces around the typed text are dropped: " delete " matches "Delete".
// The confirm word itself is not trimmed, so a translation with a space at either end could never
// be matched.
bool deleteConfirmationMatches(const QString &typed, const QString &confirmWord)
{
    return typed.trimmed().toUpper() == confirmWord.toUpper();
}

// Only one of the guest box and the password field is made, depending on guest_, so the other
// methods test those pointers before using them. The texts and icon colours are left open here and
// filled in by retranslate() and restyle() at the end.
DeleteAccountPage::DeleteAccountPage(AccountPagesServices services, QWidget *parent)
    : QWidget(parent)
    , services_(services)
    , counts_(countAccountData(services.projects, services.stock))
    , guest_(isGuestOrSignedOut(services.users.currentUser()))
{
    setObjectName(QStringLiteral("deleteAccountPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    frame_ = new AccountPageFrame(this);
    layout->addWidget(frame_);
    QWidget *body = frame_->body();
    QVBoxLayout *column = frame_->column();

    auto *headingRow = new QHBoxLayout;
    headingRow->setSpacing(12);
    // The object name matters beyond lookups: restyle() uses it to give this icon the error colour
    // and the rest a muted one.
    auto *warning = new Icon(glyphs::warning, Qt::transparent, 28, body);
    warning->setObjectName(QStringLiteral("deleteAccountWarningIcon"));
    headingRow->addWidget(warning, 0, Qt::AlignVCenter);
    summaryTitle_ = new GateText(
        [](const ThemeData &t) {
            return t.text.titleMedium.withWeight(QFont::Bold).withColor(t.scheme.onSurface);
        },
        body);
    summaryTitle_->setObjectName(QStringLiteral("deleteAccountSummaryTitle"));
    headingRow->addWidget(summaryTitle_, 1);
    column->addLayout(headingRow);

    // Builds one line of the summary and returns its label, which retranslate() fills with the
    // count. The label gets `name` and the icon `name` + "Icon".
    const auto lossLine = [&](char16_t glyph, const QString &name) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(4, 0, 0, 0);
        row->setSpacing(12);
        auto *icon = new Icon(glyph, Qt::transparent, kLossIconSize, body);
        icon->setObjectName(name + QStringLiteral("Icon"));
        row->addWidget(icon, 0, Qt::AlignVCenter);
        GateText *text = bodyText(body);
        text->setObjectName(name);
        row->addWidget(text, 1);
        column->addLayout(row);
        return text;
    };
    projectsLine_ = lossLine(glyphs::gridView, QStringLiteral("deleteAccountProjectsCount"));
    wishlistLine_ = lossLine(glyphs::favoriteBorder, QStringLiteral("deleteAccountWishlistCount"));
    stockLine_ = lossLine(glyphs::inventory, QStringLiteral("deleteAccountStockCount"));
    photosLine_ = lossLine(glyphs::photoLibrary, QStringLiteral("deleteAccountPhotosCount"));

    irreversible_ = new GateText(
        [](const ThemeData &t) { return t.text.bodyMedium.withColor(t.scheme.onSurfaceVariant); },
        body);
    irreversible_->setObjectName(QStringLiteral("deleteAccountIrreversible"));
    column->addSpacing(4);
    column->addWidget(irreversible_);

    if (guest_) {
        guestBox_ = new QWidget(body);
        guestBox_->setObjectName(QStringLiteral("deleteAccountGuestBox"));
        // Lets the background set by the style sheet in restyle() be painted on this plain widget.
        guestBox_->setAttribute(Qt::WA_StyledBackground);
        auto *boxRow = new QHBoxLayout(guestBox_);
        boxRow->setContentsMargins(12, 10, 8, 10);
        boxRow->setSpacing(8);
        guestHint_ = bodyText(guestBox_);
        guestHint_->setObjectName(QStringLiteral("deleteAccountGuestHint"));
        boxRow->addWidget(guestHint_, 1);
        signUp_ = new QPushButton(guestBox_);
        signUp_->setObjectName(QStringLiteral("deleteAccountSignUp"));
        signUp_->setFlat(true);
        boxRow->addWidget(signUp_, 0, Qt::AlignVCenter);
        // openSignUp_ may be unset, in which case a click does nothing.
        connect(signUp_, &QPushButton::clicked, this, [this] {
            if (openSignUp_)
                openSignUp_();
        });
        column->addWidget(guestBox_);
    } else {
        password_ = new AccountFormField(
            AccountFormField::Kind::password, QStringLiteral("deleteAccountPassword"), body);
        column->addSpacing(4);
        column->addWidget(password_);
    }
    confirmation_ = new AccountFormField(
        AccountFormField::Kind::capitals, QStringLiteral("deleteAccountConfirmation"), body);
    column->addWidget(confirmation_);
    delete_ = new QPushButton(body);
    delete_->setObjectName(QStringLiteral("deleteAccountButton"));
    delete_->setCursor(Qt::PointingHandCursor);
    column->addSpacing(4);
    column->addWidget(delete_);
    column->addStretch(1);

    // textChanged also fires for changes made from code, unlike textEdited, so the button cannot
    // fall out of step with the fields. The connections come after the button is made because
    // followInput() uses it.
    if (password_)
        connect(password_->edit(), &QLineEdit::textChanged, this, &DeleteAccountPage::followInput);
    connect(confirmation_->edit(), &QLineEdit::textChanged, this, &DeleteAccountPage::followInput);
    connect(delete_, &QPushButton::clicked, this, [this] {
        [[maybe_unused]] auto running = deleteAccount();
    });
    // These three touch nearly every widget of the page and so have to run after all of them are
    // built.
    retranslate();
    restyle();
    followInput();
}

DeleteAccountPage::~DeleteAccountPage() = default;

// A guest needs only the confirm word; others need a password too, which is merely tested for
// being non-empty, as its correctness is settled in deleteAccount(). With the word "DELETE" typed
// and no password, a guest may go on and others may not.
bool DeleteAccountPage::isDeletionAllowed() const
{
    const QString word = DesktopSettingsTexts::of(this).deleteAccountConfirmWord();
    return deleteConfirmationMatches(confirmation_->text(), word)
        && (guest_ || (password_ && !password_->text().isEmpty()));
}

// Any edit makes the last failure outdated, so it is cleared here. Code that sets error_ must
// therefore do so after changing the fields, not before.
void DeleteAccountPage::followInput()
{
    error_.reset();
    showError();
    delete_->setEnabled(isDeletionAllowed() && !deleting_);
}

// The error is kept as a LocalizedText and worded on each call, which lets retranslate() show it
// in a new language. Guests have no password field, and nothing is shown for them here.
void DeleteAccountPage::showError()
{
    if (password_)
        password_->setError(error_ ? (*error_)(DesktopSettingsTexts::of(this)) : QString());
}

// Uses the counts taken at construction, so a language change rewords the lines without counting
// again.
void DeleteAccountPage::retranslate()
{
    const DesktopSettingsTexts &l10n = DesktopSettingsTexts::of(this);
    frame_->setTitle(l10n.deleteAccount());
    summaryTitle_->setText(l10n.deleteAccountSummaryTitle());
    projectsLine_->setText(l10n.deleteAccountProjectsCount(counts_.projects));
    wishlistLine_->setText(l10n.deleteAccountWishlistCount(counts_.wishlist));
    stockLine_->setText(l10n.deleteAccountStockCount(counts_.stock));
    photosLine_->setText(l10n.deleteAccountPhotosCount(counts_.photos));
    irreversible_->setText(l10n.deleteAccountIrreversible());
    // The hint and the sign-up button are made together, so one test covers both.
    if (guestHint_) {
        guestHint_->setText(l10n.deleteAccountGuestHint());
        signUp_->setText(l10n.signUp());
    }
    if (password_) {
        password_->setCaption(l10n.password());
        password_->setHint(l10n.deleteAccountEnterPassword());
    }
    confirmation_->setCaption(l10n.deleteAccountTypeWord(l10n.deleteAccountConfirmWord()));
    delete_->setText(l10n.deleteAccountButton());
    showError();
    // The confirm word is the language's own: what matched before may not match now.
    delete_->setEnabled(isDeletionAllowed() && !deleting_);
}

void DeleteAccountPage::restyle()
{
    const ThemeData &t = AppTheme::of(this).rolesFor(this);
    if (auto *warning = findChild<Icon *>(QStringLiteral("deleteAccountWarningIcon")))
        warning->setColor(t.scheme.error);
    // The search covers the whole tree under the page, so an icon added anywhere in it takes this
    // colour unless it is excluded by name like the warning icon.
    for (Icon *icon : findChildren<Icon *>()) {
        if (icon->objectName() != QLatin1String("deleteAccountWarningIcon"))
            icon->setColor(t.scheme.onSurfaceVariant);
    }
    // The selector names the box itself, which keeps the tint and the rounded corners from
    // spreading to the hint and the button inside it.
    if (guestBox_)
        guestBox_->setStyleSheet(QStringLiteral("#deleteAccountGuestBox { background: %1; "
                                                "border-radius: 8px; }")
                                     .arg(cssColor(withOpacity(t.scheme.primary, 0.10))));
    // The destructive action keeps the error colour in both states.
    delete_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; padding: 10px 18px; }"
                       "QPushButton:hover { background: %3; }"
                       "QPushButton:disabled { background: %4; color: %5; }")
            .arg(cssColor(t.scheme.error),
                cssColor(t.scheme.onError),
                cssColor(t.scheme.error.lighter(110)),
                cssColor(withOpacity(t.scheme.onSurface, 0.12)),
                cssColor(withOpacity(t.scheme.onSurface, 0.38))));
}

// Runs in two awaited steps, and a failure in the first ends the attempt before any deletion is
// requested. deleting_ stays set from the start until finish(), which keeps the button disabled
// and turns away a second call.
QCoro::Task<> DeleteAccountPage::deleteAccount()
{
    if (deleting_ || !isDeletionAllowed())
        co_return;
    // Without a root navigator there is nowhere to show the blocking dialog, so nothing is
    // started.
    Navigator *top = Navigator::rootOf(this);
    if (!top)
        co_return;
    // All that is needed after a wait is copied into locals first, because the page's members are
    // gone if the page is. From the first co_await on, the page is used only through `self`.
    QPointer<DeleteAccountPage> self(this);
    UserRepository &users = services_.users;
    InitialCubit &session = services_.session;
    const bool guest = guest_;
    const QString password = password_ ? password_->text() : QString();
    deleting_ = true;
    delete_->setEnabled(false);
    QPointer<Route> progress = showDeletingDialog(*top);
    // Both helpers capture locals by reference; these live in the coroutine's frame and so stay
    // valid across the waits.
    const auto closeProgress = [&progress] {
        if (progress)
            progress->dismiss();
    };
    // Makes the page usable again after a failed attempt. deleting_ is reset together with the
    // button, and the input is judged afresh instead of being assumed still valid.
    const auto finish = [&self] {
        if (!self)
            return;
        self->deleting_ = false;
        self->delete_->setEnabled(self->isDeletionAllowed());
    };

    if (!guest) {
        std::optional<LocalizedText> failure;
        try {
            co_await users.reauthenticateWithPassword(password);
        } catch (const AuthException &error) {
            if (isWrongPasswordCode(error.code()))
                failure = LocalizedText(&DesktopSettingsTexts::incorrectPassword);
            else
                failure = LocalizedText(error.message().isEmpty() ? error.code() : error.message());
        } catch (const std::exception &error) {
            failure = LocalizedText(QString::fromUtf8(error.what()));
        }
        // The typed text is left in place, so the user can correct the password and try again. The
        // error is set directly, not through followInput(), which would clear it.
        if (failure) {
            closeProgress();
            finish();
            if (self) {
                self->error_ = failure;
                self->showError();
            }
            co_return;
        }
    }

    // Becomes true only if the await returns without throwing, so any standard exception leads to
    // the error message below.
    bool deleted = false;
    try {
        co_await session.deleteAccount();
        deleted = true;
    } catch (const std::exception &error) {
        logger().e(QStringLiteral("Account deletion failed: ") + QString::fromUtf8(error.what()));
    }
    // The blocking dialog has to go on either outcome, as the user has no way to close it, and it
    // goes before the error message opens.
    closeProgress();
    if (deleted)
        co_return; // the account's screens, this page among them, go with the account
    finish();
    if (self)
        showMessageDialog(self,
            LocalizedText(&DesktopSettingsTexts::deleteAccountError),
            LocalizedText(&DesktopSettingsTexts::deleteAccountErrorMessage));
}

// Icon colours and style sheets are set by hand in restyle(), so they do not follow a theme change
// unless it is called here.
void DeleteAccountPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (isThemeChange(event))
        restyle();
    QWidget::changeEvent(event);
}

} // namespace mosalo
