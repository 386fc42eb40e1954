/*
 * Exercises the preference store on a real INI file in a temporary folder: what an empty store
 * gives, how values keep their types through closing and reopening, and what happens to values of
 * the wrong form. init() installs a manual clock and opens a new store before each test, and
 * cleanup() closes the store before the clock and the folder go. Tests about the exact stored text
 * close the store, write or read the file with QSettings, and open the store again where they need
 * it. The typed keys and helpers that features put on top of the store are tested through the same
 * file.
 */
#include "desktop/update/desktop_update_policy.h"
#include "pages/initial/initial_cubit.h"
#include "pages/projects/project_colors_state.h"
#include "pages/projects/projects_bloc.h"
#include "pages/push/account_link_nudge_cubit.h"
#include "pages/stats/stats_cubit.h"
#include "pages/wishlist/wishlists_cubit.h"
#include "repos/sponsor_service.h"
#include "services/analytics_collector.h"
#include "services/default_currency.h"
#include "services/mosa_shared_preferences.h"
#include "services/remote_config_client.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/test_registry.h"
#include "utils/clock.h"
#include "utils/locator.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <limits>
#include <memory>

using namespace mosalo;

// Reads one typed key and gives the value as a QVariant, to compare keys of every form in one
// table.
using TypedRead = std::function<QVariant(const MosaSharedPreferences &)>;
// Needed because the table of stored forms passes the reading function itself as a column.
Q_DECLARE_METATYPE(TypedRead)

namespace {
// The start time of the manual clock, fixed so that time stamps can be compared exactly. In
// milliseconds since the epoch it is 1714555800000, the number used as a stored time stamp further
// down.
const QDateTime kStart(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC);

// An absent value as an invalid QVariant.
template <class T>
QVariant variantOf(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

// Joins the uids in list order, so one comparison checks both who is in the list and the order. An
// empty list gives an empty text.
QString knownUids(const QList<KnownAccount> &accounts)
{
    QStringList uids;
    for (const KnownAccount &account : accounts)
        uids.append(account.uid);
    return uids.join(u',');
}
} // namespace

class MosaSharedPreferencesTest : public QObject {
    Q_OBJECT
private:
    // Declared before the store, so it is destroyed after it: the folder is still there when the
    // store writes its file.
    std::unique_ptr<QTemporaryDir> dir_;
    std::shared_ptr<ManualClock> clock_;
    std::unique_ptr<MosaSharedPreferences> prefs_;

    // The file the store currently uses; reopen() moves it on to the newest copy.
    QString path_;
    // Only keeps the names of the copies apart and is not reset between tests.
    int reopened_ = 0;

    [[nodiscard]] QString filePath() const { return path_; }

    // Gives a store that is ready for use: it refuses reads and writes until initialize() has run,
    // so that is awaited here.
    std::unique_ptr<MosaSharedPreferences> open() const
    {
        auto prefs = std::make_unique<MosaSharedPreferences>(filePath());
        test::awaitTask(prefs->initialize());
        return prefs;
    }

    // Closes the store and opens a copy of its file: QSettings may serve the same path from its
    // in-process cache, a copy can only be read from disk.
    void reopen()
    {
        prefs_.reset(); // writes the file
        const QString copy = dir_->filePath(QStringLiteral("conf/copy-%1.ini").arg(++reopened_));
        // QFile::copy does not overwrite an existing file, which is why each copy gets a new
        // number.
        QVERIFY(QFile::copy(path_, copy));
        // Later calls of filePath() must name the copy, because that is the file the new store
        // writes to.
        path_ = copy;
        prefs_ = open();
    }

    // The stored text before any parsing. Comparing it shows whether the list was written again,
    // even where a rewrite would parse to the same accounts.
    [[nodiscard]] QString rawKnownAccounts() const
    {
        return prefs_->value<QString>(QStringLiteral("known_accounts")).value_or(QString());
    }

private Q_SLOTS:
    // QTest runs this before each test function and each data row, so every row starts with an
    // empty store.
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        // Nothing here creates the "conf" folder, so writing the file includes making it.
        path_ = dir_->filePath(QStringLiteral("conf/preferences.ini"));
        clock_ = std::make_shared<ManualClock>(kStart);
        // The application clock is shared by the whole process, so cleanup() has to take it back.
        setAppClock(clock_);
        prefs_ = open();
    }

    void cleanup()
    {
        // The store goes first, since closing it writes the file and needs the folder. The clock
        // is withdrawn from the application before this class lets go of it.
        prefs_.reset();
        setAppClock(nullptr);
        clock_.reset();
        dir_.reset();
    }

    void useBeforeInitializeIsAProgrammingFault()
    {
        // A store of its own, because the one made by init() is already initialised.
        MosaSharedPreferences prefs(filePath());
        QVERIFY(!prefs.isInitialized());
        // Reading, writing and listing keys all throw std::logic_error, so a call made too early
        // cannot be mistaken for an absent value.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, (void)prefs.themeMode());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, prefs.setThemeMode(QStringLiteral("dark")));
        QVERIFY_THROWS_EXCEPTION(std::logic_error, (void)prefs.keys());
        QVERIFY(test::awaitTask(prefs.initialize()));
        QVERIFY(prefs.isInitialized());
        // The refused write of "dark" has left nothing behind: the theme is still the default.
        QCOMPARE(prefs.themeMode(), QStringLiteral("system"));
    }

    void earlyReadersWaitForInitialization()
    {
        MosaSharedPreferences prefs(filePath());
        bool ready = false;
        // The coroutine takes what it uses as parameters, which live in its frame: the captures
        // of a lambda called in place end with the statement.
        const auto waitFor = [](MosaSharedPreferences &preferences, bool &done) -> QCoro::Task<> {
            co_await preferences.initialized();
            done = true;
        };
        // A QCoro task starts running at once, so the coroutine is already waiting at its co_await
        // when this line is done.
        auto waiter = waitFor(prefs, ready);
        // Gives the waiter a chance to go on too early; without a turn of the event loop the next
        // check would prove little.
        QCoreApplication::processEvents();
        QVERIFY(!ready);
        // Connected before initialize(), so the signal cannot be missed.
        QSignalSpy completed(&prefs, &MosaSharedPreferences::initializationCompleted);
        QVERIFY(test::awaitTask(prefs.initialize()));
        // The waiter may be resumed only in a later turn of the event loop, so the check keeps the
        // loop running until it holds.
        QTRY_VERIFY(ready);
        QCOMPARE(completed.count(), 1);

        // Once initialised, waiting ends at once; a second initialize changes nothing.
        test::awaitTask(prefs.initialized());
        QVERIFY(test::awaitTask(prefs.initialize()));
        QCOMPARE(completed.count(), 1);
    }

    void emptyStoreGivesTheDefaults()
    {
        QCOMPARE(prefs_->themeMode(), QStringLiteral("system"));
        QCOMPARE(prefs_->get(kSelectedCurrency), QStringLiteral("USD"));
        // Reading a default does not store it, so contains() still tells a chosen currency from
        // the default one.
        QVERIFY(!prefs_->contains(kSelectedCurrency));
        QCOMPARE(prefs_->selectedLanguage(), std::nullopt);
        QCOMPARE(prefs_->signedInAccountType(), std::nullopt);
        QCOMPARE(prefs_->firstLaunchTimestamp(), std::nullopt);
        QVERIFY(!prefs_->get(kDesktopAccessAllowed.of(QStringLiteral("A"))));
        QVERIFY(!prefs_->get(kWishlistGridView));
        QVERIFY(!prefs_->get(kNudgeMilestone5Projects));
        QCOMPARE(prefs_->get(kNudgeDismissCount), 0);
        // Keys without a default give no value at all, unlike the counter above, which starts at
        // 0.
        QCOMPARE(prefs_->get(kNudgeLastPromptTimestamp), std::nullopt);
        QVERIFY(prefs_->knownAccounts().isEmpty());
        QVERIFY(prefs_->get(kSparesReviewKept).isEmpty());
        // After all the reads above the store is still empty, so none of them wrote anything.
        QVERIFY(prefs_->keys().isEmpty());

        prefs_->set(kSelectedCurrency, QStringLiteral("EUR"));
        QVERIFY(prefs_->contains(kSelectedCurrency));
        QCOMPARE(prefs_->get(kSelectedCurrency), QStringLiteral("EUR"));
    }

    void savesTheDefaultThemeOnlyWhenUnset_data()
    {
        QTest::addColumn<bool>("launchedBefore");
        QTest::addColumn<std::optional<QString>>("storedTheme");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first launch ever") << false << std::optional<QString>() << "system";
        // A launch time without a theme marks an older install, which gets "light"; with neither
        // present the install is new and gets "system".
        QTest::newRow("install from before themes") << true << std::optional<QString>() << "light";
        QTest::newRow("chosen dark theme") << true << std::optional<QString>("dark") << "dark";
        // A stored theme wins whether or not there is a launch time.
        QTest::newRow("dark theme, no time stamp")
            << false << std::optional<QString>("dark") << "dark";
        QTest::newRow("chosen system theme")
            << true << std::optional<QString>("system") << "system";
    }
    void savesTheDefaultThemeOnlyWhenUnset()
    {
        QFETCH(bool, launchedBefore);
        QFETCH(std::optional<QString>, storedTheme);
        QFETCH(QString, expected);
        if (launchedBefore)
            prefs_->setFirstLaunchTimestamp(kStart.toMSecsSinceEpoch() - 1000);
        if (storedTheme)
            prefs_->setThemeMode(*storedTheme);
        prefs_->saveDefaultThemeIfUnset();
        // Reads the key by name, because themeMode() would answer "system" for a missing key and
        // hide that nothing was saved.
        QCOMPARE(prefs_->value<QString>(QStringLiteral("theme_mode")), expected);
    }

    void firstStartIsReportedOnceAndStampedWithTheClock()
    {
        // Start-up order: the default theme first, then the first-start check.
        prefs_->saveDefaultThemeIfUnset();
        // This check stores the launch time that saveDefaultThemeIfUnset() looks at. In the other
        // order a new install would already have a launch time, be taken for an old one and get
        // "light".
        QVERIFY(prefs_->firstStartCheck());
        QCOMPARE(prefs_->firstLaunchTimestamp(), kStart.toMSecsSinceEpoch());
        // One minute later the check is no longer true, and the stamp keeps the time of the first
        // start.
        clock_->advanceMs(60'000);
        QVERIFY(!prefs_->firstStartCheck());
        QCOMPARE(prefs_->firstLaunchTimestamp(), kStart.toMSecsSinceEpoch());

        reopen();
        prefs_->saveDefaultThemeIfUnset();
        QVERIFY(!prefs_->firstStartCheck());
        // The launch time is present by now, but the theme saved at the first start is kept and
        // does not turn to "light".
        QCOMPARE(prefs_->themeMode(), QStringLiteral("system"));
    }

    void remembersAtMostTenAccountsNewestFirst()
    {
        // Eleven accounts, one second apart: one more than the list holds, so the oldest, u1, has
        // to go.
        for (int i = 1; i <= 11; ++i) {
            prefs_->rememberAccount(QStringLiteral("guest"), QStringLiteral("u%1").arg(i));
            clock_->advanceMs(1000);
        }
        const auto accounts = prefs_->knownAccounts();
        QCOMPARE(knownUids(accounts), QStringLiteral("u11,u10,u9,u8,u7,u6,u5,u4,u3,u2"));
        // The clock had been advanced ten times when u11 was remembered, hence ten seconds after
        // the start.
        QCOMPARE(accounts.first().lastSeen, kStart.addSecs(10));
        QCOMPARE(accounts.first().source, QStringLiteral("session"));
    }

    void rememberingAgainKeepsFirstSeenAndMovesToTheFront()
    {
        prefs_->rememberAccount(QStringLiteral("guest"), QStringLiteral("A"));
        clock_->advanceMs(1000);
        prefs_->rememberAccount(QStringLiteral("registered"), QStringLiteral("B"));
        clock_->advanceMs(1000);
        // A is remembered again after two seconds, this time as registered: the type and the
        // last-seen time are replaced, the first-seen time stays.
        prefs_->rememberAccount(QStringLiteral("registered"), QStringLiteral("A"));

        const auto accounts = prefs_->knownAccounts();
        QCOMPARE(knownUids(accounts), QStringLiteral("A,B"));
        // The fields are uid, type, first seen, last seen and source, so kStart and kStart + 2 s
        // show which of the two times moved.
        const KnownAccount expected { QStringLiteral("A"),
            QStringLiteral("registered"),
            kStart,
            kStart.addSecs(2),
            QStringLiteral("session") };
        QCOMPARE(accounts.first(), expected);
    }

    void accountRememberedInTheSameMillisecondComesFirst()
    {
        // The clock stands still here, so both accounts have the same last-seen time and only the
        // order of the calls can decide their places.
        prefs_->rememberAccount(QStringLiteral("guest"), QStringLiteral("A"));
        prefs_->rememberAccount(QStringLiteral("guest"), QStringLiteral("B"));
        QCOMPARE(knownUids(prefs_->knownAccounts()), QStringLiteral("B,A"));
        // Remembering A again moves it to the front although no time has passed.
        prefs_->rememberAccount(QStringLiteral("guest"), QStringLiteral("A"));
        QCOMPARE(knownUids(prefs_->knownAccounts()), QStringLiteral("A,B"));
    }

    void marksAGuestRegisteredInPlace()
    {
        prefs_->rememberAccount(QStringLiteral("guest"), QStringLiteral("A"));
        clock_->advanceMs(1000);
        prefs_->rememberAccount(QStringLiteral("guest"), QStringLiteral("B"));
        const auto before = prefs_->knownAccounts();
        clock_->advanceMs(1000);
        prefs_->markKnownAccount(QStringLiteral("A"));
        auto expected = before;
        // B is newer and comes first, so A is at index 1. Only its type may change: its place and
        // last-seen time stay, although the clock has moved on.
        expected[1].type = QStringLiteral("registered");
        QCOMPARE(prefs_->knownAccounts(), expected);
    }

    void markingWritesNothingWithoutAGuestToMark_data()
    {
        // One uid is missing from the list and the other is registered already; in neither case is
        // there a guest to change.
        QTest::addColumn<QString>("uid");
        QTest::newRow("uid not in the list") << "C";
        QTest::newRow("already registered") << "R";
    }
    void markingWritesNothingWithoutAGuestToMark()
    {
        QFETCH(QString, uid);
        // The unreadable third entry would be dropped by any rewrite of the list.
        const QString stored = QStringLiteral(
            R"([{"uid":"R","type":"registered","first_seen":"2024-05-01T09:30:00.000Z",)"
            R"("last_seen":"2024-05-01T09:30:00.000Z","source":"session"},)"
            R"({"uid":"G","type":"guest","first_seen":"2024-05-01T09:30:00.000Z",)"
            R"("last_seen":"2024-05-01T09:30:00.000Z","source":"session"},)"
            R"({"uid":"X"}])");
        prefs_->setValue(QStringLiteral("known_accounts"), stored);
        prefs_->markKnownAccount(uid);
        // Compares the text, not the accounts, because the parsed list would look the same after a
        // rewrite.
        QCOMPARE(rawKnownAccounts(), stored);
        // The entry for X is skipped on reading, so a rewrite from the parsed list would indeed
        // have lost it.
        QCOMPARE(knownUids(prefs_->knownAccounts()), QStringLiteral("R,G"));
    }

    void readsDamagedKnownAccountsTolerantly_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expectedUids");
        // Text that is not a JSON array as a whole gives an empty list, without an exception.
        QTest::newRow("not JSON") << "[{not json"
                                  << "";
        QTest::newRow("not an array") << R"({"uid":"A"})"
                                      << "";
        // The second entry is complete except for its empty uid, which is enough to drop it; the
        // entry beside it is kept.
        QTest::newRow("one valid, one invalid")
            << R"([{"uid":"A","type":"guest","first_seen":"2024-05-01T09:30:00.000Z",)"
               R"("last_seen":"2024-05-01T09:30:00.000Z","source":"session"},)"
               R"({"uid":"","type":"guest","first_seen":"2024-05-01T09:30:00.000Z",)"
               R"("last_seen":"2024-05-01T09:30:00.000Z","source":"session"}])"
            << "A";
    }
    void readsDamagedKnownAccountsTolerantly()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expectedUids);
        prefs_->setValue(QStringLiteral("known_accounts"), stored);
        QCOMPARE(knownUids(prefs_->knownAccounts()), expectedUids);
        // Remembering starts over from what could be read.
        prefs_->rememberAccount(QStringLiteral("guest"), QStringLiteral("N"));
        // A damaged list does not block new entries: the new account is stored and comes first.
        QCOMPARE(prefs_->knownAccounts().first().uid, QStringLiteral("N"));
    }

    void knownAccountsOfAForeignTypeReadAsEmpty()
    {
        // The explicit qint64 stores a number under a key that holds text. Other typed reads throw
        // on such a value, but this list reads as empty and the next remembered account replaces
        // the number.
        prefs_->setValue<qint64>(QStringLiteral("known_accounts"), 3);
        QVERIFY(prefs_->knownAccounts().isEmpty());
        prefs_->rememberAccount(QStringLiteral("guest"), QStringLiteral("A"));
        QCOMPARE(knownUids(prefs_->knownAccounts()), QStringLiteral("A"));
    }

    void cachesTheUpdateUrgencyOfOneVersion_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<QString>("version");
        QTest::addColumn<std::optional<QString>>("expected");
        using Text = std::optional<QString>;
        // The stored text is a version, one blank and the urgency, and it counts only for exactly
        // that version.
        QTest::newRow("same version") << Text("1.4.0 required") << "1.4.0" << Text("required");
        QTest::newRow("other version") << Text("1.4.0 required") << "1.4.1" << Text();
        // Any other shape, be it a third word, a second blank or a missing urgency, is treated as
        // if nothing were cached.
        QTest::newRow("three words") << Text("1.4.0 required now") << "1.4.0" << Text();
        QTest::newRow("two blanks") << Text("1.4.0  required") << "1.4.0" << Text();
        QTest::newRow("one word") << Text("1.4.0") << "1.4.0" << Text();
        QTest::newRow("absent") << Text() << "1.4.0" << Text();
    }
    void cachesTheUpdateUrgencyOfOneVersion()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(QString, version);
        QFETCH(std::optional<QString>, expected);
        if (stored)
            prefs_->setValue(QStringLiteral("desktop_update_urgency"), *stored);
        QCOMPARE(cachedUpdateUrgency(*prefs_, version), expected);
    }

    void newUpdateUrgencyReplacesTheCachedVersion()
    {
        cacheUpdateUrgency(*prefs_, QStringLiteral("1.4.0"), QStringLiteral("none"));
        // There is one key for all versions, so storing 1.5.0 drops what was known about 1.4.0.
        cacheUpdateUrgency(*prefs_, QStringLiteral("1.5.0"), QStringLiteral("recommended"));
        QCOMPARE(prefs_->value<QString>(QStringLiteral("desktop_update_urgency")),
            QStringLiteral("1.5.0 recommended"));
        QCOMPARE(cachedUpdateUrgency(*prefs_, QStringLiteral("1.4.0")), std::nullopt);
        QCOMPARE(
            cachedUpdateUrgency(*prefs_, QStringLiteral("1.5.0")), QStringLiteral("recommended"));
    }

    void clearsOnlyTheDeletedAccountsPreferences_data()
    {
        // This preference holds a uid as its value and not in its name, so whether it is cleared
        // depends on what is stored: "A" goes with the deleted account, "B" stays.
        QTest::addColumn<QString>("recoveryUid");
        QTest::addColumn<bool>("recoveryKept");
        QTest::newRow("recovery pending for the deleted account") << "A" << false;
        QTest::newRow("recovery pending for another account") << "B" << true;
    }
    void clearsOnlyTheDeletedAccountsPreferences()
    {
        QFETCH(QString, recoveryUid);
        QFETCH(bool, recoveryKept);
        MosaSharedPreferences &p = *prefs_;
        p.rememberAccount(QStringLiteral("registered"), QStringLiteral("B"));
        p.rememberAccount(QStringLiteral("guest"), QStringLiteral("A"));
        p.setValue(QStringLiteral("recovery_pending_uid"), recoveryUid);
        // Every key under the name it has always been stored under; the features declare which
        // of them belong to the account.
        const QStringList deviceKeys = { "desktop_access_allowed_B",
            "migration_mode_B",
            "running_timer_started_at_B",
            "theme_mode",
            "selected_currency",
            "selected_language",
            "first_launch_timestamp",
            "tab_projects_grid_view_enabled",
            "tab_wishlist_grid_view_enabled",
            "projects_sort_type",
            "colors_tab_drill_type",
            "catalogue_hint_seen",
            "stats_money_hidden",
            "spares_review_kept",
            "desktop_update_urgency",
            "analytics_device_id" };
        // Two kinds of keys belong to the account: those that describe whoever is signed in, with
        // no uid in the name, and those that end in the deleted uid. So running_timer_started_at_A
        // goes, while running_timer_started_at_B is among the device keys.
        const QStringList accountKeys = { "sponsor_tier",
            "running_timer_project_id",
            "running_timer_started_at",
            "running_timer_resumed_at",
            "running_timer_worked_before",
            "running_timer_paused_at",
            "running_timer_session_id",
            "running_timer_project_id_A",
            "running_timer_started_at_A",
            "running_timer_resumed_at_A",
            "running_timer_worked_before_A",
            "running_timer_paused_at_A",
            "running_timer_session_id_A",
            "account_nudge_last_prompt_timestamp",
            "account_nudge_dismiss_count",
            "account_nudge_milestone_5_projects",
            "account_nudge_project_count_at_dismiss",
            "signed_in_account_type",
            "signed_in_email",
            "migration_mode_A",
            "desktop_access_allowed_A" };
        // Every key gets the same text whatever its real type, because afterwards only its
        // presence is checked.
        for (const QString &key : deviceKeys + accountKeys)
            p.setValue(key, QStringLiteral("value"));
        // This key and the theme are read back with their types below, so the text from the loop
        // is replaced by fitting values.
        p.setValue(QStringLiteral("desktop_access_allowed_B"), true);
        p.setThemeMode(QStringLiteral("dark"));

        p.clearAccountScopedPrefs(QStringLiteral("A"));

        // The key is given as the message, since a failure inside the loop would not tell which
        // key it was about.
        for (const QString &key : accountKeys)
            QVERIFY2(!p.contains(key), qPrintable(key));
        for (const QString &key : deviceKeys)
            QVERIFY2(p.contains(key), qPrintable(key));
        QCOMPARE(p.contains(QStringLiteral("recovery_pending_uid")), recoveryKept);
        // The account list is shared by all accounts: the entry for A is taken out and B remains.
        QCOMPARE(knownUids(p.knownAccounts()), QStringLiteral("B"));
        QVERIFY(p.get(kDesktopAccessAllowed.of(QStringLiteral("B"))));
        QCOMPARE(p.themeMode(), QStringLiteral("dark"));
    }

    void clearingAnUnknownAccountLeavesTheKnownList()
    {
        prefs_->rememberAccount(QStringLiteral("guest"), QStringLiteral("B"));
        // The two blanks at the end do not change the parsed list but would be lost in a rewrite,
        // so unchanged text proves that nothing was written.
        prefs_->setValue(
            QStringLiteral("known_accounts"), rawKnownAccounts() + QStringLiteral("  "));
        const QString before = rawKnownAccounts();
        prefs_->clearAccountScopedPrefs(QStringLiteral("A"));
        QCOMPARE(rawKnownAccounts(), before);
    }

    void tellsTheTypeOfALostSession_data()
    {
        QTest::addColumn<std::optional<QString>>("signedInType");
        QTest::addColumn<QString>("otherKey");
        QTest::addColumn<std::optional<QString>>("expected");
        using Text = std::optional<QString>;
        // A stored sign-in type is the better source and wins over the migration key.
        QTest::newRow("signed-in type kept")
            << Text("registered") << "migration_mode_A" << Text("registered");
        // A key starting with the migration prefix shows that some account was there, but not its
        // type, hence "unknown".
        QTest::newRow("only a migration mode") << Text() << "migration_mode_A" << Text("unknown");
        // The prefix alone is enough; no uid has to follow it.
        QTest::newRow("bare migration prefix") << Text() << "migration_mode_" << Text("unknown");
        QTest::newRow("nothing") << Text() << "theme_mode" << Text();
        // The prefix counts only at the start of the name.
        QTest::newRow("prefix inside another key") << Text() << "old_migration_mode_A" << Text();
    }
    void tellsTheTypeOfALostSession()
    {
        QFETCH(std::optional<QString>, signedInType);
        QFETCH(QString, otherKey);
        QFETCH(std::optional<QString>, expected);
        // In the rows without a type this passes an absent value, which leaves the key unset.
        prefs_->setSignedInAccountType(signedInType);
        prefs_->setValue(otherKey, QStringLiteral("powersync"));
        QCOMPARE(prefs_->lostSessionAccountType(), expected);
    }

    void settersGivenAbsentRemoveTheirKey()
    {
        MosaSharedPreferences &p = *prefs_;
        p.setSelectedLanguage(QStringLiteral("fr"));
        p.setSignedInEmail(QStringLiteral("a@example.com"));
        p.set(kSponsorTier, QStringLiteral("gold"));
        // Each kind of setter gets a value first: the named accessors, the typed keys and the
        // plain setValue().
        p.set(kNudgeLastPromptTimestamp, 10);
        p.setValue(QStringLiteral("recovery_pending_uid"), QStringLiteral("A"));
        QCOMPARE(p.recoveryPendingUid(), QStringLiteral("A"));
        QCOMPARE(p.get(kNudgeLastPromptTimestamp), 10);

        p.setSelectedLanguage(std::nullopt);
        p.setSignedInEmail(std::nullopt);
        p.set(kSponsorTier, std::nullopt);
        p.set(kNudgeLastPromptTimestamp, std::nullopt);
        p.clearRecoveryPendingUid();
        // An empty key list shows that the entries were removed and not kept with an empty or null
        // value.
        QVERIFY(p.keys().isEmpty());
    }

    void appendsEverySparesReviewMark()
    {
        SparesReviewMemory memory(prefs_.get());
        memory.keep(QStringLiteral("kit-1"), DrillType::Round);
        // The same mark is kept twice on purpose: the list is appended to without looking for
        // duplicates.
        memory.keep(QStringLiteral("kit-1"), DrillType::Round);
        memory.keep(QStringLiteral("kit 2"), DrillType::Square);
        QVERIFY(memory.isKept(QStringLiteral("kit-1"), DrillType::Round));
        // A mark holds for one drill type only, so the round mark says nothing about square
        // drills.
        QVERIFY(!memory.isKept(QStringLiteral("kit-1"), DrillType::Square));
        QVERIFY(memory.isKept(QStringLiteral("kit 2"), DrillType::Square));
        // Each entry is the id, a blank and the drill type. The id may hold a blank itself, as in
        // "kit 2 Square".
        QCOMPARE(prefs_->value<QStringList>(QStringLiteral("spares_review_kept")),
            (QStringList { "kit-1 Round", "kit-1 Round", "kit 2 Square" }));
    }

    void valuesSurviveReopeningWithTheirTypes()
    {
        // 9007199254740993, the first whole number a double cannot hold. A detour through double
        // would bring back 9007199254740992.
        const qint64 beyondDouble = (qint64(1) << 53) + 1;
        const qint64 largest = std::numeric_limits<qint64>::max();
        // Characters with a meaning of their own in the INI file: a leading @, commas, quotes, a
        // semicolon, an equals sign, a backslash and a line break, along with letters beyond
        // ASCII.
        const QString awkward = QStringLiteral("@a, \"b\"; c=d \\ é € ʼ\nnext");
        // The comma inside an item, the empty item and the quotes would all be at risk if the list
        // were written as plain comma-separated text.
        const QStringList list = { "a,b", "", "@x", "\"q\"", "single" };
        MosaSharedPreferences &p = *prefs_;
        p.setThemeMode(QStringLiteral("dark"));
        p.setSignedInEmail(awkward);
        p.set(kNudgeLastPromptTimestamp, beyondDouble);
        p.set(kNudgeProjectCountAtDismiss, largest);
        p.set(kNudgeDismissCount, -3);
        p.set(kWishlistGridView, true);
        p.set(kStatsMoneyHidden, false);
        p.setValue(QStringLiteral("spares_review_kept"), list);
        // A list of one item is a case of its own, because QSettings reads an INI list with a
        // single entry back as a plain text.
        p.setValue(QStringLiteral("one_item_list"), QStringList { "only" });
        p.setValue(QStringLiteral("number_like_text"), QStringLiteral("42"));
        p.setValue(QStringLiteral("flag_like_text"), QStringLiteral("true"));
        p.rememberAccount(QStringLiteral("guest"), QStringLiteral("A"));
        p.setValue(QStringLiteral("json_text"), QStringLiteral("{\"a\":\"b,c\"}"));
        // QSettings takes a slash in a key as a group separator, so a uid with slashes has to find
        // its way back to the same key.
        p.set(kDesktopAccessAllowed.of(QStringLiteral("user/with/slashes")), true);
        // Taken before reopening, to compare the stored accounts with what the open store had
        // given.
        const auto accounts = p.knownAccounts();

        reopen();
        // Makes sure that the copy really holds data before the values are read.
        QVERIFY(QFile(filePath()).size() > 0);

        MosaSharedPreferences &q = *prefs_;
        QCOMPARE(q.themeMode(), QStringLiteral("dark"));
        QCOMPARE(q.signedInEmail(), awkward);
        QCOMPARE(q.get(kNudgeLastPromptTimestamp), beyondDouble);
        QCOMPARE(q.get(kNudgeProjectCountAtDismiss), largest);
        QCOMPARE(q.get(kNudgeDismissCount), -3);
        QVERIFY(q.get(kWishlistGridView));
        // Reads the stored value itself: the typed key would give false even if the entry had been
        // lost.
        QCOMPARE(q.value<bool>(QStringLiteral("stats_money_hidden")), false);
        QCOMPARE(q.value<QStringList>(QStringLiteral("spares_review_kept")), list);
        QCOMPARE(q.value<QStringList>(QStringLiteral("one_item_list")), QStringList { "only" });
        QCOMPARE(q.value<QString>(QStringLiteral("number_like_text")), QStringLiteral("42"));
        QCOMPARE(q.value<QString>(QStringLiteral("flag_like_text")), QStringLiteral("true"));
        QCOMPARE(q.knownAccounts(), accounts);
        QCOMPARE(q.value<QString>(QStringLiteral("json_text")), QStringLiteral("{\"a\":\"b,c\"}"));
        QVERIFY(q.get(kDesktopAccessAllowed.of(QStringLiteral("user/with/slashes"))));

        // Texts that look like numbers or flags stay texts, and the other way round.
        QVERIFY_THROWS_EXCEPTION(
            PreferenceTypeError, (void)q.value<qint64>(QStringLiteral("number_like_text")));
        QVERIFY_THROWS_EXCEPTION(
            PreferenceTypeError, (void)q.value<bool>(QStringLiteral("flag_like_text")));
        QVERIFY_THROWS_EXCEPTION(
            PreferenceTypeError, (void)q.value<QString>(QStringLiteral("stats_money_hidden")));
        QVERIFY_THROWS_EXCEPTION(
            PreferenceTypeError, (void)q.value<QString>(QStringLiteral("one_item_list")));
    }

    void typedKeysKeepTheStoredNamesAndForms()
    {
        // A file as the store has always written it: each value's JSON text under its name.
        prefs_.reset();
        {
            // The inner block ends the life of this QSettings object, so its values are written
            // out before the store opens the file.
            QSettings file(filePath(), QSettings::IniFormat);
            // The quotes are part of the stored value: a text is kept as a JSON string, while the
            // number further down has none.
            file.setValue(QStringLiteral("selected_currency"), QStringLiteral("\"EUR\""));
            file.setValue(QStringLiteral("analytics_device_id"), QStringLiteral("\"did-01\""));
            // The value is itself JSON text, so it is encoded once more: its inner quotes are
            // escaped and the whole is put in quotes.
            file.setValue(QStringLiteral("remote_config_values"),
                QStringLiteral("\"{\\\"a\\\":\\\"b\\\"}\""));
            file.setValue(
                QStringLiteral("remote_config_fetched_at"), QStringLiteral("1714555800000"));
        }
        prefs_ = open();
        QCOMPARE(prefs_->get(kSelectedCurrency), QStringLiteral("EUR"));
        QCOMPARE(prefs_->get(AnalyticsCollectorClient::kDeviceId), QStringLiteral("did-01"));
        QCOMPARE(
            prefs_->get(RemoteConfigClient::kValuesPreference), QStringLiteral("{\"a\":\"b\"}"));
        QCOMPARE(prefs_->get(RemoteConfigClient::kFetchedAtPreference), qint64(1714555800000));

        // What the typed keys write is the same text under the same name.
        prefs_->set(kSelectedCurrency, QStringLiteral("JPY"));
        // Given an absent value the typed key is removed, which the check on the file below
        // confirms.
        prefs_->set(AnalyticsCollectorClient::kDeviceId, std::nullopt);
        prefs_->set(RemoteConfigClient::kValuesPreference, QStringLiteral("{\"c\":\"d\"}"));
        // 2 to the power of 53, which must appear in the file with all its digits,
        // 9007199254740992, and not in exponent form.
        prefs_->set(RemoteConfigClient::kFetchedAtPreference, qint64(1) << 53);
        // Closing the store writes the file, so this has to come before it is read below.
        prefs_.reset();
        QSettings file(filePath(), QSettings::IniFormat);
        QCOMPARE(
            file.value(QStringLiteral("selected_currency")), QVariant(QStringLiteral("\"JPY\"")));
        QVERIFY(!file.contains(QStringLiteral("analytics_device_id")));
        QCOMPARE(file.value(QStringLiteral("remote_config_values")),
            QVariant(QStringLiteral("\"{\\\"c\\\":\\\"d\\\"}\"")));
        QCOMPARE(file.value(QStringLiteral("remote_config_fetched_at")),
            QVariant(QStringLiteral("9007199254740992")));
    }

    // The features' keys read what the store's own accessors wrote before the features
    // declared them: the same name, the value's JSON text.
    void featureKeysReadWhatEarlierVersionsStored_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<TypedRead>("read");
        QTest::addColumn<QVariant>("expected");
        // Uses the key's name for the data row too, so a failing row names the preference.
        const auto row
            = [](const char *name, const char *stored, TypedRead read, const QVariant &expected) {
                  QTest::newRow(name)
                      << QString::fromLatin1(name) << QString::fromUtf8(stored) << read << expected;
              };
        row(
            "projects_sort_type",
            "\"nameAZ\"",
            [](const auto &p) { return variantOf(p.get(kProjectsSortType)); },
            QVariant(QStringLiteral("nameAZ")));
        row(
            "tab_wishlist_grid_view_enabled",
            "true",
            [](const auto &p) { return QVariant(p.get(kWishlistGridView)); },
            QVariant(true));
        row(
            "stats_money_hidden",
            "true",
            [](const auto &p) { return QVariant(p.get(kStatsMoneyHidden)); },
            QVariant(true));
        row(
            "spares_review_kept",
            "[\"kit-1 Round\",\"kit 2 Square\"]",
            [](const auto &p) { return QVariant(p.get(kSparesReviewKept)); },
            QVariant(QStringList { "kit-1 Round", "kit 2 Square" }));
        row(
            "sponsor_tier",
            "\"ruby\"",
            [](const auto &p) { return variantOf(p.get(kSponsorTier)); },
            QVariant(QStringLiteral("ruby")));
        row(
            "account_nudge_dismiss_count",
            "3",
            [](const auto &p) { return QVariant(p.get(kNudgeDismissCount)); },
            QVariant(qint64(3)));
        row(
            "account_nudge_last_prompt_timestamp",
            "1714555800000",
            [](const auto &p) { return variantOf(p.get(kNudgeLastPromptTimestamp)); },
            QVariant(qint64(1714555800000)));
        // of() puts the uid after the key's prefix, so "u1" must lead to exactly this stored name.
        row(
            "desktop_access_allowed_u1",
            "true",
            [](const auto &p) {
                return QVariant(p.get(kDesktopAccessAllowed.of(QStringLiteral("u1"))));
            },
            QVariant(true));
        // Goes through the helper, because the stored text joins a version and an urgency: asked
        // for 2.4.0, "2.4.0 required" gives "required".
        row(
            "desktop_update_urgency",
            "\"2.4.0 required\"",
            [](const auto &p) {
                return variantOf(cachedUpdateUrgency(p, QStringLiteral("2.4.0")));
            },
            QVariant(QStringLiteral("required")));
    }
    void featureKeysReadWhatEarlierVersionsStored()
    {
        QFETCH(QString, name);
        QFETCH(QString, stored);
        QFETCH(TypedRead, read);
        QFETCH(QVariant, expected);
        // The store is closed before the file is changed from outside, and opened again afterwards
        // to read what was put there.
        prefs_.reset();
        {
            QSettings file(filePath(), QSettings::IniFormat);
            file.setValue(name, stored);
        }
        prefs_ = open();
        QCOMPARE(read(*prefs_), expected);
    }

    void typedKeysGiveTheirDefaultAndRefuseAForeignForm()
    {
        QCOMPARE(prefs_->get(kSelectedCurrency), QStringLiteral("USD"));
        QVERIFY(!prefs_->contains(kSelectedCurrency));
        QCOMPARE(prefs_->get(AnalyticsCollectorClient::kDeviceId), std::nullopt);
        // The untyped setter takes any form, so it can put a number where the key expects a text.
        prefs_->setValue<qint64>(QStringLiteral("selected_currency"), 978);
        prefs_->setValue<bool>(QStringLiteral("remote_config_fetched_at"), true);
        QVERIFY(prefs_->contains(kSelectedCurrency));
        // A wrong form is not covered up by the default: the key exists, and reading it throws.
        QVERIFY_THROWS_EXCEPTION(PreferenceTypeError, (void)prefs_->get(kSelectedCurrency));
        QVERIFY_THROWS_EXCEPTION(
            PreferenceTypeError, (void)prefs_->get(RemoteConfigClient::kFetchedAtPreference));
    }

    void syncWritesTheFileAtOnce()
    {
        prefs_->setThemeMode(QStringLiteral("light"));
        // The store stays open, so closing it is not what puts the theme into the file; sync()
        // also has to report success.
        QVERIFY(prefs_->sync());
        QSettings file(filePath(), QSettings::IniFormat);
        QVERIFY(file.contains(QStringLiteral("theme_mode")));
    }

    // A file edited by hand: the start takes an unreadable theme or language as never chosen,
    // says so in the log, and leaves every readable value alone.
    void forgetsAnUnreadableThemeOrLanguage_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("forgotten");
        // Without quotes the text is not JSON. The next row, 49, is valid JSON but a number, and
        // both are taken as never chosen.
        QTest::newRow("language not JSON") << "selected_language"
                                           << "de" << true;
        QTest::newRow("language as a number") << "selected_language"
                                              << "49" << true;
        QTest::newRow("theme as plain text") << "theme_mode"
                                             << "dark" << true;
        QTest::newRow("theme as a flag") << "theme_mode"
                                         << "true" << true;
        QTest::newRow("language as JSON text") << "selected_language"
                                               << "\"de\"" << false;
        // A readable text stays even if no theme has that name: only the form is judged here, not
        // the meaning.
        QTest::newRow("unknown theme name in JSON") << "theme_mode"
                                                    << "\"purple\"" << false;
    }
    void forgetsAnUnreadableThemeOrLanguage()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(bool, forgotten);
        prefs_.reset();
        {
            QSettings other(filePath(), QSettings::IniFormat);
            other.setValue(key, stored);
            // Another unreadable value, which must still be there at the end.
            other.setValue(QStringLiteral("catalogue_hint_seen"), QStringLiteral("oops"));
        }
        prefs_ = open();
        // Created after the store is opened, so that it covers the call below.
        test::LogCapture log;

        prefs_->forgetUnreadableThemeAndLanguage();

        QCOMPARE(prefs_->contains(key), !forgotten);
        // The warning names the key, so the owner of the file can find the entry. A readable value
        // must not cause such a line.
        QCOMPARE(log.count(test::LogCapture::Level::warning,
                     QStringLiteral("Taking the stored value as not set: Preference ") + key),
            forgotten ? 1 : 0);
        if (forgotten) {
            // Both give their defaults: one was just forgotten and the other was never set, so
            // neither read throws.
            QCOMPARE(prefs_->selectedLanguage(), std::nullopt);
            QCOMPARE(prefs_->themeMode(), QStringLiteral("system"));
        }
        // Only the theme and the language are taken as absent.
        QVERIFY(prefs_->contains(QStringLiteral("catalogue_hint_seen")));
    }

    void reportsAValueOfAnotherTypeNamingTheKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("foreign");
        QTest::newRow("theme as a number") << "theme_mode" << QVariant(QStringLiteral("7"));
        QTest::newRow("theme as plain text") << "theme_mode" << QVariant(QStringLiteral("dark"));
        // Digits in quotes are a JSON text and are not converted to a number.
        QTest::newRow("timestamp as text")
            << "first_launch_timestamp" << QVariant(QStringLiteral("\"1714555800000\""));
        // A fraction is refused, not rounded to a whole number of milliseconds.
        QTest::newRow("timestamp as a fraction")
            << "first_launch_timestamp" << QVariant(QStringLiteral("1.5"));
        // 2 to the power of 64 minus 1, beyond the largest signed 64-bit value, so it must be
        // refused and not wrap around to a negative time.
        QTest::newRow("timestamp beyond 64 bits")
            << "first_launch_timestamp" << QVariant(QStringLiteral("18446744073709551615"));
        QTest::newRow("flag as a number") << "stats_money_hidden" << QVariant(QStringLiteral("1"));
        QTest::newRow("list as text") << "spares_review_kept" << QVariant(QStringLiteral("\"a\""));
        QTest::newRow("list of numbers") << "spares_review_kept" << QVariant(QStringLiteral("[1]"));
        // Written by QSettings as a list of its own and not as JSON text, which is the form the
        // store expects.
        QTest::newRow("list written as an INI list")
            << "spares_review_kept" << QVariant(QStringList { "a", "b" });
    }
    void reportsAValueOfAnotherTypeNamingTheKey()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, foreign);
        prefs_.reset();
        {
            QSettings other(filePath(), QSettings::IniFormat);
            other.setValue(key, foreign);
        }
        prefs_ = open();
        // Picks the accessor that belongs to the key, so the error comes from the same call the
        // application makes. The last branch serves the three list rows.
        const auto read = [&] {
            if (key == u"theme_mode")
                (void)prefs_->themeMode();
            else if (key == u"first_launch_timestamp")
                (void)prefs_->firstLaunchTimestamp();
            else if (key == u"stats_money_hidden")
                (void)prefs_->get(kStatsMoneyHidden);
            else
                (void)prefs_->get(kSparesReviewKept);
        };
        // Caught by hand because the exception itself is examined: it must give the key on its own
        // and also name it in the message.
        try {
            read();
            QFAIL("a value of another type was read without an error");
        } catch (const PreferenceTypeError &error) {
            QCOMPARE(error.key(), key);
            QVERIFY(QString::fromUtf8(error.what()).contains(key));
        }
    }
};

MOSALO_TEST(MosaSharedPreferencesTest)
#include "mosa_shared_preferences_test.moc"
