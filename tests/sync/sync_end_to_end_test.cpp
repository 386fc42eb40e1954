/*
 * Follows rows through the whole sync path between devices of one account: a write goes into a
 * device's local database and its upload queue, the queue drains into the server's store, and the
 * download stream carries the change to the other devices. Tests look in at each of these points,
 * reading the store directly where it matters which half of the path has finished. Since the steps
 * run asynchronously, results are polled with eventually() before anything final is compared. The
 * index tests at the end use the local database alone and need no connection.
 */
#include "dev_server.h"
#include "support/auth_server_fixture.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/sync_test_device.h"
#include "support/test_registry.h"
#include "sync/sync_schema.h"
#include "sync_store.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <functional>
#include <limits>
#include <memory>

using namespace mosalo;
using namespace std::chrono_literals;

namespace {

// Every device signs in as this one user; rows are stored per user, so devices of different users
// would not see each other's kits.
const QString kUid = QStringLiteral("collector-7");

// A loopback port nobody listens on: requests to it are refused at once.
quint16 deadPort()
{
    // Without a port argument the system picks a free one. The probe closes when the function
    // returns, which leaves the port free again.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// Fills fields that are easy to damage on the way: non-ASCII letters, a line break, fractions, a
// list and a nested record. Comparing whole kits after a sync therefore checks the conversion in
// both directions.
Project kitNamed(const QString &id, const QString &name)
{
    Project kit = Project::createEmptyProject(ProjectStatusTypes::started);
    kit.edit().documentID = id;
    kit.edit().projectName = name;
    kit.edit().artistName = QStringLiteral("Ånne Ö");
    kit.edit().cost = 12.5;
    kit.edit().drillType = DrillType::CrystalRound;
    kit.edit().notes = QStringLiteral("Line one\nline two");
    kit.edit().rating = 4.5;
    kit.edit().tags = { QStringLiteral("tag-a"), QStringLiteral("tag-b") };
    kit.edit().bagsRequired
        = { BagsRequiredRecord { DrillType::CrystalRound, QStringLiteral("310"), 2.0 } };
    return kit;
}

// Goes through the local database, so the kit is queued for upload as well. The kit must have a
// documentID, which is dereferenced unchecked.
void writeKit(test::SyncTestDevice &device, const Project &kit)
{
    const SqlStatement insert = insertProjectStatement(*kit->documentID, kit);
    device.run(insert.sql, insert.params);
}

void updateKit(test::SyncTestDevice &device, const Project &kit)
{
    const SqlStatement update = updateProjectStatement(*kit->documentID, kit);
    device.run(update.sql, update.params);
}

// Sorted by id so that the lists of two devices can be compared directly. Rows that cannot be read
// as a kit are left out by projectsFromRows.
QList<Project> kitsOf(test::SyncTestDevice &device)
{
    return projectsFromRows(device.query(QStringLiteral("SELECT * FROM projects ORDER BY id")));
}

// Declared ahead because shareKit uses it.
std::optional<QString> kitName(test::SyncTestDevice &device, const QString &id);

// Writes the kit on `from` and says whether it reached `to`.
bool shareKit(test::SyncTestDevice &from, test::SyncTestDevice &to, const Project &kit)
{
    // Gives tests a common starting point before the devices diverge. The result must be checked:
    // false means that the kit did not arrive in time.
    writeKit(from, kit);
    return test::eventually([&] { return kitName(to, *kit->documentID).has_value(); });
}

std::optional<QString> kitName(test::SyncTestDevice &device, const QString &id)
{
    const SqlRows rows = device.query(
        QStringLiteral("SELECT projectName FROM projects WHERE id = ?"), { id.toStdString() });
    // A missing row and a row whose name is null or not text both give nullopt.
    if (rows.empty() || !rows.front()["projectName"].is_string())
        return std::nullopt;
    return QString::fromStdString(rows.front()["projectName"].get<std::string>());
}

// The name the stand-in holds for a kit row, absent when it holds no such row.
std::optional<QString> storedKitName(devserver::DevServer &server, const QString &id)
{
    // Reads the server's store and not a device, so it shows that an upload has arrived, whatever
    // the other devices have received. A row without a name gives an empty string, not nullopt.
    const auto data = server.syncStore().row(kUid, kProjectsTable, id);
    if (!data)
        return std::nullopt;
    const Json row = Json::parse(data->toStdString());
    return QString::fromStdString(row.value("projectName", std::string()));
}

} // namespace

class SyncEndToEndTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A new server for each test, so no rows or operation numbers carry over.
    void init()
    {
        stand_ = test::startSyncStandIn();
        QVERIFY(stand_);
    }

    void cleanup() { stand_.reset(); }

    void uploadsTheQueueToTheStandInInQueueOrder()
    {
        test::SyncTestDevice device(stand_->baseUrl(), stand_->server().auth(), kUid);
        // Ids out of their sort order, so that queue order and id order differ.
        QStringList ids;
        // 37 and 120 share no factor, so the 120 ids are all different. The first ones are
        // tag-000, tag-037, tag-074, tag-111, tag-028 and tag-065.
        for (int i = 0; i < 120; ++i)
            ids << QStringLiteral("tag-%1").arg((i * 37) % 120, 3, 10, QLatin1Char('0'));
        // Written before connecting, so the whole batch waits in the queue and its order is
        // settled before the first upload.
        for (int i = 0; i < ids.size(); ++i) {
            device.run(kInsertTagSql,
                { ids[i].toStdString(), "Label " + std::to_string(i), "red", nullptr, double(i) });
        }
        QCOMPARE(device.queued(), qint64(120));

        device.connect();
        QVERIFY(test::eventually([&] { return device.queued() == 0; }));

        // The range covers every operation, and the limit of 1000 lies well above the 120
        // expected, so surplus uploads would show too.
        const auto ops
            = stand_->server().syncStore().ops(kUid, 0, std::numeric_limits<qint64>::max(), 1000);
        QStringList uploaded;
        for (const auto &op : ops)
            uploaded << op.rowId;
        // Compares ids and order together: a lost, repeated or reordered upload fails here.
        QCOMPARE(uploaded, ids);
        // Index 5 is tag-065, written with "Label 5" and position 5.0; this checks the contents
        // and not just the ids.
        const Json sample = Json::parse(
            stand_->server().syncStore().row(kUid, kTagsTable, ids[5])->toStdString());
        QCOMPARE(sample.value("label", std::string()), std::string("Label 5"));
        QCOMPARE(sample.value("position", 0.0), 5.0);

        device.run(kDeleteTagSql, { ids[5].toStdString() });
        QVERIFY(test::eventually(
            [&] { return !stand_->server().syncStore().row(kUid, kTagsTable, ids[5]); }));
        QVERIFY(test::eventually([&] { return device.queued() == 0; }));
        // The next row, tag-102, is still there, so the deletion removed a single row.
        QVERIFY(stand_->server().syncStore().row(kUid, kTagsTable, ids[6]).has_value());
    }

    void aKitWrittenOnOneDeviceReachesTheOthersWatch()
    {
        test::SyncTestDevice first(stand_->baseUrl(), stand_->server().auth(), kUid);
        test::SyncTestDevice second(stand_->baseUrl(), stand_->server().auth(), kUid);
        second.connect();
        const auto watch = second.database().watch(QStringLiteral("SELECT * FROM projects"));
        QList<Project> delivered;
        // The rows are replaced on each delivery, so the latest result counts. The watch has to
        // stay alive in its variable for deliveries to continue.
        connect(watch.get(), &SqlWatch::resultsChanged, this, [&delivered](const SqlRows &rows) {
            delivered = projectsFromRows(rows);
        });

        first.connect();
        const Project kit = kitNamed(newRowId(), QStringLiteral("Lighthouse"));
        writeKit(first, kit);

        // A delivery without kits is passed over here; the test waits for one that holds a kit.
        QVERIFY(test::eventually([&] { return !delivered.isEmpty(); }));
        QCOMPARE(delivered.size(), 1);
        // Compares the whole kit, so every field set by kitNamed has survived the upload, the
        // store and the download.
        QCOMPARE(delivered.front(), kit);
        QCOMPARE(first.queued(), qint64(0));
    }

    void aChangeMadeWhileDisconnectedArrivesOnReconnecting()
    {
        const auto devices = connectedDevices();
        test::SyncTestDevice &first = *devices.first;
        test::SyncTestDevice &second = *devices.second;
        Project kit = kitNamed(newRowId(), QStringLiteral("Lighthouse"));
        QVERIFY(shareKit(first, second, kit));

        // Disconnected only after the first version has arrived, so the device has an old value to
        // show while it is offline.
        first.disconnect();
        kit.edit().projectName = QStringLiteral("Lighthouse at dusk");
        updateKit(second, kit);
        // Waits for the server to hold the change. Otherwise the next check could pass merely
        // because the upload had not happened yet.
        QVERIFY(test::eventually(
            [&] { return storedKitName(stand_->server(), *kit->documentID) == kit->projectName; }));
        QCOMPARE(kitName(first, *kit->documentID), std::optional<QString>("Lighthouse"));

        first.connect();
        // Nothing is written after reconnecting, so the new name can come only from catching up
        // with what was missed.
        QVERIFY(
            test::eventually([&] { return kitName(first, *kit->documentID) == kit->projectName; }));
        QCOMPARE(kitsOf(first), QList<Project> { kit });
    }

    void aCheckpointWaitsUntilTheLocalChangesAreUploaded()
    {
        const auto devices = connectedDevices();
        test::SyncTestDevice &first = *devices.first;
        test::SyncTestDevice &second = *devices.second;
        Project kit = kitNamed(newRowId(), QStringLiteral("Lighthouse"));
        QVERIFY(shareKit(first, second, kit));

        // The first device's uploads now fail; its download stream still works.
        first.connect(QStringLiteral("http://127.0.0.1:%1").arg(deadPort()));
        // Both edits start from the same kit and change the same field, which makes them compete
        // for one row.
        Project firstEdit = kit;
        firstEdit.edit().projectName = QStringLiteral("Named on the first device");
        updateKit(first, firstEdit);
        Project secondEdit = kit;
        secondEdit.edit().projectName = QStringLiteral("Named on the second device");
        updateKit(second, secondEdit);
        // The first device's upload is refused, so the store can hold only the second device's
        // name at this point.
        QVERIFY(test::eventually([&] {
            return storedKitName(stand_->server(), *kit->documentID) == secondEdit->projectName;
        }));

        // The second device's change has reached the first device, but is not shown there.
        const qint64 lastOp = stand_->server().syncStore().bucketState(kUid).lastOpId;
        // Looks at the device's own sync tables: last_op tells how far the downloaded data
        // reaches. The bucket named $local is skipped because it does not come from the server.
        QVERIFY(test::eventually([&] {
            return !first
                        .query(
                            QStringLiteral(
                                "SELECT 1 FROM ps_buckets WHERE last_op >= ? AND name != '$local'"),
                            { lastOp })
                        .empty();
        }));
        // Writes run in order: once this one is through, so is the publish the checkpoint tried.
        first.run(QStringLiteral("SELECT 1"));
        // Had the checkpoint been applied over the pending change, the user's own edit would have
        // vanished from view here.
        QCOMPARE(kitName(first, *kit->documentID), firstEdit->projectName);
        // The single update is still queued: the failed attempt did not remove it.
        QCOMPARE(first.queued(), qint64(1));
        // The refused upload is reported, however long a loaded machine takes to try it.
        QVERIFY(test::eventually(
            [&] { return first.database().currentStatus().uploadError.has_value(); }));

        first.connect();
        QVERIFY(test::eventually([&] { return first.queued() == 0; }));
        // The first device's edit reaches the server last and therefore replaces the second
        // device's name on both devices.
        QVERIFY(test::eventually(
            [&] { return kitName(second, *kit->documentID) == firstEdit->projectName; }));
        QVERIFY(test::eventually([&] { return kitsOf(first) == kitsOf(second); }));
        QCOMPARE(kitName(first, *kit->documentID), firstEdit->projectName);
        QCOMPARE(storedKitName(stand_->server(), *kit->documentID), firstEdit->projectName);
    }

    void bothDevicesCarryOnAfterTheStandInRestarts()
    {
        // Declared before the server, so the folder outlives every server that uses it; the second
        // one must find the same data there.
        QTemporaryDir data;
        auto server = std::make_unique<devserver::DevServer>(data.filePath("data"));
        const quint16 port = server->listen();
        QVERIFY(port != 0);
        const QString baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);
        // An object of the test's own, so both devices' tokens stay usable after the first server
        // is destroyed.
        const devserver::RequestAuth tokens = server->auth();
        test::SyncTestDevice first(baseUrl, tokens, kUid);
        test::SyncTestDevice second(baseUrl, tokens, kUid);
        first.connect();
        second.connect();
        QVERIFY(shareKit(first, second, kitNamed(newRowId(), QStringLiteral("Lighthouse"))));

        server.reset();
        // Both devices must have noticed the loss before the restart, or the test might not
        // exercise reconnecting at all.
        QVERIFY(test::eventually([&] {
            return !first.database().currentStatus().connected
                && !second.database().currentStatus().connected;
        }));
        // The same port and the same data: to the devices the service was only away for a while.
        server = std::make_unique<devserver::DevServer>(data.filePath("data"));
        // The devices keep the URL they were built with, so another port would leave them cut off.
        QCOMPARE(server->listen(port), port);

        const Project later = kitNamed(newRowId(), QStringLiteral("Harbour"));
        writeKit(first, later);
        QVERIFY(test::eventually([&] { return kitName(second, *later->documentID).has_value(); }));
        const Project fromSecond = kitNamed(newRowId(), QStringLiteral("Meadow"));
        writeKit(second, fromSecond);
        // Checks the upload on its own first; if the next wait fails, the fault lies on the
        // download side.
        QVERIFY(test::eventually([&] {
            return server->syncStore()
                .row(kUid, kProjectsTable, *fromSecond->documentID)
                .has_value();
        }));
        // The first device had read its cached credentials twice (stream and write checkpoint)
        // before the restart; it has to reconnect with them now.
        QVERIFY(test::eventually(
            [&] { return kitName(first, *fromSecond->documentID).has_value(); }, 2s));
        // Each device now holds three kits: the one from before the restart and one written on
        // either side after it.
        QCOMPARE(kitsOf(first), kitsOf(second));
    }

    void aRowThatIsNotAKitIsLeftOutByTheReader()
    {
        const Project kit = kitNamed(QStringLiteral("kit-good"), QStringLiteral("Lighthouse"));
        // Put straight into the store, since a device would not produce the second row: its
        // workLogRecords text is broken JSON inside an otherwise valid row.
        const std::vector<devserver::SyncWrite> writes {
            { devserver::SyncWrite::Kind::put,
                kProjectsTable,
                QStringLiteral("kit-good"),
                QByteArray::fromStdString(projectToRow(kit).dump()) },
            { devserver::SyncWrite::Kind::put,
                kProjectsTable,
                QStringLiteral("kit-bad"),
                QByteArray("{\"projectName\":\"Broken\",\"workLogRecords\":\"[{not json\"}") },
        };
        QVERIFY(stand_->server().syncStore().apply(kUid, writes));

        test::LogCapture log;
        test::SyncTestDevice device(stand_->baseUrl(), stand_->server().auth(), kUid);
        const auto watch
            = device.database().watch(QStringLiteral("SELECT * FROM projects ORDER BY id"));
        SqlRows rows;
        // Keeps the raw rows and leaves the conversion until later. Converting on each delivery
        // could log the parse error several times and upset the count below.
        connect(watch.get(), &SqlWatch::resultsChanged, this, [&rows](const SqlRows &delivered) {
            rows = delivered;
        });
        device.connect();
        // Both rows arrive: syncing does not judge the contents, and the bad one is left out only
        // when rows are turned into kits.
        QVERIFY(test::eventually([&] { return rows.size() == 2; }));

        const QList<Project> kits = projectsFromRows(rows);
        QCOMPARE(kits, QList<Project> { kit });
        // Exactly one line for the one bad row; the good kit next to it is still returned.
        QCOMPARE(log.count(test::LogCapture::Level::error,
                     QStringLiteral("Error parsing the project row")),
            1);
    }

    void wishlistQueriesUseTheProjectsIndex()
    {
        test::SyncTestDevice device(stand_->baseUrl(), stand_->server().auth(), kUid);
        Project wish = kitNamed(QStringLiteral("wish"), QStringLiteral("Wish"));
        wish.edit().isWishList = true;
        wish.edit().status = ProjectStatusTypes::wishList;
        writeKit(device, wish);
        writeKit(device, kitNamed(QStringLiteral("kit"), QStringLiteral("Kit")));

        // Asks SQLite for its plan and not for rows, because the right result alone would not show
        // whether the index was used.
        const SqlRows plan = device.query(
            QStringLiteral("EXPLAIN QUERY PLAN SELECT id FROM projects WHERE isWishList = 1"));
        QStringList details;
        for (const SqlRow &step : plan)
            details << QString::fromStdString(step.value("detail", std::string()));
        // The index name is made of the table's storage name, ps_data__projects, and the indexed
        // column. On failure the full plan is printed.
        QVERIFY2(details.join('\n').contains(
                     QStringLiteral("USING INDEX ps_data__projects__isWishList")),
            qPrintable(details.join('\n')));

        // The plan proves the index is used; this proves that it also finds the right row. The
        // second kit does not set the flag and must stay out.
        const SqlRows wishes
            = device.query(QStringLiteral("SELECT id FROM projects WHERE isWishList = 1"));
        QCOMPARE(wishes.size(), std::size_t(1));
        QCOMPARE(wishes.front()["id"].get<std::string>(), std::string("wish"));
    }

    void anIndexTheTableCannotHoldIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("columns");
        // The rows differ in what is wrong: a column the table lacks, an empty column list, and a
        // name that would end a quoted SQL identifier early.
        QTest::newRow("unknown column") << "byColour" << QStringList { "colour" };
        QTest::newRow("no columns") << "empty" << QStringList {};
        QTest::newRow("name with a quote") << "wish\"list" << QStringList { "isWishList" };
    }

    void anIndexTheTableCannotHoldIsRefused()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, columns);
        SyncSchema schema = syncSchema();
        // Replaces the indexes of the first table and keeps the rest of the schema valid, so the
        // refusal can come only from the one under test.
        schema.tables.front().indexes
            = { { name, std::vector<QString>(columns.begin(), columns.end()) } };
        QTemporaryDir dir;
        // Creating the object is outside the throwing check: a bad index is refused by
        // initialize(), when the schema is applied.
        const auto database = openSqliteSyncDatabase(dir.filePath("powersync-x.db"), schema);
        QVERIFY_THROWS_EXCEPTION(SqlError, test::awaitTask(database->initialize()));
    }

private:
    // Owned through pointers, so the pair can be handed to a test while references to the devices
    // stay valid.
    struct Devices {
        std::unique_ptr<test::SyncTestDevice> first;
        std::unique_ptr<test::SyncTestDevice> second;
    };

    // Two connected devices of the account, each with a folder of its own.
    Devices connectedDevices()
    {
        Devices devices;
        // Loops over the addresses of the two members, so both devices are built and connected in
        // the same way.
        for (auto *device : { &devices.first, &devices.second }) {
            *device = std::make_unique<test::SyncTestDevice>(
                stand_->baseUrl(), stand_->server().auth(), kUid);
            (*device)->connect();
        }
        return devices;
    }

    // Devices are local to the tests, so they are gone before cleanup() stops the server.
    std::unique_ptr<test::AuthServerFixture> stand_;
};

MOSALO_TEST(SyncEndToEndTest)
#include "sync_end_to_end_test.moc"
