#pragma once

#include "blocs/state_holder.h"
#include "services/preference.h"

#include <QString>

#include <optional>

namespace mosalo {
class AnalyticsManager;
class MosaSharedPreferences;
class UserRepository;

// What the nudge remembers of the signed-in account's answers: how often it was dismissed and
// the kit count then, whether the five-kit milestone was shown, and when it last asked.
inline const auto kNudgeDismissCount
    = accountScoped(Preference<qint64> { QStringLiteral("account_nudge_dismiss_count"), 0 });
inline const auto kNudgeProjectCountAtDismiss = accountScoped(
    Preference<qint64> { QStringLiteral("account_nudge_project_count_at_dismiss"), 0 });
inline const auto kNudgeMilestone5Projects = accountScoped(
    Preference<bool> { QStringLiteral("account_nudge_milestone_5_projects"), false });
inline const auto kNudgeLastPromptTimestamp = accountScoped(
    Preference<std::optional<qint64>> { QStringLiteral("account_nudge_last_prompt_timestamp") });

enum class NudgeType { none, bottomSheet };
enum class NudgeTrigger { projectCount5, projectCountIncrement5, manyProjects };

// "projectCount5": the name analytics receives.
[[nodiscard]] QString nudgeTriggerName(NudgeTrigger trigger);

struct AccountLinkNudgeState {
    // No account is signed in, or the account is a guest.
    bool isAnonymous = true;
    int projectCount = 0;
    NudgeType currentNudge = NudgeType::none;
    // Why the current or the last sheet was shown.
    std::optional<NudgeTrigger> nudgeTrigger;
    // The projects tab must show the sheet now.
    bool shouldShowBottomSheet = false;
    bool operator==(const AccountLinkNudgeState &) const = default;
    [[nodiscard]] QString toString() const;
};

// Decides when a guest is asked, in a bottom sheet, to create an account so that the kits are
// kept: at five kits once, then after every five more once two weeks have passed since the
// last prompt, and after three refusals only when twenty kits or more are at stake and a month
// has passed. A registered account is never asked. Its counters are device-wide preferences.
class AccountLinkNudgeCubit final : public StateHolder<AccountLinkNudgeState> {
    Q_OBJECT
public:
    AccountLinkNudgeCubit(UserRepository &users,
        MosaSharedPreferences &preferences,
        AnalyticsManager &analytics,
        QObject *parent = nullptr);

    // The projects tab's count of kits after each build of its list.
    void onProjectCountChanged(int count);
    void onBottomSheetDismissed();
    void onBottomSheetNotNow();
    void onBottomSheetRemindLater();
    void onSignUpClicked();

private:
    void updateAnonymousStatus();
    void checkMilestones(int count);
    bool showIfManyProjectsAtStake(int count, double daysSincePrompt);
    void showBottomSheet(NudgeTrigger trigger);
    void recordRefusal();
    void emitNoNudge(bool keepTrigger);

    UserRepository &users_;
    MosaSharedPreferences &preferences_;
    AnalyticsManager &analytics_;
};

} // namespace mosalo
