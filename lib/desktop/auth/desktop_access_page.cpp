/*
 * Shows one access answer and turns its three buttons into calls on the session gate. The answer
 * is fixed at construction: it decides whether asking is offered and which subtitle retranslate()
 * picks, again at each language change. Checking again and signing out hand the gate's task
 * straight to finishInBackground(), whereas asking goes through request(), which holds the page
 * busy and shows a refusal in the notice.
 */
#include "desktop/auth/desktop_access_page.h"

#include "desktop/auth/session_gate.h"
#include "desktop/widgets/desktop_gate.h"
#include "l10n/texts/desktop_auth_texts.h"
#include "repos/background_write.h"
#include "utils/logger.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace mosalo {

DesktopAccessPage::DesktopAccessPage(
    SessionGate &gate, QString email, std::optional<DesktopAccess> access, QWidget *parent)
    : QWidget(parent)
    , gate_(gate)
    , email_(std::move(email))
    , access_(access)
{
    setObjectName(QStringLiteral("desktopAccessPage"));
    auto *content = new QWidget;
    heading_ = new DesktopGateHeading(content);
    failureNotice_ = new DesktopGateNotice(true, content);
    failureNotice_->setObjectName(QStringLiteral("accessFailureNotice"));
    requestButton_ = new DesktopGateButton(DesktopGateButton::Kind::filled, content);
    requestButton_->setObjectName(QStringLiteral("requestAccessButton"));
    checkAgainButton_ = new DesktopGateButton(DesktopGateButton::Kind::outlined, content);
    checkAgainButton_->setObjectName(QStringLiteral("checkAgainButton"));
    logoutButton_ = new DesktopGateButton(DesktopGateButton::Kind::link, content);
    logoutButton_->setObjectName(QStringLiteral("logoutButton"));

    // An empty optional never equals DesktopAccess::none, so after a failed check only checking
    // again and signing out are offered, as they are when access was already requested.
    const bool canRequest = access_ == DesktopAccess::none;
    requestButton_->setVisible(canRequest);

    auto *logoutRow = new QHBoxLayout;
    logoutRow->addStretch(1);
    logoutRow->addWidget(logoutButton_);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(heading_);
    layout->addSpacing(10);
    layout->addWidget(failureNotice_);
    layout->addWidget(requestButton_);
    layout->addWidget(checkAgainButton_);
    layout->addLayout(logoutRow);
    auto *pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(new DesktopGateScaffold(content));

    connect(requestButton_, &QPushButton::clicked, this, [this] {
        // What request() rethrows ends up in the task handed over here.
        finishInBackground(request(), QStringLiteral("Asking for desktop access failed: "));
    });
    connect(checkAgainButton_, &QPushButton::clicked, this, [this] {
        finishInBackground(
            gate_.checkDesktopAccessAgain(), QStringLiteral("Checking desktop access failed: "));
    });
    connect(logoutButton_, &QPushButton::clicked, this, [this] {
        finishInBackground(gate_.logout(), QStringLiteral("Signing out failed: "));
    });

    // The labels are empty until this call, as no text is set while the widgets are built.
    retranslate();
    (canRequest ? requestButton_ : checkAgainButton_)->setFocus();
}

DesktopAccessPage::~DesktopAccessPage() = default;

void DesktopAccessPage::retranslate()
{
    const auto &l10n = DesktopAuthTexts::of(this);
    QString subtitle;
    // The empty answer has to be ruled out before the next branch dereferences it.
    if (!access_)
        subtitle = l10n.desktopAccessCheckFailed();
    else if (*access_ == DesktopAccess::requested)
        subtitle = l10n.desktopAccessRequested(email_);
    else
        subtitle = l10n.desktopAccessMessage(email_) + QLatin1Char(' ')
            + l10n.desktopAccessRequestHint();
    heading_->setTexts(l10n.desktopAccessTitle(), subtitle);
    requestButton_->setLabel(l10n.desktopAccessRequest());
    checkAgainButton_->setLabel(l10n.desktopAccessCheckAgain());
    logoutButton_->setLabel(l10n.logout());
}

void DesktopAccessPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

// Blocks all three actions together, so neither a new check nor a sign-out can be started from
// here while a request is running.
void DesktopAccessPage::setBusy(bool busy)
{
    busy_ = busy;
    requestButton_->setBusy(busy);
    checkAgainButton_->setEnabled(!busy);
    logoutButton_->setEnabled(!busy);
}

QCoro::Task<> DesktopAccessPage::request()
{
    // Tested before the notice is cleared, so a second call during a request changes nothing on
    // the page.
    if (busy_)
        co_return;
    failureNotice_->clear();
    setBusy(true);
    // The page can be destroyed during the wait, for instance when a new access answer replaces
    // it. What is needed afterwards lives in the coroutine's own locals, and members are touched
    // only if this pointer still holds.
    QPointer<DesktopAccessPage> self(this);
    bool refused = false;
    std::exception_ptr other;
    try {
        co_await gate_.requestDesktopAccess();
    } catch (const DesktopAccessException &error) {
        logger().e(QStringLiteral("The desktop access request failed: %1").arg(error.message()));
        refused = true;
    } catch (...) {
        // Kept instead of thrown on at once, so the buttons are released first.
        other = std::current_exception();
    }
    if (self) {
        if (refused)
            failureNotice_->setNotice(&DesktopAuthTexts::desktopAccessRequestFailed);
        setBusy(false);
    }
    // Outside the check of the page: the failure reaches the waiting caller even when the page has
    // gone.
    if (other)
        std::rethrow_exception(other);
}

} // namespace mosalo
