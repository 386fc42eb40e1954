/*
 * Runs AccountPreferences over a SQLite sync database, the device's own preferences and a clock
 * that stands still. The default currency lives in two places, a setting on the device and a row
 * of the account, and the tests pin down which one wins and when the first row may be written.
 * Syncs are mostly simulated by changing the database status, which brings no data. Expected
 * changes are polled for, while expected silence is checked after a fixed pause. The last test
 * syncs two devices through a server in real time.
 */
#include "repos/account_preferences.h"

#include "platform/sync/sqlite_sync_database.h"
#include "services/default_currency.h"
#include "services/mosa_shared_preferences.h"
#include "support/account_database_fixture.h"
#include "support/auth_server_fixture.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/sync_test_device.h"
#include "support/temp_preferences.h"
#include "support/test_registry.h"
#include "sync/sync_schema.h"
#include "utils/clock.h"
#include "utils/locator.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <set>

using namespace mosalo;
using namespace std::chrono_literals;

namespace {

const QString kUid = QStringLiteral("u1");
// The row id is the user id followed by ":preferences"; the two-device test builds its id in the
// same way.
const QString kRowId = QStringLiteral("u1:preferences");

std::string rowData(const QString &code)
{
    return Json { { "currency", code.toStdString() } }.dump();
}

// Lets a test table write "no region" as empty text, since its column holds plain strings.
std::optional<QString> regionOrNone(const QString &region)
{
    return region.isEmpty() ? std::nullopt : std::optional(region);
}

} // namespace

class AccountPreferencesTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::AccountDatabaseFixture> account_;
    std::shared_ptr<SqliteSyncDatabase> database_;
    std::unique_ptr<test::TempPreferences> preferences_;
    std::shared_ptr<ManualClock> clock_;

    MosaSharedPreferences &preferences() { return preferences_->preferences(); }

    // The region is copied into the callback, so it stays readable for as long as the object keeps
    // the callback. The default "DE" makes EUR the currency of a first row.
    std::unique_ptr<AccountPreferences> make(std::optional<QString> region = QStringLiteral("DE"))
    {
        return std::make_unique<AccountPreferences>(
            database_, preferences(), kUid, [region] { return region; });
    }

    // The sync client reports a completed sync at `at`.
    void syncedAt(const QDateTime &at)
    {
        database_->changeStatus([&](SyncStatus &status) {
            status.lastSyncedAt = at;
            status.hasSynced = true;
        });
    }

    // The currency code the preferences row holds, absent without a row.
    std::optional<QString> storedCode()
    {
        const auto row = test::awaitTask(
            database_->getOptional(QStringLiteral("SELECT data FROM configuration WHERE id = ?"),
                { kRowId.toStdString() }));
        if (!row)
            return std::nullopt;
        const Json data = Json::parse((*row)["data"].get<std::string>());
        return QString::fromStdString(data["currency"].get<std::string>());
    }

    void writeRow(const std::string &data)
    {
        test::awaitTask(database_->execute(
            kWriteConfigurationSql, { kRowId.toStdString(), "preferences", data }));
    }

    // Adds a started kit. An absent amount or currency becomes a JSON null and so an SQL NULL,
    // which is what marks a kit as having no amount or no currency of its own.
    void insertKit(const QString &id,
        std::optional<double> cost,
        std::optional<double> priceSold,
        std::optional<QString> currency)
    {
        const auto orNull = [](const auto &value) { return value ? Json(*value) : Json(); };
        test::awaitTask(database_->execute(
            QStringLiteral(
                "INSERT INTO projects (id, projectName, status, cost, priceSold, currency) "
                "VALUES (?, ?, ?, ?, ?, ?)"),
            { id.toStdString(),
                "Kit " + id.toStdString(),
                "started",
                orNull(cost),
                orNull(priceSold),
                currency ? Json(currency->toStdString()) : Json() }));
    }

    // The kit's currency column as JSON text: "\"USD\"" or "null".
    QString kitCurrency(const QString &id)
    {
        const SqlRow row = test::awaitTask(database_->get(
            QStringLiteral("SELECT currency FROM projects WHERE id = ?"), { id.toStdString() }));
        return QString::fromStdString(row["currency"].dump());
    }

    std::vector<CrudEntry> queuedChanges()
    {
        const auto batch = test::awaitTask(database_->getCrudBatch(1000));
        // No batch means that the queue is empty. The limit of 1000 is far above what a test here
        // writes, so one batch holds the whole queue.
        return batch ? batch->crud : std::vector<CrudEntry> {};
    }

private Q_SLOTS:
    void init()
    {
        // Sync ages are measured against this clock, and it does not advance by itself, so 61
        // seconds ago stays exactly that however slowly the test runs.
        clock_ = std::make_shared<ManualClock>(QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC));
        setAppClock(clock_);
        preferences_ = std::make_unique<test::TempPreferences>();
        account_ = std::make_unique<test::AccountDatabaseFixture>();
        database_ = account_->database();
    }

    void cleanup()
    {
        // The test's share of the database goes before the fixture that handed it out, and the app
        // clock is reset so that the next test class does not inherit the fixed time.
        database_.reset();
        account_.reset();
        preferences_.reset();
        setAppClock(nullptr);
    }

    void writesTheFirstRowOnlyAfterAFreshSync_data()
    {
        // Empty for a device where no currency was chosen.
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("hasKit");
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("expected");
        QTest::newRow("new account in Germany") << "" << false << "DE"
                                                << "EUR";
        QTest::newRow("region without a currency") << "" << false << "ZZ"
                                                   << "USD";
        QTest::newRow("no region") << "" << false << ""
                                   << "USD";
        // The kit has an amount but no currency, so its value depends on the default. The first
        // row therefore says USD although the region would give EUR.
        QTest::newRow("account with kits keeps the dollar") << "" << true << "DE"
                                                            << "USD";
        // A choice made on the device goes before the region's currency.
        QTest::newRow("the device's choice") << "GBP" << false << "DE"
                                             << "GBP";
    }

    void writesTheFirstRowOnlyAfterAFreshSync()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, hasKit);
        QFETCH(QString, region);
        QFETCH(QString, expected);
        if (!chosen.isEmpty())
            preferences().set(kSelectedCurrency, chosen);
        if (hasKit)
            insertKit(QStringLiteral("k1"), 10.0, std::nullopt, std::nullopt);
        // A sync that ended before the check started may not have brought the account's row yet.
        syncedAt(clock_->now().addSecs(-61));

        auto account = make(regionOrNone(region));
        account->initialize();
        // Leaves time for a premature write to show. The sync on record is 61 seconds old, so the
        // row must still be missing.
        test::pauseFor(50ms);
        QVERIFY(!storedCode());

        // The clock has not moved, so this sync also lies before the start of the check, yet 5
        // seconds is recent enough to count and the row is written.
        syncedAt(clock_->now().addSecs(-5));
        QVERIFY(test::eventually([&] { return storedCode() == expected; }));
        QVERIFY(test::eventually([&] { return account->defaultCurrency().code == expected; }));
        // The new row is copied back to the device, so row, object and device setting all hold the
        // same code.
        QCOMPARE(preferences().get(kSelectedCurrency), expected);
        account->close();
    }

    void writesAtOnceWhenTheLastSyncIsRecent()
    {
        // Reported before initialize and not followed by another status change, so the check has
        // to look at the status it finds and not just wait for the next one.
        syncedAt(clock_->now().addSecs(-30));
        auto account = make();
        account->initialize();
        QVERIFY(test::eventually([&] { return storedCode() == QStringLiteral("EUR"); }));
        account->close();
    }

    void adoptsTheAccountsRowAndNeverOverwritesIt()
    {
        // Device and account disagree on purpose: CHF here, JPY in the row.
        preferences().set(kSelectedCurrency, QStringLiteral("CHF"));
        writeRow(rowData(QStringLiteral("JPY")));
        // Counted after the row was written, so any difference at the end would come from the
        // object under test.
        const qint64 queuedBefore = test::awaitTask(database_->uploadQueueCount());
        auto account = make();
        // Before initialize the object knows only the device's choice.
        QCOMPARE(account->defaultCurrency().code, QStringLiteral("CHF"));
        QSignalSpy changed(account.get(), &AccountPreferences::changed);
        account->initialize();
        // Gives the first-row check its go-ahead. It must find the existing row and leave it
        // alone.
        syncedAt(clock_->now());

        QVERIFY(test::eventually([&] { return account->defaultCurrency().code == "JPY"; }));
        QCOMPARE(preferences().get(kSelectedCurrency), QStringLiteral("JPY"));
        test::pauseFor(50ms);
        QCOMPARE(storedCode(), QStringLiteral("JPY"));
        // An unchanged queue also rules out a rewrite of the same JPY, which the stored code alone
        // would not show.
        QCOMPARE(test::awaitTask(database_->uploadQueueCount()), queuedBefore);
        QCOMPARE(changed.count(), 1);
        account->close();
    }

    void followsAChangeOfTheRow()
    {
        auto account = make();
        QSignalSpy published(&account->defaultCurrencyStream(), &ReplayingValueBase::changed);
        account->initialize();
        writeRow(rowData(QStringLiteral("SEK")));
        // Waits until SEK has been adopted before writing NOK, so that the two changes are not
        // seen as one.
        QVERIFY(test::eventually([&] { return account->defaultCurrency().code == "SEK"; }));
        writeRow(rowData(QStringLiteral("NOK")));
        QVERIFY(test::eventually([&] { return account->defaultCurrency().code == "NOK"; }));
        QCOMPARE(account->defaultCurrencyStream().value().code, QStringLiteral("NOK"));
        QCOMPARE(preferences().get(kSelectedCurrency), QStringLiteral("NOK"));
        // One announcement for each row; starting up without a row announced nothing.
        QCOMPARE(published.count(), 2);
        account->close();
    }

    void keepsTheDefaultForARowWithoutACurrencyCode_data()
    {
        QTest::addColumn<QString>("data");
        QTest::newRow("empty text") << "";
        QTest::newRow("not JSON") << "{currency";
        QTest::newRow("no currency") << "{}";
        QTest::newRow("not an object") << "[\"EUR\"]";
        // A code in lower case is rejected, not converted to upper case.
        QTest::newRow("lower case") << "{\"currency\":\"eur\"}";
        QTest::newRow("a number") << "{\"currency\":978}";
        // Four letters are too many for a currency code.
        QTest::newRow("too long") << "{\"currency\":\"EURO\"}";
    }

    void keepsTheDefaultForARowWithoutACurrencyCode()
    {
        QFETCH(QString, data);
        preferences().set(kSelectedCurrency, QStringLiteral("CHF"));
        writeRow(data.toStdString());
        auto account = make();
        QSignalSpy changed(account.get(), &AccountPreferences::changed);
        account->initialize();
        // Nothing is expected to happen, so there is no condition to poll for; the pause gives a
        // wrong change time to appear.
        test::pauseFor(100ms);
        QCOMPARE(account->defaultCurrency().code, QStringLiteral("CHF"));
        QCOMPARE(preferences().get(kSelectedCurrency), QStringLiteral("CHF"));
        QCOMPARE(changed.count(), 0);
        // The watch is still running: a readable row that follows is adopted.
        writeRow(rowData(QStringLiteral("EUR")));
        QVERIFY(test::eventually([&] { return account->defaultCurrency().code == "EUR"; }));
        account->close();
    }

    void pinsTheOldCurrencyOnKitsFollowingTheDefaultInOneTransaction()
    {
        // The four kits cover the cases: an amount without a currency ("priced" through its cost,
        // "sold" through its sale price), a currency of its own, and no amount at all. Only the
        // first two follow the default.
        insertKit(QStringLiteral("priced"), 10.0, std::nullopt, std::nullopt);
        insertKit(QStringLiteral("own-currency"), 5.0, std::nullopt, QStringLiteral("GBP"));
        insertKit(QStringLiteral("no-amount"), std::nullopt, std::nullopt, std::nullopt);
        insertKit(QStringLiteral("sold"), std::nullopt, 30.0, std::nullopt);
        auto account = make();
        QCOMPARE(test::awaitTask(account->countKitsFollowingDefault()), 2);
        const size_t queuedBefore = queuedChanges().size();

        // The first currency is the new default, the second the one to write into the kits that
        // follow the old default. A cost of 10 thus stays 10 dollars and does not turn into 10
        // euros.
        test::awaitTask(account->setDefaultCurrency(
            Currency::fromCode(QStringLiteral("EUR")), Currency::fromCode(QStringLiteral("USD"))));

        QCOMPARE(kitCurrency(QStringLiteral("priced")), QStringLiteral("\"USD\""));
        QCOMPARE(kitCurrency(QStringLiteral("sold")), QStringLiteral("\"USD\""));
        QCOMPARE(kitCurrency(QStringLiteral("own-currency")), QStringLiteral("\"GBP\""));
        // Without an amount there is nothing to protect, so the kit stays free to take the new
        // default.
        QCOMPARE(kitCurrency(QStringLiteral("no-amount")), QStringLiteral("null"));
        QCOMPARE(storedCode(), QStringLiteral("EUR"));
        QCOMPARE(account->defaultCurrency().code, QStringLiteral("EUR"));
        QCOMPARE(preferences().get(kSelectedCurrency), QStringLiteral("EUR"));
        // Both kits now carry their own currency, so none follows the default any more.
        QCOMPARE(test::awaitTask(account->countKitsFollowingDefault()), 0);

        const auto queued = queuedChanges();
        // Two kits and the preferences row. An extra entry would mean that a kit which needed no
        // change was written.
        QCOMPARE(queued.size(), queuedBefore + 3);
        std::set<QString> written;
        std::set<std::optional<qint64>> transactions;
        // Skips the changes queued by the setup, so that only those of setDefaultCurrency are
        // examined.
        for (auto entry = queued.begin() + qsizetype(queuedBefore); entry != queued.end();
             ++entry) {
            written.insert(entry->id);
            transactions.insert(entry->transactionId);
        }
        QCOMPARE(written, (std::set<QString> { "priced", "sold", kRowId }));
        // One shared transaction id shows that the kits and the row were committed together; a
        // failure in between cannot leave the new default beside unpinned kits.
        QCOMPARE(transactions.size(), size_t(1));
        account->close();
    }

    void withoutThePinnedCurrencyKitsFollowTheNewDefault()
    {
        insertKit(QStringLiteral("priced"), 10.0, std::nullopt, std::nullopt);
        auto account = make();
        // Without a second currency no kit is touched. The amount of 10 is read in euros from now
        // on, and the kit still counts as following the default.
        test::awaitTask(
            account->setDefaultCurrency(Currency::fromCode(QStringLiteral("EUR")), std::nullopt));
        QCOMPARE(kitCurrency(QStringLiteral("priced")), QStringLiteral("null"));
        QCOMPARE(storedCode(), QStringLiteral("EUR"));
        QCOMPARE(test::awaitTask(account->countKitsFollowingDefault()), 1);
        account->close();
    }

    void settingTheCurrentDefaultAgainAnnouncesNothing()
    {
        // The device setting makes EUR the current default from the start, so the call below
        // brings no new value to announce.
        preferences().set(kSelectedCurrency, QStringLiteral("EUR"));
        auto account = make();
        QSignalSpy changed(account.get(), &AccountPreferences::changed);
        QSignalSpy published(&account->defaultCurrencyStream(), &ReplayingValueBase::changed);
        test::awaitTask(
            account->setDefaultCurrency(Currency::fromCode(QStringLiteral("EUR")), std::nullopt));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(published.count(), 0);
        account->close();
    }

    void afterCloseThePendingCheckWritesAndLogsNothing()
    {
        test::LogCapture log;
        auto account = make();
        QSignalSpy changed(account.get(), &AccountPreferences::changed);
        account->initialize();
        account->close();
        // Closing a second time must do no harm.
        account->close();
        QVERIFY(account->isClosed());

        // Both events would have had an effect on an open object: the sync could trigger the first
        // row with EUR, and the row could be adopted.
        syncedAt(clock_->now());
        writeRow(rowData(QStringLiteral("JPY")));
        test::pauseFor(100ms);
        // This is the row written by the test itself; a check still running could have replaced
        // it.
        QCOMPARE(storedCode(), QStringLiteral("JPY"));
        // USD is the default without a choice on the device, so the JPY row was not picked up.
        QCOMPARE(account->defaultCurrency().code, QStringLiteral("USD"));
        QCOMPARE(changed.count(), 0);
        QVERIFY(log.lines(test::LogCapture::Level::error).isEmpty());
    }

    void logsAFailedFirstRowWriteOnce()
    {
        test::LogCapture log;
        auto account = make();
        account->initialize();
        // Closed behind the object's back so that its write must fail; the sync reported next is
        // what triggers that write.
        test::awaitTask(database_->close());
        syncedAt(clock_->now());
        const QString line = QStringLiteral("Error writing the first preferences row: ");
        QVERIFY(
            test::eventually([&] { return log.count(test::LogCapture::Level::error, line) == 1; }));
        // Leaves time for another attempt, which would log the line a second time.
        test::pauseFor(50ms);
        QCOMPARE(log.count(test::LogCapture::Level::error, line), 1);
        account->close();
    }

    void withoutADatabaseTheDefaultStaysOnTheDevice()
    {
        preferences().set(kSelectedCurrency, QStringLiteral("CHF"));
        // Built without a database and without a region callback, so the device setting is all
        // there is to read and write.
        AccountPreferences account(nullptr, preferences(), kUid);
        account.initialize();
        QCOMPARE(account.defaultCurrency().code, QStringLiteral("CHF"));
        // Asks for CHF to be pinned although there are no kits to pin it on; the call must still
        // complete and save the new default.
        test::awaitTask(account.setDefaultCurrency(
            Currency::fromCode(QStringLiteral("EUR")), Currency::fromCode(QStringLiteral("CHF"))));
        QCOMPARE(account.defaultCurrency().code, QStringLiteral("EUR"));
        QCOMPARE(preferences().get(kSelectedCurrency), QStringLiteral("EUR"));
        QCOMPARE(test::awaitTask(account.countKitsFollowingDefault()), 0);
        account.close();
    }

    void aRowAnotherDeviceSyncedIsFoundAfterTheFirstSync()
    {
        // Real time here: the sync client stamps its syncs with the system clock.
        setAppClock(nullptr);
        auto stand = test::startSyncStandIn();
        QVERIFY(stand);
        const QString uid = QStringLiteral("traveller-9");
        const QString rowId = uid + QStringLiteral(":preferences");
        {
            test::SyncTestDevice phone(stand->baseUrl(), stand->server().auth(), uid);
            phone.run(
                kWriteConfigurationSql, { rowId.toStdString(), "preferences", rowData("JPY") });
            phone.connect();
            // An empty queue means that the upload is finished; leaving the block earlier could
            // lose the row.
            QVERIFY(test::eventually([&] { return phone.queued() == 0; }));
        }

        test::SyncTestDevice laptop(stand->baseUrl(), stand->server().auth(), uid);
        // A shared pointer with an empty owner: it points to the laptop's database without keeping
        // it alive or deleting it. The laptop is declared earlier and so outlives the account
        // object.
        std::shared_ptr<SyncDatabase> database(std::shared_ptr<SyncDatabase>(), &laptop.database());
        AccountPreferences account(
            database, preferences(), uid, [] { return std::optional(QStringLiteral("DE")); });
        // Started before the laptop connects, so the check begins with an empty database. Writing
        // at once would store EUR for the region DE and compete with the phone's JPY.
        account.initialize();
        laptop.connect();

        QVERIFY(test::eventually([&] { return account.defaultCurrency().code == "JPY"; }));
        QCOMPARE(preferences().get(kSelectedCurrency), QStringLiteral("JPY"));
        // Gives a late first-row write time to enter the queue before the queue is checked.
        test::pauseFor(200ms);
        QCOMPARE(laptop.queued(), qint64(0));
        const auto stored = stand->server().syncStore().row(uid, kConfigurationTable, rowId);
        QVERIFY(stored);
        // The server must still hold the phone's exact text, which shows that the laptop did not
        // overwrite it.
        QCOMPARE(Json::parse(stored->toStdString()).value("data", std::string()), rowData("JPY"));
        account.close();
    }
};

MOSALO_TEST(AccountPreferencesTest)
#include "account_preferences_test.moc"
