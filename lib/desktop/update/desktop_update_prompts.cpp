/*
 * Turns the policy's urgency and the updater's state into what the user sees. A required update
 * opens the forced dialog, and any other urgency closes it. A recommended one starts a check and,
 * once an update is downloaded, leads to the restart question. An urgency change, a finished
 * download and a half-hourly timer all end in maybeAskToRestart(), which alone decides whether to
 * ask. The sidebar item works apart from this and follows the updater's state directly.
 */
#include "desktop/update/desktop_update_prompts.h"

#include "desktop/shell/shell_api.h"
#include "desktop/update/desktop_update_cubit.h"
#include "desktop/update/desktop_update_dialogs.h"
#include "desktop/update/desktop_update_policy.h"
#include "l10n/texts/desktop_update_texts.h"
#include "repos/background_write.h"
#include "utils/clock.h"
#include "utils/timer_source.h"
#include "widgets/navigator.h"
#include "widgets/route.h"

#include <QTimer>

#include <chrono>

namespace mosalo {

namespace {

using namespace std::chrono_literals;

// The timer brings the question back after a day without any other event. If it was shown at
// 10:00, the first tick at or after 10:00 the next day can ask again, so up to half an hour late.
constexpr auto kRecheckEvery = 30min;
constexpr qint64 kAskAgainAfterMs = std::chrono::milliseconds(24h).count();

// "system_update_alt" in the icons font: a tray with an arrow into it.
constexpr char16_t kSystemUpdateIcon = 0xE8D7;

void restartInBackground(DesktopUpdateCubit &updates, bool forced)
{
    finishInBackground(
        updates.restartToUpdate(forced), QStringLiteral("Restarting into the update failed: "));
}

} // namespace

DesktopUpdatePrompts::DesktopUpdatePrompts(
    DesktopUpdatePromptsServices services, Navigator &rootNavigator, QObject *parent)
    : QObject(parent)
    , services_(std::move(services))
    , navigator_(&rootNavigator)
{
    recheck_ = services_.timers.start(kRecheckEvery, true, [this] { maybeAskToRestart(); });
    connect(&services_.policy,
        &DesktopUpdatePolicyCubit::stateChanged,
        this,
        &DesktopUpdatePrompts::onUrgency);
    // The updater also reports checks and download progress; only a finished download can lead to
    // the question.
    connect(&services_.updates, &DesktopUpdateCubit::stateChanged, this, [this] {
        if (services_.updates.state().is<DesktopUpdateState::ReadyToRestart>())
            maybeAskToRestart();
    });
    // The urgency held at start (the cached answer) once the window is up.
    QTimer::singleShot(0, this, &DesktopUpdatePrompts::onUrgency);
}

DesktopUpdatePrompts::~DesktopUpdatePrompts()
{
    // The timer's callback holds a bare `this`, so it must not fire after this object is gone.
    if (recheck_)
        recheck_->cancel();
}

bool DesktopUpdatePrompts::forceDialogShown() const
{
    return forceRoute_ && !forceRoute_->isPopped();
}

bool DesktopUpdatePrompts::restartQuestionShown() const
{
    return asking_;
}

void DesktopUpdatePrompts::onUrgency()
{
    const DesktopUpdateUrgency urgency = services_.policy.state();
    if (urgency == DesktopUpdateUrgency::required) {
        openForceDialog();
        return;
    }
    closeForceDialog();
    if (urgency == DesktopUpdateUrgency::recommended) {
        finishInBackground(
            services_.updates.checkNow(), QStringLiteral("Checking for the update failed: "));
        // An update downloaded earlier brings no new state change, and checkNow() does nothing
        // when one is ready, so the question has to be tried here as well.
        maybeAskToRestart();
    }
}

void DesktopUpdatePrompts::openForceDialog()
{
    if (forceRoute_ || !navigator_)
        return;
    Route *route = showDesktopForceUpdateDialog(
        *navigator_, services_.updates, services_.openUrl, services_.website);
    forceRoute_ = route;
    // closeForceDialog() clears forceRoute_ before it pops the route, so a wanted close fails the
    // comparison and ends there. Only a close from elsewhere goes on to reopen the dialog.
    connect(route, &Route::popped, this, [this, route] {
        if (forceRoute_ != route)
            return;
        forceRoute_ = nullptr;
        // Only the urgency closes it: when something else took it off with the routes above
        // another (a popover under it closing on a resize), it comes back on the next turn.
        QTimer::singleShot(0, this, [this] {
            if (services_.policy.state() == DesktopUpdateUrgency::required)
                openForceDialog();
        });
    });
}

void DesktopUpdatePrompts::closeForceDialog()
{
    Route *route = forceRoute_;
    if (!route)
        return;
    // Has to happen before the pop; otherwise the popped handler would take this for a close from
    // elsewhere.
    forceRoute_ = nullptr;
    if (!route->isPopped() && navigator_)
        navigator_->popRoute(route);
}

void DesktopUpdatePrompts::maybeAskToRestart()
{
    if (asking_ || !navigator_)
        return;
    if (services_.policy.state() != DesktopUpdateUrgency::recommended)
        return;
    const std::optional<QString> version = services_.updates.state().readyVersion();
    if (!version)
        return;
    const QDateTime now = appClock().now();
    const auto asked = lastAsked_.constFind(*version);
    // Asked 23 hours ago gives 82,800,000 ms, below the limit of 86,400,000, so it stays quiet.
    // Times are kept per version, so a newer download is asked about without waiting.
    if (asked != lastAsked_.cend() && asked->msecsTo(now) < kAskAgainAfterMs)
        return;
    // Noted when the question is shown, not when it is answered, so closing it in any way starts
    // the same wait.
    lastAsked_.insert(*version, now);
    asking_ = true;
    // The callback holds the cubit and not this object, so the cubit must outlive the question.
    DesktopUpdateCubit &updates = services_.updates;
    Route *question = showDesktopRestartPrompt(
        *navigator_, [&updates] { restartInBackground(updates, false); });
    connect(question, &Route::popped, this, [this] { asking_ = false; });
}

QWidget *makeDesktopRestartItem(DesktopUpdateCubit &updates, QWidget *parent)
{
    auto *item = new DesktopSidebarItem(
        kSystemUpdateIcon, LocalizedText(&DesktopUpdateTexts::desktopUpdateRestart), parent);
    item->setObjectName(QStringLiteral("sidebarRestartToUpdate"));
    item->setEmphasised(true);
    // Used for each state change and once by hand below, because the signal does not report the
    // state held when the item is made. With the item as context, both connections end when it is
    // deleted.
    const auto follow = [item, &updates] {
        item->setVisible(updates.state().is<DesktopUpdateState::ReadyToRestart>());
    };
    QObject::connect(&updates, &DesktopUpdateCubit::stateChanged, item, follow);
    QObject::connect(item, &DesktopSidebarItem::clicked, item, [&updates] {
        restartInBackground(updates, false);
    });
    follow();
    return item;
}

} // namespace mosalo
