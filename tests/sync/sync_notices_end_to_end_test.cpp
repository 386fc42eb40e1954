/*
 * Syncs device databases with a local dev server and checks that a change that cannot be uploaded,
 * or a row that cannot be read, holds up no other kit and is told in the snack bar. The tests seed
 * data through a second device or straight into the server's store, connect a ShownDevice and poll
 * with eventually, since sync runs in the background. Each test gets a new server and English
 * texts, on which the exact messages depend.
 */
#include "desktop/shell/sync_notices.h"
#include "dev_server.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "repos/power_sync_projects_repository.h"
#include "support/auth_server_fixture.h"
#include "support/log_capture.h"
#include "support/sync_test_device.h"
#include "support/test_registry.h"
#include "sync/sync_schema.h"
#include "sync_store.h"
#include "utils/locator.h"
#include "widgets/snack_bar.h"

#include <QTest>
#include <QWidget>

#include <chrono>
#include <memory>

using namespace mosalo;
using namespace std::chrono_literals;

namespace {

// Devices and direct store access must share this account, or neither would see the other's rows.
const QString kNoticesUid = QStringLiteral("collector-9");

// The note length sets the size of the row: 25,000 characters upload, 2,000,000 are refused.
Project kitWithNotes(const QString &id, const QString &name, qsizetype noteLength)
{
    Project kit = Project::createEmptyProject(ProjectStatusTypes::started);
    kit.edit().documentID = id;
    kit.edit().projectName = name;
    kit.edit().notes = QString(noteLength, QLatin1Char('n'));
    return kit;
}

// The id is dereferenced unchecked, so the kit must have one; kitWithNotes sets it.
void writeNoticeKit(test::SyncTestDevice &device, const Project &kit)
{
    const SqlStatement insert = insertProjectStatement(*kit->documentID, kit);
    device.run(insert.sql, insert.params);
}

// Takes the row as raw text, so a test can store what projectToRow would not write.
devserver::SyncWrite storedKit(const QString &id, QByteArray row)
{
    return { devserver::SyncWrite::Kind::put, kProjectsTable, id, std::move(row) };
}

// The device owns its database and outlives the repository over it.
std::shared_ptr<SyncDatabase> unowned(SyncDatabase &database)
{
    // The empty deleter leaves the database to the device, so no copy of this pointer may be used
    // after the device is gone.
    return { &database, [](SyncDatabase *) {} };
}

// A device as the person sees it: the account's kits and the window that tells of sync problems.
struct ShownDevice {
    // Members are built in the order they are declared: the window must exist before the host and
    // the notices get its address.
    ShownDevice(test::AuthServerFixture &stand, const QString &uid)
        : device(stand.baseUrl(), stand.server().auth(), uid)
        , kits(unowned(device.database()))
        , host(new SnackBarHost(&window))
        , notices(device.database(), kits, &window)
    {
        window.resize(900, 600);
        window.show();
    }
    // Runs before any member is destroyed, so the repository closes while its database is still
    // alive.
    ~ShownDevice() { kits.close(); }

    [[nodiscard]] QStringList kitNames() const
    {
        QStringList names;
        for (const Project &kit : kits.currentProjects())
            names.append(kit->projectName.value_or(QString()));
        return names;
    }

    // Declared first and so destroyed last, after the repository and the notices that use its
    // database.
    test::SyncTestDevice device;
    PowerSyncProjectsRepository kits;
    QWidget window;
    SnackBarHost *host = nullptr;
    SyncNotices notices;
};

} // namespace

// Two devices of one account on the stand-in: what one of them cannot upload or read stops
// nothing else, and the person is told.
class SyncNoticesEndToEndTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        stand_ = test::startSyncStandIn();
        QVERIFY(stand_);
        locator().emplace<LocalizationScope>().install(lookupAppLocalizations("en"));
    }

    // The devices are locals of the test functions, so they are gone before the server is reset.
    void cleanup()
    {
        locator().unregister<LocalizationScope>();
        stand_.reset();
    }

    // Counts to expect: this device writes 51 kits, "huge" and fifty more. The other device ends
    // with 51 too, but those are its own one and the fifty, without "huge".
    void aKitTooLargeToUploadStopsNothingElseAndIsNamed()
    {
        test::SyncTestDevice other(stand_->baseUrl(), stand_->server().auth(), kNoticesUid);
        other.connect();
        writeNoticeKit(other, kitWithNotes("from-other", "From the other device", 100));
        // An empty queue means the first kit has left this device before the second one connects.
        QVERIFY(test::eventually([&] { return other.queued() == 0; }));

        test::LogCapture log;
        ShownDevice mine(*stand_, kNoticesUid);
        // Written before the fifty and while offline, so the others queue up behind the change
        // that will be refused.
        writeNoticeKit(mine.device, kitWithNotes("huge", "Seascape", 2'000'000));
        QStringList ids;
        for (int i = 0; i < 50; ++i) {
            ids.append(QStringLiteral("kit-%1").arg(i));
            writeNoticeKit(mine.device, kitWithNotes(ids.back(), ids.back(), 25'000));
        }
        QVERIFY(test::eventually([&] { return mine.kits.currentProjects().size() == 51; }));
        mine.device.connect();

        QVERIFY(test::eventually(
            [&] { return mine.device.database().currentStatus().hasSynced.value_or(false); }, 20s));
        // Checked without waiting: once the first sync is reported, the queue must already be
        // empty, the refused change included.
        QCOMPARE(mine.device.queued(), qint64(0));
        for (const QString &id : std::as_const(ids))
            QVERIFY2(
                stand_->server().syncStore().row(kNoticesUid, kProjectsTable, id), qPrintable(id));
        QVERIFY(!stand_->server().syncStore().row(kNoticesUid, kProjectsTable, "huge"));
        QVERIFY(test::eventually(
            [&] { return mine.kitNames().contains(QStringLiteral("From the other device")); }));
        // The other device gets what was uploaded.
        QVERIFY(test::eventually(
            [&] { return other.query(QStringLiteral("SELECT id FROM projects")).size() == 51; }));

        // A refusal is not an upload error: it is counted apart, with the id of the row.
        const SyncStatus status = mine.device.database().currentStatus();
        QVERIFY(!status.uploadError);
        QCOMPARE(status.refusedUploadCount, qint64(1));
        QCOMPARE(status.refusedUploads.front().id, QStringLiteral("huge"));
        QVERIFY(mine.host->isShowingMessage());
        QCOMPARE(mine.host->currentText(),
            QStringLiteral("\"Seascape\" is too large to sync, so your latest change to it stays "
                           "on this computer only. Shorten its notes and save it again."));
        QVERIFY(log.count(test::LogCapture::Level::error, "sync/upload refused the change") > 0);
    }

    // Five rows are stored and two cannot be read, so three kits show and two are counted.
    void kitsOfAnotherDeviceThatCannotBeReadAreCountedAndTold()
    {
        std::vector<devserver::SyncWrite> writes;
        for (int i = 0; i < 3; ++i) {
            const QString id = QStringLiteral("good-%1").arg(i);
            writes.push_back(storedKit(
                id, QByteArray::fromStdString(projectToRow(kitWithNotes(id, id, 10)).dump())));
        }
        // The row itself is valid JSON; only the text inside workLogRecords is not.
        writes.push_back(storedKit(QStringLiteral("bad-1"),
            "{\"projectName\":\"Broken\",\"status\":\"started\",\"workLogRecords\":\"[{not "
            "json\"}"));
        writes.push_back(storedKit(
            QStringLiteral("bad-2"), "{\"projectName\":\"Lost\",\"status\":\"nowhere\"}"));
        QVERIFY(stand_->server().syncStore().apply(kNoticesUid, writes));

        test::LogCapture log;
        ShownDevice mine(*stand_, kNoticesUid);
        mine.device.connect();

        QVERIFY(test::eventually([&] { return mine.kits.currentProjects().size() == 3; }));
        QVERIFY(test::eventually(
            [&] { return mine.device.database().currentStatus().setAsideRows == 2; }));
        QVERIFY(mine.host->isShowingMessage());
        QCOMPARE(mine.host->currentText(),
            QStringLiteral("2 items from your other devices couldn't be read and are left out. "
                           "Updating Mosalo may help."));

        // One of them read after all: the count goes down and nothing more is said.
        mine.host->hideMessage();
        // Writing the same id replaces the bad row, so the kits go from 3 to 4 and the count from
        // 2 to 1.
        stand_->server().syncStore().apply(kNoticesUid,
            { storedKit(QStringLiteral("bad-2"),
                QByteArray::fromStdString(
                    projectToRow(kitWithNotes("bad-2", "Found", 10)).dump())) });
        QVERIFY(test::eventually([&] { return mine.kits.currentProjects().size() == 4; }));
        QVERIFY(test::eventually(
            [&] { return mine.device.database().currentStatus().setAsideRows == 1; }));
        // The message was hidden by hand, so one showing now would be new.
        QVERIFY(!mine.host->isShowingMessage());
    }

private:
    std::unique_ptr<test::AuthServerFixture> stand_;
};

MOSALO_TEST(SyncNoticesEndToEndTest)
#include "sync_notices_end_to_end_test.moc"
