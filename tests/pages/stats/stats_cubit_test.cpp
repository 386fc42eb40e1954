/*
 * Runs StatsCubit against a temporary account, real preferences, a clock set by hand and a delay
 * fired by hand, then checks its state, its count of computations and the analytics events it
 * sends. The shared fixture is built before a test and torn down after it; a cubit test stores or
 * changes what it needs, opens the account, and then calls makeCubit, whose showing computes the
 * first state. Later kit changes pass through the delay, while showing, a new currency and
 * refresh() act at once. The last tests leave the cubit out and check how figures become English
 * texts.
 */
#include "pages/stats/stats_cubit.h"

#include "../tags/tags_test_account.h"
#include "l10n/texts/stats_texts.h"
#include "repos/power_sync_projects_repository.h"
#include "services/default_currency.h"
#include "services/mosa_shared_preferences.h"
#include "services/stats/stats_kits.h"
#include "support/await_task.h"
#include "support/metatypes.h"
#include "support/temp_preferences.h"
#include "support/test_registry.h"
#include "utils/clock.h"
#include "utils/locator.h"

#include <QSignalSpy>
#include <QTest>

using namespace mosalo;
using namespace mosalo::test;
using namespace std::chrono_literals;
using std::chrono::milliseconds;

// QTest::addColumn and QFETCH need a metatype for their column types. The macro specialises a
// template, so it has to stand at global scope, outside the namespaces.
Q_DECLARE_METATYPE(mosalo::StatsOverview)
Q_DECLARE_METATYPE(QList<mosalo::Project>)

namespace {

// The refresh delay under the test's control: it notes when it was started (on the test's
// clock) and fires only when the test says so.
class FakeRefreshTimer final : public StatsRefreshTimer {
public:
    // Keeps a reference to the clock, so the clock has to outlive the timer.
    explicit FakeRefreshTimer(const Clock &clock)
        : clock_(clock)
    {
    }
    // A second start replaces the waiting callback and moves startedAt, so there is one pending
    // delay at most. The starts counter keeps rising, which lets a test tell a restart from no
    // start at all.
    void start(milliseconds delay, std::function<void()> fire) override
    {
        this->delay = delay;
        startedAt = clock_.now();
        fire_ = std::move(fire);
        starts += 1;
    }
    // Dropping the callback is what makes isPending() false and a later fire() do nothing. The
    // delay, startedAt and starts keep their values for the test to read.
    void cancel() override { fire_ = {}; }

    [[nodiscard]] bool isPending() const { return bool(fire_); }
    // Derived from the last start: one at 9:00:00.200 with a delay of 300 ms gives 9:00:00.500. It
    // says nothing about whether the delay is still waiting.
    [[nodiscard]] QDateTime deadline() const { return startedAt.addMSecs(delay.count()); }
    void fire()
    {
        // The callback is taken out before it runs, so the timer already reads as idle inside it,
        // and a start() made from within it is kept. Clearing afterwards would wipe that new
        // callback.
        auto fire = std::exchange(fire_, {});
        if (fire)
            fire();
    }

    milliseconds delay { 0 };
    QDateTime startedAt;
    int starts = 0;

private:
    // Read when a delay starts, so moving the test's clock afterwards leaves startedAt as it was.
    const Clock &clock_;
    std::function<void()> fire_;
};

// The order date decides the year in which a kit counts as added: one ordered on 1 February 2026
// is in the figures of 2026, one ordered in 2024 is not.
Project datedKit(const QString &id, const QDateTime &ordered)
{
    Project kit = testKit(id, {});
    kit.edit().dateOrdered = ordered;
    return kit;
}

// finishedKit takes no id, so the id is put in afterwards. The kit brings 1200 drills and three
// hours of work.
Project finishedOn(const QString &id, const QDateTime &finished)
{
    Project kit = finishedKit(finished, 1200, 3h);
    kit.edit().documentID = id;
    return kit;
}

} // namespace

// QtTest runs each private slot as a test, except init, cleanup and the slots ending in _data,
// which supply the rows for the slot they are named after. init and cleanup surround each row too,
// so rows share no preferences, account or cubit.
class StatsCubitTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The clock is installed before the account is made, so that nothing built later sees the real
    // time. 10 March 2026 makes 2026 the current year and lies outside the weeks in which a recap
    // shows.
    void init()
    {
        preferences_ = std::make_unique<TempPreferences>();
        clock_ = std::make_shared<ManualClock>(localAt(2026, 3, 10, 9, 0));
        setAppClock(clock_);
        account_ = std::make_unique<TagsTestAccount>();
    }
    // Undoes init in the opposite order. The cubit goes first because it was given the account's
    // repository and analytics, the preferences, and a timer that refers to the clock.
    void cleanup()
    {
        cubit_.reset();
        account_.reset();
        // The app clock is taken away before the fixture lets go of its own share of it.
        setAppClock(nullptr);
        clock_.reset();
        preferences_.reset();
    }

    void firstStateWhenShown()
    {
        // The kit of 2024 is there to be left out: the first period is the current year, so one of
        // the two counts as added.
        account_->storeKits({ datedKit(QStringLiteral("a"), localAt(2026, 2, 1)),
            datedKit(QStringLiteral("old"), localAt(2024, 2, 1)) });
        QVERIFY(account_->open());
        makeCubit();
        // One computation and no start of the timer, checked at the end, together show that the
        // first state is made inside setShown(true) and not through the delay.
        QCOMPARE(cubit_->computations(), 1);
        const StatsState &state = cubit_->state();
        QCOMPARE(state.year, 2026);
        QCOMPARE(state.period, StatsPeriod(StatsYear { .year = 2026 }));
        QCOMPARE(state.stats.overview.added, 1);
        // No currency is stored and no stream is given, so the fallback USD shows.
        QCOMPARE(state.currency.code, QStringLiteral("USD"));
        QVERIFY(!state.moneyHidden);
        QVERIFY(!state.recap);
        QCOMPARE(timer_->starts, 0);
    }

    // Hidden, nothing is computed however the kits change; showing computes once, with the
    // latest kits, and showing again without a change computes nothing.
    void computesOnlyWhileShown()
    {
        // Built hidden, so the computation that makeCubit otherwise sets off does not happen.
        QVERIFY(account_->open());
        makeCubit(nullptr, false);
        QSignalSpy states(cubit_.get(), &StateHolderBase::stateChanged);
        for (int i = 0; i < 3; ++i)
            awaitTask(account_->projects().insertProject(
                datedKit(QStringLiteral("k%1").arg(i), localAt(2026, 3, 1))));
        // An explicit refresh obeys the same rule as a changed list: while hidden it neither
        // computes nor starts the delay.
        cubit_->refresh();
        QCOMPARE(timer_->starts, 0);
        QCOMPARE(cubit_->computations(), 0);
        QVERIFY(!cubit_->hasFigures());
        QCOMPARE(states.size(), 0);

        // The three inserts and the refresh collapse into one computation and one state change.
        cubit_->setShown(true);
        QCOMPARE(cubit_->computations(), 1);
        QCOMPARE(cubit_->state().stats.overview.added, 3);
        QCOMPARE(states.size(), 1);

        // Hiding and showing alone do not make the figures stale, so the count stays at 1.
        cubit_->setShown(false);
        cubit_->setShown(true);
        QCOMPARE(cubit_->computations(), 1);

        // The insert made while hidden must leave a mark that the next showing acts on: the count
        // goes from 1 to 2, and the kits from three to four.
        cubit_->setShown(false);
        awaitTask(account_->projects().insertProject(
            datedKit(QStringLiteral("later"), localAt(2026, 3, 2))));
        QCOMPARE(timer_->starts, 0);
        QCOMPARE(cubit_->computations(), 1);
        cubit_->setShown(true);
        QCOMPARE(cubit_->computations(), 2);
        QCOMPARE(cubit_->state().stats.overview.added, 4);
    }

    // A change waiting for the delay when the screen goes is computed at the next showing, at
    // once.
    void hidingKeepsAWaitingChange()
    {
        QVERIFY(account_->open());
        makeCubit();
        // The cubit is shown, so the insert starts the delay and the figures stay as they are for
        // now.
        awaitTask(
            account_->projects().insertProject(datedKit(QStringLiteral("k"), localAt(2026, 3, 1))));
        QVERIFY(timer_->isPending());
        // Hiding cancels the timer but must not forget the change. If it did, the next showing
        // would find nothing to do and keep figures without the new kit.
        cubit_->setShown(false);
        QVERIFY(!timer_->isPending());
        QCOMPARE(cubit_->computations(), 1);
        cubit_->setShown(true);
        QCOMPARE(cubit_->computations(), 2);
        QCOMPARE(cubit_->state().stats.overview.added, 1);
        // The waiting change was used up by showing, so no delay is left that would compute the
        // same kits again.
        QVERIFY(!timer_->isPending());
    }

    void burstOfListsGivesOneState()
    {
        QVERIFY(account_->open());
        makeCubit();
        QSignalSpy states(cubit_.get(), &StateHolderBase::stateChanged);
        // Read before the loop because the clock moves inside it; the deadline below is measured
        // from here.
        const QDateTime start = clock_->now();
        for (int i = 0; i < 3; ++i) {
            // No advance before the first insert, so the three fall at 0, 100 and 200 ms, each
            // well inside the 300 ms delay of the one before.
            if (i > 0)
                clock_->advanceMs(100);
            auto insert = account_->projects().insertProject(
                datedKit(QStringLiteral("k%1").arg(i), localAt(2026, 3, 1)));
            awaitTask(std::move(insert));
        }
        // Every publication (from memory and after each write) restarted the one delay.
        QVERIFY(timer_->starts >= 3);
        QVERIFY(timer_->isPending());
        QCOMPARE(timer_->delay, 300ms);
        // The last insert came at 200 ms and its delay runs 300 ms, so the deadline is 500 ms
        // after the start. A delay that was not restarted would end at 300 ms.
        QCOMPARE(timer_->deadline(), start.addMSecs(200 + 300));
        // Until the delay fires, the old state stands: no signal, and still no kit added.
        QCOMPARE(states.size(), 0);
        QCOMPARE(cubit_->state().stats.overview.added, 0);

        // One firing takes in all three kits and gives one state change.
        timer_->fire();
        QCOMPARE(states.size(), 1);
        QCOMPARE(cubit_->state().stats.overview.added, 3);
    }

    // A stored value counts when it is a code of three capital letters. "eur" is not raised to
    // "EUR", and like "EURO" and the empty string it falls back to USD.
    void storedCurrency_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("capital letters") << QStringLiteral("EUR") << QStringLiteral("EUR");
        QTest::newRow("lower case") << QStringLiteral("eur") << QStringLiteral("USD");
        QTest::newRow("too long") << QStringLiteral("EURO") << QStringLiteral("USD");
        QTest::newRow("empty") << QString() << QStringLiteral("USD");
    }
    void storedCurrency()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        // Stored before the cubit is made, so this tests the value it starts from and not its
        // reaction to a change.
        preferences_->preferences().set(kSelectedCurrency, stored);
        QVERIFY(account_->open());
        makeCubit();
        QCOMPARE(cubit_->state().currency.code, shown);
    }

    void currencyStreamRecomputesOnlyOnAChange()
    {
        QVERIFY(account_->open());
        // The value starts at USD, which the first state shows, so the repeat of USD below is no
        // change.
        ReplayingValue<Currency> currency(Currency::fromCode(QStringLiteral("USD")));
        makeCubit(&currency);
        QSignalSpy states(cubit_.get(), &StateHolderBase::stateChanged);

        // The currency shown already: nothing is computed, even after the preference moved.
        preferences_->preferences().set(kSelectedCurrency, QStringLiteral("EUR"));
        currency.setValue(Currency::fromCode(QStringLiteral("USD")));
        QCOMPARE(states.size(), 0);
        QCOMPARE(cubit_->state().currency.code, QStringLiteral("USD"));

        // Another one: at once, without the delay.
        currency.setValue(Currency::fromCode(QStringLiteral("EUR")));
        QCOMPARE(states.size(), 1);
        QCOMPARE(cubit_->state().currency.code, QStringLiteral("EUR"));
        QVERIFY(!timer_->isPending());
    }

    // Five calls give three events, because choosing the period already shown is not reported.
    // years_back is the current year less the chosen one, so 2025 gives 2026 - 2025 = 1; all time
    // reports 0.
    void periodChanges()
    {
        QVERIFY(account_->open());
        makeCubit();
        cubit_->setPeriod(StatsAllTime {});
        cubit_->setPeriod(StatsAllTime {});
        QCOMPARE(cubit_->state().period, StatsPeriod(StatsAllTime {}));
        cubit_->setPeriod(StatsYear { .year = 2025 });
        cubit_->setPeriod(StatsYear { .year = 2025 });
        cubit_->setPeriod(StatsYear { .year = 2026 });
        QCOMPARE(account_->events(QStringLiteral("stats_period_changed")),
            QStringList({ QStringLiteral("stats_period_changed(period=all_time,years_back=0)"),
                QStringLiteral("stats_period_changed(period=year,years_back=1)"),
                QStringLiteral("stats_period_changed(period=year,years_back=0)") }));
    }

    void yearAfterTheCurrentShowsTheCurrent()
    {
        QVERIFY(account_->open());
        makeCubit();
        cubit_->setPeriod(StatsYear { .year = 2025 });
        // The clock went back a year: the chosen 2025 lies ahead and the current year shows.
        clock_->set(localAt(2024, 6, 1));
        // While shown, refresh() computes at once and reads the clock anew, so the state can be
        // checked without firing the timer. The chosen year is capped at the current one: 2025
        // against 2024 gives 2024.
        cubit_->refresh();
        QCOMPARE(cubit_->state().year, 2024);
        QCOMPARE(cubit_->state().period, StatsPeriod(StatsYear { .year = 2024 }));
    }

    // One call has three effects: the state changes at once, the choice is written to the
    // preferences, and an event is sent.
    void moneyHiddenIsStoredAndReported()
    {
        QVERIFY(account_->open());
        makeCubit();
        cubit_->setMoneyHidden(true);
        QVERIFY(cubit_->state().moneyHidden);
        QCOMPARE(preferences_->preferences().get(kStatsMoneyHidden), true);
        QCOMPARE(account_->events(QStringLiteral("stats_money_hidden")),
            QStringList { QStringLiteral("stats_money_hidden(hidden=true)") });
    }

    // The cubit remembers which sections it has reported, and a change of period does not clear
    // that memory. Three views of two sections therefore give two events, in the order first seen.
    void sectionsReportedOnce()
    {
        QVERIFY(account_->open());
        makeCubit();
        cubit_->sectionViewed(QStringLiteral("money"));
        cubit_->setPeriod(StatsAllTime {});
        cubit_->sectionViewed(QStringLiteral("money"));
        cubit_->sectionViewed(QStringLiteral("time"));
        QCOMPARE(account_->events(QStringLiteral("stats_section_viewed")),
            QStringList({ QStringLiteral("stats_section_viewed(section=money)"),
                QStringLiteral("stats_section_viewed(section=time)") }));
    }

    // A recapYear of 0 stands for no recap. The rows vary the two conditions separately: the date
    // must lie in December or January, and a kit must have been finished in the year under review.
    void recapAroundTheTurnOfTheYear_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QList<Project>>("kits");
        QTest::addColumn<int>("recapYear");
        const QList<Project> finished2025 { finishedOn(QStringLiteral("f"), localAt(2025, 8, 1)) };
        QTest::newRow("15 January") << localAt(2026, 1, 15) << finished2025 << 2025;
        QTest::newRow("15 February") << localAt(2026, 2, 15) << finished2025 << 0;
        QTest::newRow("December of the year") << localAt(2025, 12, 2) << finished2025 << 2025;
        // On 15 January 2026 the year under review is 2025, but the kit was finished in 2024, so
        // the date alone does not bring up a recap.
        QTest::newRow("nothing finished in it")
            << localAt(2026, 1, 15)
            << QList<Project> { finishedOn(QStringLiteral("f"), localAt(2024, 8, 1)) } << 0;
    }
    void recapAroundTheTurnOfTheYear()
    {
        QFETCH(QDateTime, now);
        QFETCH(QList<Project>, kits);
        QFETCH(int, recapYear);
        // The clock and the kits have to be in place before makeCubit, since showing the cubit
        // computes the recap from both.
        clock_->set(now);
        account_->storeKits(kits);
        QVERIFY(account_->open());
        makeCubit();
        const std::optional<StatsRecap> &recap = cubit_->state().recap;
        QCOMPARE(recap.has_value(), recapYear != 0);
        if (recap) {
            QCOMPARE(recap->year, recapYear);
            QCOMPARE(recap->finished, 1);
        }
    }

    // The delay is left waiting on purpose, so that close() has something to cancel. After it,
    // each way of reaching the cubit is tried: timer, currency, refresh and period.
    void closedHolderIgnoresLateEvents()
    {
        QVERIFY(account_->open());
        ReplayingValue<Currency> currency(Currency::fromCode(QStringLiteral("USD")));
        makeCubit(&currency);
        auto insert = account_->projects().insertProject(
            datedKit(QStringLiteral("late"), localAt(2026, 3, 1)));
        awaitTask(std::move(insert));
        QVERIFY(timer_->isPending());
        QSignalSpy states(cubit_.get(), &StateHolderBase::stateChanged);
        cubit_->close();
        QVERIFY(!timer_->isPending());
        // close() emptied the callback, so this firing reaches nothing; had the timer been left
        // waiting, the cubit would be called after its end.
        timer_->fire();
        currency.setValue(Currency::fromCode(QStringLiteral("EUR")));
        cubit_->refresh();
        cubit_->setPeriod(StatsAllTime {});
        QCOMPARE(states.size(), 0);
        // A period chosen after closing is not reported either, so the check for closing comes
        // before the event.
        QVERIFY(account_->events(QStringLiteral("stats_period_changed")).isEmpty());
    }

    void oddKitsGiveSaneFigures()
    {
        // Ordered and finished in 2031, five years after the test's clock, so it counts neither as
        // added nor as finished in 2026.
        Project future = datedKit(QStringLiteral("future"), localAt(2031, 1, 1));
        future.edit().status = ProjectStatusTypes::completedKept;
        future.edit().dateFinished = localAt(2031, 2, 1);
        Project absurd = testKit(QStringLiteral("absurd"), {});
        // A negative side, a huge side and a negative drill count must not carry into a negative
        // or undefined drill figure. The kit itself is ordered in 2026, so it still counts as
        // added.
        absurd.edit().dimensions = canvas(-40, 1e12, SizeMeasureUnit::cm);
        absurd.edit().numberOfDrills = -3;
        absurd.edit().cost = 12;
        absurd.edit().currency = QStringLiteral("XQZ");
        absurd.edit().dateOrdered = localAt(2026, 1, 5);
        Project overlapping = testKit(QStringLiteral("overlapping"), {});
        WorkLogRecord backwards = sessionAt(localAt(2026, 2, 1, 10), 1h);
        // The end is moved to two hours before the start, so the duration would be -2 hours. Such
        // a session counts as nothing and is not subtracted.
        backwards.timeEnded = localAt(2026, 2, 1, 8);
        overlapping.edit().workLogRecords = { sessionAt(localAt(2026, 2, 2, 10), 2h),
            sessionAt(localAt(2026, 2, 2, 11), 2h),
            backwards };
        account_->storeKits({ future, absurd, overlapping });
        QVERIFY(account_->open());
        makeCubit();
        const StatsSnapshot &stats = cubit_->state().stats;
        QCOMPARE(stats.overview.finished, 0);
        QCOMPARE(stats.overview.added, 1);
        // The sessions from 10 to 12 and from 11 to 13 count in full, 2 h + 2 h = 4 h, although
        // they cover three hours together. The backwards session adds 0.
        QCOMPARE(stats.overview.hours, milliseconds(4h));
        QVERIFY(stats.overview.drills >= 0);
        // One kit added and none finished leaves the stash one larger.
        QVERIFY(stats.overview.stashChange == 1);
        const auto l10n = lookupAppLocalizations<StatsTexts>(QStringLiteral("en"));
        const StatsOverviewTexts texts(
            *l10n, stats.overview, 2026, cubit_->state().period, stats.firstKitYear);
        // The figures are also checked as text, where a negative zero or an undefined number would
        // show as a minus sign or "nan".
        for (const QString &text : { texts.finished(),
                 texts.added(),
                 texts.hours(),
                 texts.drills(),
                 texts.stashChange() }) {
            QVERIFY2(
                !text.contains(u'-') && !text.contains(QLatin1String("nan"), Qt::CaseInsensitive),
                qPrintable(text));
        }
    }

    // Below ten hours a fraction can show; from ten on, hours are whole and a half rounds up. 9 h
    // 59 is 9.98 and shows as 10, 10 h 29 is 10.48 and gives 10, and 10 h 30 is 10.5 and gives 11.
    // A duration under a minute gives 0, and a whole number carries no ".0".
    void hoursShown_data()
    {
        QTest::addColumn<milliseconds>("duration");
        QTest::addColumn<double>("hours");
        QTest::addColumn<QString>("text");
        QTest::newRow("9 h 30") << milliseconds(9h + 30min) << 9.5 << QStringLiteral("9.5");
        QTest::newRow("9 h 59") << milliseconds(9h + 59min) << 10.0 << QStringLiteral("10");
        QTest::newRow("10 h 29") << milliseconds(10h + 29min) << 10.0 << QStringLiteral("10");
        QTest::newRow("10 h 30") << milliseconds(10h + 30min) << 11.0 << QStringLiteral("11");
        QTest::newRow("30 min") << milliseconds(30min) << 0.5 << QStringLiteral("0.5");
        QTest::newRow("59 s") << milliseconds(59s) << 0.0 << QStringLiteral("0");
        QTest::newRow("2 h") << milliseconds(2h) << 2.0 << QStringLiteral("2");
        QTest::newRow("1234 h") << milliseconds(1234h) << 1234.0 << QStringLiteral("1,234");
    }
    void hoursShown()
    {
        QFETCH(milliseconds, duration);
        QFETCH(double, hours);
        QFETCH(QString, text);
        // The rounded number and its text are checked apart, so a failure tells whether the
        // rounding or the formatting is wrong.
        QCOMPARE(hoursValue(duration), hours);
        const auto l10n = lookupAppLocalizations<StatsTexts>(QStringLiteral("en"));
        StatsOverview overview;
        overview.hours = duration;
        const StatsOverviewTexts texts(*l10n, overview, 2026, StatsYear { .year = 2026 }, 2020);
        QCOMPARE(texts.hours(), text);
    }

    // The rows cover the current year, an earlier one, all time with kits, and all time without.
    // Between them they reach the different headings, the split with and without finished kits,
    // and its absence.
    void overviewTexts_data()
    {
        QTest::addColumn<StatsOverview>("overview");
        QTest::addColumn<StatsPeriod>("period");
        QTest::addColumn<std::optional<int>>("firstKitYear");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<std::optional<QString>>("split");
        QTest::addColumn<QString>("stash");
        QTest::addColumn<QString>("drills");

        // The figures agree with each other: 2 kept + 1 sold = 3 finished, and 2 added - 3
        // finished - 1 abandoned = -2. The stash text is "2" without its sign, since the label
        // says more or fewer. 12345.6 drills round to 12,346, with ≈ for an estimate.
        StatsOverview busy;
        busy.kept = 2;
        busy.sold = 1;
        busy.finished = 3;
        busy.abandoned = 1;
        busy.added = 2;
        busy.stashChange = -2;
        busy.drills = 12345.6;
        busy.drillsEstimated = true;
        QTest::newRow("this year") << busy << StatsPeriod(StatsYear { .year = 2026 })
                                   << std::optional(2019) << QStringLiteral("In 2026 so far")
                                   << std::optional(QStringLiteral("2 kept, 1 sold · 1 abandoned"))
                                   << QStringLiteral("2") << QStringLiteral("≈ 12,346");
        // With nothing finished, the split leaves out kept and sold and names the abandoned kits
        // alone. 2024 is not the current year 2026, so the heading lacks "so far".
        StatsOverview abandonedOnly;
        abandonedOnly.abandoned = 2;
        abandonedOnly.stashChange = -2;
        QTest::newRow("earlier year")
            << abandonedOnly << StatsPeriod(StatsYear { .year = 2024 }) << std::optional(2019)
            << QStringLiteral("In 2024") << std::optional(QStringLiteral("2 abandoned"))
            << QStringLiteral("2") << QStringLiteral("0");
        // Over all time the stash text shows the kits waiting, 7, and not a change. The estimate
        // flag is set, but a drill count of 0 shows without ≈.
        StatsOverview waiting;
        waiting.waiting = 7;
        waiting.drillsEstimated = true;
        QTest::newRow("all time") << waiting << StatsPeriod(StatsAllTime {}) << std::optional(2019)
                                  << QStringLiteral("Since your first kit in 2019")
                                  << std::optional<QString>() << QStringLiteral("7")
                                  << QStringLiteral("0");
        // Without a first kit there is no year to name, so the heading falls back to a general
        // one. The missing split is an empty optional and not an empty string.
        QTest::newRow("all time, no kits")
            << StatsOverview {} << StatsPeriod(StatsAllTime {}) << std::optional<int>()
            << QStringLiteral("All your kits") << std::optional<QString>() << QStringLiteral("0")
            << QStringLiteral("0");
    }
    void overviewTexts()
    {
        QFETCH(StatsOverview, overview);
        QFETCH(StatsPeriod, period);
        QFETCH(std::optional<int>, firstKitYear);
        QFETCH(QString, heading);
        QFETCH(std::optional<QString>, split);
        QFETCH(QString, stash);
        QFETCH(QString, drills);
        const auto l10n = lookupAppLocalizations<StatsTexts>(QStringLiteral("en"));
        // The 2026 here is the current year, against which the period's year is compared to choose
        // the heading.
        const StatsOverviewTexts texts(*l10n, overview, 2026, period, firstKitYear);
        QCOMPARE(texts.heading(), heading);
        QCOMPARE(texts.split(), split);
        QCOMPARE(texts.stashChange(), stash);
        QCOMPARE(texts.drills(), drills);
    }

    // Labels take singular or plural from their figure, and the stash label also depends on the
    // sign of the change and on the kind of period.
    void overviewLabels()
    {
        const auto l10n = lookupAppLocalizations<StatsTexts>(QStringLiteral("en"));
        StatsOverview overview;
        overview.finished = 1;
        overview.added = 3;
        overview.stashChange = 0;
        // Rounds to 1, and the label has to follow the number shown: "drill placed", not "drills
        // placed".
        overview.drills = 0.6;
        overview.hours = 1h;
        const StatsOverviewTexts year(*l10n, overview, 2026, StatsYear { .year = 2026 }, 2020);
        QCOMPARE(year.finishedLabel(), QStringLiteral("kit finished"));
        QCOMPARE(year.addedLabel(), QStringLiteral("kits added"));
        QCOMPARE(year.hoursLabel(), QStringLiteral("hour logged"));
        QCOMPARE(year.drillsLabel(), QStringLiteral("drill placed"));
        QCOMPARE(year.stashChangeLabel(), QStringLiteral("as many in your stash as on 1 January"));
        overview.stashChange = 4;
        QCOMPARE(StatsOverviewTexts(*l10n, overview, 2026, StatsYear { .year = 2026 }, 2020)
                     .stashChangeLabel(),
            QStringLiteral("more in your stash than on 1 January"));
        // The change of 4 is still set, but for all time the label follows the waiting count
        // instead, here one kit.
        overview.waiting = 1;
        QCOMPARE(
            StatsOverviewTexts(*l10n, overview, 2026, StatsAllTime {}, 2020).stashChangeLabel(),
            QStringLiteral("kit waiting now"));
    }

private:
    // Call it after the account is open and the clock, kits and preferences are set, since showing
    // computes from them. With no currency stream, the code comes from the preferences. Showing
    // comes last, once timer_ and cubit_ are both set, so the test can inspect them afterwards.
    void makeCubit(ReplayingValue<Currency> *currency = nullptr, bool shown = true)
    {
        auto timer = std::make_unique<FakeRefreshTimer>(*clock_);
        // The pointer is taken before ownership moves into the cubit; after std::move the local
        // one is null.
        timer_ = timer.get();
        cubit_ = std::make_unique<StatsCubit>(account_->projects(),
            preferences_->preferences(),
            account_->analytics(),
            currency,
            std::move(timer));
        cubit_->setShown(shown);
    }

    // Declared in the order of dependence. Members are destroyed in reverse, so even without
    // cleanup the cubit would go before what it was given.
    std::unique_ptr<TempPreferences> preferences_;
    std::shared_ptr<ManualClock> clock_;
    std::unique_ptr<TagsTestAccount> account_;
    std::unique_ptr<StatsCubit> cubit_;
    // Owned by the cubit. It may be used from makeCubit until cubit_ is destroyed.
    FakeRefreshTimer *timer_ = nullptr;
};

MOSALO_TEST(StatsCubitTest)
#include "stats_cubit_test.moc"
