/*
 * Decides, at each reported kit count, whether a guest is shown the sheet asking for an account,
 * and records the answer. A count report refreshes the guest flag, publishes the count and then
 * weighs the stored refusals, milestone flag and last prompt time. Showing a sheet stamps the
 * time, which starts the cool-downs. Dismissing and "not now" count as refusals, while "remind
 * later" and signing up only hide the sheet.
 */
#include "pages/push/account_link_nudge_cubit.h"

#include "platform/auth/auth_client.h"
#include "repos/user_repository.h"
#include "services/analytics_manager.h"
#include "services/mosa_shared_preferences.h"
#include "utils/clock.h"

#include <limits>

namespace mosalo {

namespace {
constexpr int kFirstMilestone = 5;
constexpr int kProjectsPerIncrement = 5;
constexpr int kManyProjects = 20;
constexpr int kRefusalsBeforeQuiet = 3;
// Both cool-downs are compared with a fractional number of days, and reaching the limit exactly is
// enough: 1,209,600,000 ms / 86,400,000 = 14.0 passes.
constexpr double kCoolDownDays = 14;
constexpr double kManyProjectsCoolDownDays = 30;
constexpr double kMsPerDay = 86'400'000.0;

QString nudgeTypeName(NudgeType type)
{
    return type == NudgeType::bottomSheet ? QStringLiteral("bottomSheet") : QStringLiteral("none");
}
} // namespace

QString nudgeTriggerName(NudgeTrigger trigger)
{
    switch (trigger) {
    case NudgeTrigger::projectCount5:
        return QStringLiteral("projectCount5");
    case NudgeTrigger::projectCountIncrement5:
        return QStringLiteral("projectCountIncrement5");
    case NudgeTrigger::manyProjects:
        // Leaves the switch for the shared return below, so every path returns a name.
        break;
    }
    return QStringLiteral("manyProjects");
}

QString AccountLinkNudgeState::toString() const
{
    const auto boolText
        = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("AccountLinkNudgeState(isAnonymous: ") + boolText(isAnonymous)
        + QStringLiteral(", projectCount: ") + QString::number(projectCount)
        + QStringLiteral(", currentNudge: NudgeType.") + nudgeTypeName(currentNudge)
        + QStringLiteral(", nudgeTrigger: ")
        + (nudgeTrigger ? QStringLiteral("NudgeTrigger.") + nudgeTriggerName(*nudgeTrigger)
                        : QStringLiteral("null"))
        + QStringLiteral(", shouldShowBottomSheet: ") + boolText(shouldShowBottomSheet)
        + QLatin1Char(')');
}

AccountLinkNudgeCubit::AccountLinkNudgeCubit(UserRepository &users,
    MosaSharedPreferences &preferences,
    AnalyticsManager &analytics,
    QObject *parent)
    : StateHolder<AccountLinkNudgeState>(AccountLinkNudgeState {}, parent)
    , users_(users)
    , preferences_(preferences)
    , analytics_(analytics)
{
    // Without this the default state would treat a registered account as a guest until the first
    // count arrives.
    updateAnonymousStatus();
}

void AccountLinkNudgeCubit::updateAnonymousStatus()
{
    const auto &user = users_.currentUser();
    AccountLinkNudgeState next = state();
    next.isAnonymous = !user || isGuest(*user);
    emitState(next);
}

// The guest flag is refreshed before the state is copied, so the copy below carries the current
// account's status. A registered account gets any open sheet withdrawn and no milestone check.
void AccountLinkNudgeCubit::onProjectCountChanged(int count)
{
    updateAnonymousStatus();
    AccountLinkNudgeState next = state();
    next.projectCount = count;
    if (!next.isAnonymous) {
        next.currentNudge = NudgeType::none;
        next.shouldShowBottomSheet = false;
        emitState(next);
        return;
    }
    // The count must be published before the check, because showBottomSheet() builds on state()
    // and reports its projectCount to analytics.
    emitState(next);
    checkMilestones(count);
}

void AccountLinkNudgeCubit::checkMilestones(int count)
{
    const auto lastPrompt = preferences_.get(kNudgeLastPromptTimestamp);
    // With no prompt stored the wait counts as infinite, so both cool-downs are over.
    const double daysSincePrompt = lastPrompt ? double(appClock().nowMs() - *lastPrompt) / kMsPerDay
                                              : std::numeric_limits<double>::infinity();

    if (preferences_.get(kNudgeDismissCount) >= kRefusalsBeforeQuiet) {
        // After three refusals the last at 10 kits, 14 kits give 14 - 10 = 4 and the guest is left
        // alone; at 15 the refusal count is cleared and the ordinary rules below apply. Within the
        // quiet span only the twenty-kit prompt can still appear, for instance at 20 kits after a
        // refusal at 18.
        if (count - preferences_.get(kNudgeProjectCountAtDismiss) < kProjectsPerIncrement) {
            if (!showIfManyProjectsAtStake(count, daysSincePrompt))
                emitNoNudge(true);
            return;
        }
        // Five more kits since the last refusal: the guest is asked again as at first.
        preferences_.set(kNudgeDismissCount, 0);
    }

    const bool cooledDown = daysSincePrompt >= kCoolDownDays;
    // An account that jumps straight to 7 kits also gets this first prompt. If the cool-down
    // blocks it, the flag stays unset and a later count can still trigger it.
    if (count >= kFirstMilestone && !preferences_.get(kNudgeMilestone5Projects) && cooledDown) {
        showBottomSheet(NudgeTrigger::projectCount5);
        preferences_.set(kNudgeMilestone5Projects, true);
        return;
    }
    // The base is the kit count at the last refusal: refused at 5, the next prompt needs 10. With
    // no refusal stored the base is 0, so from five kits on only the cool-down holds it back.
    if (count >= kFirstMilestone
        && count - preferences_.get(kNudgeProjectCountAtDismiss) >= kProjectsPerIncrement
        && cooledDown) {
        showBottomSheet(NudgeTrigger::projectCountIncrement5);
        return;
    }
    showIfManyProjectsAtStake(count, daysSincePrompt);
}

// Returns true only when it has shown the sheet, which tells the quiet branch whether it still has
// to clear the nudge.
bool AccountLinkNudgeCubit::showIfManyProjectsAtStake(int count, double daysSincePrompt)
{
    if (count < kManyProjects || daysSincePrompt < kManyProjectsCoolDownDays)
        return false;
    showBottomSheet(NudgeTrigger::manyProjects);
    return true;
}

void AccountLinkNudgeCubit::showBottomSheet(NudgeTrigger trigger)
{
    AccountLinkNudgeState next = state();
    next.currentNudge = NudgeType::bottomSheet;
    next.nudgeTrigger = trigger;
    next.shouldShowBottomSheet = true;
    emitState(next);
    // Stamped for every trigger, so a count reported right afterwards finds the cool-down running
    // and does not prompt again.
    preferences_.set(kNudgeLastPromptTimestamp, appClock().nowMs());
    analytics_.accountNudgeBottomSheetShown(state().projectCount, nudgeTriggerName(trigger));
}

// Hides the sheet; `keepTrigger` decides whether the state still tells why the last one was shown.
void AccountLinkNudgeCubit::emitNoNudge(bool keepTrigger)
{
    AccountLinkNudgeState next = state();
    next.currentNudge = NudgeType::none;
    if (!keepTrigger)
        next.nudgeTrigger.reset();
    next.shouldShowBottomSheet = false;
    emitState(next);
}

// Stores the current kit count as the new base for the five-more rule, along with one more
// refusal.
void AccountLinkNudgeCubit::recordRefusal()
{
    preferences_.set(kNudgeDismissCount, preferences_.get(kNudgeDismissCount) + 1);
    preferences_.set(kNudgeProjectCountAtDismiss, state().projectCount);
    emitNoNudge(false);
}

void AccountLinkNudgeCubit::onBottomSheetDismissed()
{
    recordRefusal();
    analytics_.accountNudgeBottomSheetDismissed(state().projectCount);
}

void AccountLinkNudgeCubit::onBottomSheetNotNow()
{
    recordRefusal();
    analytics_.accountNudgeBottomSheetNotNow(state().projectCount);
}

// No refusal is counted, so the guest moves no closer to the quiet span; the time stamped when the
// sheet appeared still delays the next prompt.
void AccountLinkNudgeCubit::onBottomSheetRemindLater()
{
    emitNoNudge(false);
    analytics_.accountNudgeBottomSheetRemindLater(state().projectCount);
}

void AccountLinkNudgeCubit::onSignUpClicked()
{
    emitNoNudge(true);
    analytics_.accountNudgeSignUpClicked(state().projectCount);
}

} // namespace mosalo
