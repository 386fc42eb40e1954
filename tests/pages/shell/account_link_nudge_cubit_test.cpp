/*
 * Plays short scripts of steps against the account-link nudge and checks which sheet it asks for,
 * what it stores and which analytics events it records. Each test builds its nudge with
 * makeNudge() on top of the clock, preferences and analytics that init() set up, then feeds it
 * through run(). Time passes only when a step moves the manual clock, so waits of weeks are exact
 * and instant. The refusal count and the kit count at the last refusal live in the temporary
 * preferences, which start anew for every test.
 */
#include "pages/push/account_link_nudge_cubit.h"

#include "platform/auth/auth_client.h"
#include "repos/user_repository.h"
#include "services/mosa_shared_preferences.h"
#include "shell_test_support.h"
#include "support/temp_preferences.h"
#include "support/test_registry.h"
#include "utils/clock.h"
#include "utils/locator.h"

#include <QSignalSpy>
#include <QTest>

using namespace mosalo;

namespace {
// 24 * 60 * 60 * 1000 milliseconds. The type is 64 bits wide because 30 days are 2,592,000,000 ms,
// more than a 32-bit int can hold.
constexpr qint64 kDayMs = 86'400'000;

// Signs in the account a test names: a guest (no e-mail) or a registered one.
class AccountAuth final : public AuthClient {
public:
    explicit AccountAuth(std::optional<AuthUser> user)
        : user_(std::move(user))
    {
    }
    // The user is fixed at construction, so a test cannot change from guest to registered along
    // the way. It has to build a new nudge for that.
    [[nodiscard]] std::optional<AuthUser> currentUser() const override { return user_; }
    QCoro::Task<std::optional<IdTokenResult>> idTokenResult(bool) override
    {
        co_return std::nullopt;
    }

private:
    std::optional<AuthUser> user_;
};
} // namespace

class AccountLinkNudgeCubitTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Clears services that an earlier test may have registered, before this test installs its
        // own clock.
        locator().reset();
        clock_ = std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC));
        setAppClock(clock_);
        preferences_ = std::make_unique<test::TempPreferences>();
        analytics_ = std::make_unique<test::RecordedAnalytics>();
    }
    // The nudge was built from references to the user repository, preferences and analytics, and
    // the repository from one to the auth client. Users go before what they use, so none is left
    // holding a dead reference.
    void cleanup()
    {
        nudge_.reset();
        users_.reset();
        auth_.reset();
        analytics_.reset();
        preferences_.reset();
        locator().reset();
        setAppClock(nullptr);
    }

    // Each step: "count N" (the projects tab reports N kits), "days N" (time passes),
    // "dismiss", "notNow", "remindLater" or "signUp" (the sheet's answers).
    void followsTheNudgeRules_data()
    {
        QTest::addColumn<bool>("guest");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>(
            "trigger"); // the sheet asked for after the last step; empty: none
        // Three refusals, each after a sheet that was due: at 5 kits, at 10 (5 more, 15 days
        // later) and at 16 (6 more, 15 days later). The rows built on it therefore start from 3
        // refusals with 16 kits at the last one.
        const QStringList threeRefusals {
            "count 5", "dismiss", "days 15", "count 10", "notNow", "days 15", "count 16", "dismiss"
        };
        QTest::newRow("four kits") << true << QStringList { "count 4" } << "";
        QTest::newRow("five kits first time")
            << true << QStringList { "count 5" } << "projectCount5";
        QTest::newRow("five-kit sheet only once")
            << true << QStringList { "count 5", "dismiss", "days 30", "count 6" } << "";
        // The wait includes its limit: 14 days are enough, 13 in the next row are not. The kits
        // count from the refusal, 10 - 5 = 5.
        QTest::newRow("five more kits after two weeks")
            << true << QStringList { "count 5", "dismiss", "days 14", "count 10" }
            << "projectCountIncrement5";
        QTest::newRow("five more kits after thirteen days")
            << true << QStringList { "count 5", "dismiss", "days 13", "count 10" } << "";
        QTest::newRow("remind later keeps the waiting time")
            << true << QStringList { "count 5", "remindLater", "days 13", "count 10" } << "";
        // "Remind later" is no refusal, so the kit count at the last refusal is still 0. After the
        // two weeks 6 - 0 is at least 5, and the sheet comes back although only one kit was added.
        QTest::newRow("remind later leaves the counters")
            << true << QStringList { "count 5", "remindLater", "days 14", "count 6" }
            << "projectCountIncrement5";
        // 19 kits are one short of the 20 for "many", and only 3 more than the 16 at the last
        // refusal.
        QTest::newRow("after three refusals few kits stay quiet")
            << true << threeRefusals + QStringList { "days 30", "count 19" } << "";
        // 20 is just 4 more than 16, so the five-more rule does not apply and the month-long wait
        // with many kits is what brings up the sheet.
        QTest::newRow("after three refusals many kits after a month")
            << true << threeRefusals + QStringList { "days 30", "count 20" } << "manyProjects";
        QTest::newRow("after three refusals many kits within a month")
            << true << threeRefusals + QStringList { "days 29", "count 20" } << "";
        // 21 - 16 = 5 after 14 days, so the ordinary rule still holds after three refusals and
        // does not need the full month.
        QTest::newRow("five more kits than at the last refusal start again")
            << true << threeRefusals + QStringList { "days 14", "count 21" }
            << "projectCountIncrement5";
        // These counts and waits would bring up the sheet for a guest.
        QTest::newRow("registered account never")
            << false << QStringList { "count 5", "days 40", "count 25" } << "";
    }
    void followsTheNudgeRules()
    {
        QFETCH(bool, guest);
        QFETCH(QStringList, steps);
        QFETCH(QString, trigger);
        makeNudge(guest);
        for (const QString &step : steps)
            run(step);
        // Looks at the state after the last step alone. Sheets shown on the way are covered by the
        // answers within the script.
        const AccountLinkNudgeState &state = nudge_->state();
        QCOMPARE(state.isAnonymous, guest);
        QCOMPARE(state.shouldShowBottomSheet, !trigger.isEmpty());
        QCOMPARE(state.currentNudge, trigger.isEmpty() ? NudgeType::none : NudgeType::bottomSheet);
        if (!trigger.isEmpty()) {
            QVERIFY(state.nudgeTrigger);
            QCOMPARE(nudgeTriggerName(*state.nudgeTrigger), trigger);
            QCOMPARE(analytics_->sink->calls.last(),
                QStringLiteral("account_nudge_bottom_sheet_shown(project_count=%1,trigger=%2)")
                    .arg(state.projectCount)
                    .arg(trigger.toLower()));
        }
    }

    // Dismissing and "not now" count as refusals and store the 7 kits. "Remind later" and signing
    // up leave both stored numbers at 0. Signing up is also the one answer that keeps the trigger
    // in the state.
    void answersRecordWhatTheyShould_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("dismissCount");
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("keepsTrigger");
        QTest::newRow("dismissed")
            << "dismiss" << 1 << "account_nudge_bottom_sheet_dismissed(project_count=7)" << false;
        QTest::newRow("not now") << "notNow" << 1
                                 << "account_nudge_bottom_sheet_not_now(project_count=7)" << false;
        QTest::newRow("remind later")
            << "remindLater" << 0 << "account_nudge_bottom_sheet_remind_later(project_count=7)"
            << false;
        QTest::newRow("sign up")
            << "signUp" << 0 << "account_nudge_signup_clicked(project_count=7,source=bottom_sheet)"
            << true;
    }
    void answersRecordWhatTheyShould()
    {
        QFETCH(QString, answer);
        QFETCH(int, dismissCount);
        QFETCH(QString, event);
        QFETCH(bool, keepsTrigger);
        makeNudge(true);
        run(QStringLiteral("count 7"));
        QVERIFY(nudge_->state().shouldShowBottomSheet);
        run(answer);
        const AccountLinkNudgeState &state = nudge_->state();
        QCOMPARE(state.shouldShowBottomSheet, false);
        QCOMPARE(state.currentNudge, NudgeType::none);
        QCOMPARE(state.nudgeTrigger.has_value(), keepsTrigger);
        QCOMPARE(preferences_->preferences().get(kNudgeDismissCount), dismissCount);
        QCOMPARE(
            preferences_->preferences().get(kNudgeProjectCountAtDismiss), dismissCount ? 7 : 0);
        QCOMPARE(analytics_->sink->calls.last(), event);
    }

    void repeatedCountWhileTheSheetIsUpChangesNothing()
    {
        makeNudge(true);
        run(QStringLiteral("count 5"));
        // A copy, not a reference, so that it can be compared with the state after the second
        // report.
        const AccountLinkNudgeState shown = nudge_->state();
        // The time of the prompt is stored when the sheet is shown, not when it is answered. This
        // is why "remind later" still has to wait out the two weeks.
        QCOMPARE(preferences_->preferences().get(kNudgeLastPromptTimestamp), clock_->nowMs());
        QSignalSpy changes(nudge_.get(), &AccountLinkNudgeCubit::stateChanged);
        // Moves time on so that the second report is not made at the very same instant as the
        // first.
        clock_->advanceMs(1000);
        run(QStringLiteral("count 5"));
        QCOMPARE(changes.count(), 0);
        QCOMPARE(nudge_->state(), shown);
        QCOMPARE(shown.toString(),
            QStringLiteral("AccountLinkNudgeState(isAnonymous: true, projectCount: 5, "
                           "currentNudge: NudgeType.bottomSheet, nudgeTrigger: "
                           "NudgeTrigger.projectCount5, shouldShowBottomSheet: true)"));
    }

private:
    // Builds the chain from the bottom up, as each object takes a reference to the one before.
    // What makes an account a guest here is the missing e-mail address.
    void makeNudge(bool guest)
    {
        AuthUser user { QStringLiteral("uid-1"), std::nullopt, false };
        if (!guest)
            user.email = QStringLiteral("kim@example.org");
        auth_ = std::make_unique<AccountAuth>(user);
        users_ = std::make_unique<UserRepository>(
            *auth_, preferences_->preferences(), *analytics_->manager);
        nudge_ = std::make_unique<AccountLinkNudgeCubit>(
            *users_, preferences_->preferences(), *analytics_->manager);
    }

    // Translates one word of a script into a call on the nudge or the clock. "count" and "days"
    // carry a number after a space. A misspelt step fails the test instead of being skipped.
    void run(const QString &step)
    {
        const QStringList parts = step.split(QLatin1Char(' '));
        if (parts.first() == u"count")
            nudge_->onProjectCountChanged(parts.at(1).toInt());
        else if (parts.first() == u"days")
            clock_->advanceMs(parts.at(1).toLongLong() * kDayMs);
        else if (step == u"dismiss")
            nudge_->onBottomSheetDismissed();
        else if (step == u"notNow")
            nudge_->onBottomSheetNotNow();
        else if (step == u"remindLater")
            nudge_->onBottomSheetRemindLater();
        else if (step == u"signUp")
            nudge_->onSignUpClicked();
        else
            QFAIL(qPrintable("unknown step " + step));
    }

    // Shared with the application clock, so advancing it here is what the nudge sees as time
    // passing.
    std::shared_ptr<ManualClock> clock_;
    std::unique_ptr<test::TempPreferences> preferences_;
    std::unique_ptr<test::RecordedAnalytics> analytics_;
    std::unique_ptr<AccountAuth> auth_;
    std::unique_ptr<UserRepository> users_;
    std::unique_ptr<AccountLinkNudgeCubit> nudge_;
};

MOSALO_TEST(AccountLinkNudgeCubitTest)
#include "account_link_nudge_cubit_test.moc"
