/*
 * Runs the sponsor service against a real account database and temporary preferences. A test
 * usually puts a tier into the preferences, a JSON row into the database, or both, then
 * initializes the service and waits until its tier and the stored preference agree with the row.
 * The cached preference is shown first and the synced row replaces it later, so results from the
 * database are polled for. Where nothing should happen, the tests pause for a short time and then
 * check that the tier, the preference and the signal count stayed the same.
 */
#include "repos/sponsor_service.h"

#include "platform/sync/sqlite_sync_database.h"
#include "services/mosa_shared_preferences.h"
#include "support/account_database_fixture.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/sync_test_device.h"
#include "support/temp_preferences.h"
#include "support/test_registry.h"
#include "sync/sync_schema.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace mosalo;
using namespace std::chrono_literals;

// Registers the tier with Qt's meta-type system for use as a column in test data. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(mosalo::SponsorTier)

namespace {

const QString kSponsorUid = QStringLiteral("u1");
// The row id starts with the user id, so it must change together with kSponsorUid.
const QString kSponsorRowId = QStringLiteral("u1:sponsor");
const QString kParseError
    = QStringLiteral("SponsorService: Error parsing the synced sponsor row: ");

} // namespace

class SponsorServiceTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::AccountDatabaseFixture> account_;
    std::shared_ptr<SyncDatabase> database_;
    std::unique_ptr<test::TempPreferences> preferences_;

    MosaSharedPreferences &preferences() { return preferences_->preferences(); }

    // By default the service belongs to the user whose row writeRow() fills; passing std::nullopt
    // makes one without a user.
    std::unique_ptr<SponsorService> make(std::optional<QString> uid = kSponsorUid)
    {
        return std::make_unique<SponsorService>(database_, preferences(), std::move(uid));
    }

    // Returns once the write is done. Tests call it again for the same id to change the row under
    // a running service.
    void writeRow(const QString &data)
    {
        test::awaitTask(database_->execute(kWriteConfigurationSql,
            { kSponsorRowId.toStdString(), "sponsor", data.toStdString() }));
    }

private Q_SLOTS:
    void init()
    {
        preferences_ = std::make_unique<test::TempPreferences>();
        account_ = std::make_unique<test::AccountDatabaseFixture>();
        database_ = account_->database();
    }

    // The shared database handle is let go before the fixture it came from. Services are locals of
    // the tests and are gone by then.
    void cleanup()
    {
        database_.reset();
        account_.reset();
        preferences_.reset();
    }

    // Cache and row differ on purpose, so that both steps can be seen.
    void showsTheCachedTierBeforeTheDatabaseAnswers()
    {
        preferences().set(kSponsorTier, QStringLiteral("sapphire"));
        writeRow(QStringLiteral("{\"tier\":\"diamond\"}"));
        auto service = make();
        QSignalSpy changed(service.get(), &SponsorTierSource::tierChanged);
        service->initialize();
        QCOMPARE(service->currentTier(), SponsorTier::sapphire);
        QVERIFY(test::eventually([&] { return service->currentTier() == SponsorTier::diamond; }));
        QCOMPARE(preferences().get(kSponsorTier), QStringLiteral("diamond"));
        // One signal for the cached sapphire and one for diamond from the row; the spy was
        // attached before initialize() to catch the first.
        QCOMPARE(changed.count(), 2);
        service->close();
    }

    // A null "stored" string means that the preference must be gone, which is not the same as an
    // empty one.
    void followsTheSyncedRow_data()
    {
        QTest::addColumn<bool>("hasRow");
        QTest::addColumn<QString>("data");
        QTest::addColumn<SponsorTier>("tier");
        QTest::addColumn<QString>("stored");
        QTest::newRow("diamond") << true << "{\"tier\":\"diamond\"}" << SponsorTier::diamond
                                 << "diamond";
        QTest::newRow("ruby") << true << "{\"tier\":\"ruby\"}" << SponsorTier::ruby << "ruby";
        QTest::newRow("no row") << false << "" << SponsorTier::none << QString();
        QTest::newRow("empty object") << true << "{}" << SponsorTier::none << QString();
        QTest::newRow("null tier") << true << "{\"tier\":null}" << SponsorTier::none << QString();
        QTest::newRow("empty data") << true << "" << SponsorTier::none << QString();
        QTest::newRow("not an object") << true << "[\"ruby\"]" << SponsorTier::none << QString();
        // The preference keeps the text as it came, while the tier shown falls back to none.
        QTest::newRow("unrecognised text is stored unchanged")
            << true << "{\"tier\":\"Platinum\"}" << SponsorTier::none << "Platinum";
    }

    void followsTheSyncedRow()
    {
        QFETCH(bool, hasRow);
        QFETCH(QString, data);
        QFETCH(SponsorTier, tier);
        QFETCH(QString, stored);
        test::LogCapture log;
        // Starting from sapphire makes the rows that expect none meaningful: the service has to
        // clear the old tier and preference, not merely begin empty.
        preferences().set(kSponsorTier, QStringLiteral("sapphire"));
        if (hasRow)
            writeRow(data);
        auto service = make();
        service->initialize();
        const std::optional<QString> expectedPreference
            = stored.isNull() ? std::nullopt : std::optional(stored);
        QVERIFY(test::eventually([&] {
            return service->currentTier() == tier
                && preferences().get(kSponsorTier) == expectedPreference;
        }));
        // Empty data and a JSON array count as having no tier, not as errors.
        QVERIFY(log.lines(test::LogCapture::Level::error).isEmpty());
        service->close();
    }

    void anUnreadableRowLogsOnceAndKeepsTheTier_data()
    {
        QTest::addColumn<QString>("data");
        QTest::newRow("tier is a number") << "{\"tier\":3}";
        QTest::newRow("not JSON") << "{tier";
    }

    // A valid row comes first, so there is a known tier to keep when the bad one arrives.
    void anUnreadableRowLogsOnceAndKeepsTheTier()
    {
        QFETCH(QString, data);
        test::LogCapture log;
        writeRow(QStringLiteral("{\"tier\":\"ruby\"}"));
        auto service = make();
        service->initialize();
        QVERIFY(test::eventually([&] { return service->currentTier() == SponsorTier::ruby; }));
        QSignalSpy changed(service.get(), &SponsorTierSource::tierChanged);

        writeRow(data);
        QVERIFY(test::eventually(
            [&] { return log.count(test::LogCapture::Level::error, kParseError) > 0; }));
        // The wait above ends at the first log line; the pause gives a repeated one time to appear
        // before the exact count.
        test::pauseFor(50ms);
        QCOMPARE(log.count(test::LogCapture::Level::error, kParseError), 1);
        QCOMPARE(service->currentTier(), SponsorTier::ruby);
        QCOMPARE(preferences().get(kSponsorTier), QStringLiteral("ruby"));
        QCOMPARE(changed.count(), 0);
        service->close();
    }

    // The row says diamond, so a service that read it without a user id would move away from the
    // cached ruby.
    void withoutAUserIdShowsOnlyTheCachedTier()
    {
        preferences().set(kSponsorTier, QStringLiteral("ruby"));
        writeRow(QStringLiteral("{\"tier\":\"diamond\"}"));
        auto service = make(std::nullopt);
        service->initialize();
        // There is no change to wait for, so the test gives a wrong update time to show itself.
        test::pauseFor(100ms);
        QCOMPARE(service->currentTier(), SponsorTier::ruby);
        QCOMPARE(preferences().get(kSponsorTier), QStringLiteral("ruby"));
        service->close();
    }

    // The database stays open after the service closes, so the last write is a real change that
    // the service has to ignore.
    void announcesNothingAfterCloseEvenWhenClosedTwice()
    {
        writeRow(QStringLiteral("{\"tier\":\"ruby\"}"));
        auto service = make();
        service->initialize();
        QVERIFY(test::eventually([&] { return service->currentTier() == SponsorTier::ruby; }));
        QSignalSpy changed(service.get(), &SponsorTierSource::tierChanged);
        service->close();
        service->close();
        QVERIFY(service->isClosed());
        writeRow(QStringLiteral("{\"tier\":\"diamond\"}"));
        test::pauseFor(100ms);
        QCOMPARE(service->currentTier(), SponsorTier::ruby);
        QCOMPARE(preferences().get(kSponsorTier), QStringLiteral("ruby"));
        QCOMPARE(changed.count(), 0);
    }
};

MOSALO_TEST(SponsorServiceTest)
#include "sponsor_service_test.moc"
