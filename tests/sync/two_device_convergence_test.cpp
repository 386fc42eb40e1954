// Two devices of one account, each with its own database and the program's repositories over it,
// syncing through the stand-in. Each runs the program's write operations in a random order,
// online, offline and reconnecting, with the repositories' read-backs and the watches' timings
// shuffled; afterwards both databases hold the same rows, and what each device changed is there.
#include "models/project.h"
#include "models/project_field_changes.h"
#include "pages/tags/kit_tags_controller.h"
#include "repos/power_sync_drills_stock_repository.h"
#include "repos/power_sync_projects_repository.h"
#include "support/auth_server_fixture.h"
#include "support/await_task.h"
#include "support/delaying_sync_database.h"
#include "support/sync_test_device.h"
#include "support/test_registry.h"
#include "sync/sync_schema.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace mosalo;
using namespace std::chrono_literals;

namespace {

// Both devices sign in with this one uid, which makes them two devices of the same account.
const QString kConvergingUid = QStringLiteral("converging");
// startDevices seeds these kits and randomKit picks from them. A round counts on finding all
// three, so deletedWhileEditedOffline inserts its kit again before it returns.
const QStringList kKits { "k0", "k1", "k2" };

// One device: its sync client, its repositories over a database that holds back read-backs.
struct Device {
    QString name;
    std::unique_ptr<test::SyncTestDevice> sync;
    std::shared_ptr<test::DelayingSyncDatabase> database;
    std::unique_ptr<PowerSyncProjectsRepository> kits;
    std::unique_ptr<PowerSyncDrillsStockRepository> stock;
    // What setOnline last asked for, not a measured connection state. setOnline compares against
    // it, so connecting or disconnecting the sync client elsewhere would leave it out of step.
    bool online = false;

    // Tears down from the users to what they use: the repositories hold the delaying database,
    // which wraps the one owned by the sync client. The wait for held reads is bounded at 2
    // seconds and its result is ignored, so teardown goes on even if a read is still pending.
    ~Device()
    {
        // Read-backs whose answers are held back end first.
        if (database)
            test::eventually([this] { return database->pendingReads() == 0; }, 2s);
        if (kits)
            kits->close();
        if (stock)
            stock->close();
        kits.reset();
        stock.reset();
        database.reset();
        sync.reset();
    }
};

// The same id gives the same starting kit, for instance "Kit k0" from "First shop". The drill type
// matters later: addColour copies it from the stored kit into each colour entry it adds.
Project seedKit(const QString &id)
{
    Project kit = Project::createEmptyProject(ProjectStatusTypes::started);
    kit.edit().documentID = id;
    kit.edit().projectName = QStringLiteral("Kit ") + id;
    kit.edit().obtainedFrom = QStringLiteral("First shop");
    kit.edit().drillType = DrillType::Square;
    return kit;
}

// What a check of the rows found wrong; empty when nothing.
using Finding = QString;

} // namespace

// Rounds and write helpers report through return values, because QVERIFY only returns from the
// function it stands in: inside a round it would not stop the test function. Each round returns an
// empty string on success or a sentence saying which device lacks what.
class TwoDeviceConvergenceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        stand_ = test::startSyncStandIn();
        QVERIFY(stand_);
    }

    void cleanup()
    {
        devices_.clear();
        stand_.reset();
    }

    // MOSALO_CONVERGENCE_SEEDS sets how many seeds run (scripts/convergence runs 2,000).
    void randomSequencesConverge_data()
    {
        QTest::addColumn<quint32>("seed");
        // An unset, non-numeric, zero or negative value falls back to 20 seeds, since
        // qEnvironmentVariableIntValue gives 0 when there is no number to read.
        const int seeds = qEnvironmentVariableIntValue("MOSALO_CONVERGENCE_SEEDS") > 0
            ? qEnvironmentVariableIntValue("MOSALO_CONVERGENCE_SEEDS")
            : 20;
        // Unset means starting at seed 0. With a first seed of 500 and a count of 10, the rows are
        // seeds 500 to 509; a count of 1 reruns a single seed.
        const quint32 first = qEnvironmentVariableIntValue("MOSALO_CONVERGENCE_FIRST_SEED");
        for (quint32 seed = first; seed < first + quint32(seeds); ++seed)
            QTest::addRow("seed %u", seed) << seed;
    }

    void randomSequencesConverge()
    {
        QFETCH(quint32, seed);
        // Seeding comes before startDevices, which already draws the watch throttles and delay
        // seeds from random_. A seed repeats the choices made from it, while the moments at which
        // syncs and reads land still vary between runs. An added draw shifts every choice after
        // it.
        random_.seed(seed);
        const QString context = QStringLiteral("seed %1").arg(seed);
        QVERIFY2(startDevices(), qPrintable(context));
        // Rounds build on each other: the kits keep what earlier rounds wrote, and the same kind
        // of round may come up more than once. Each successful round ends in settle, so the next
        // one starts with both devices online and equal.
        for (int round = 0; round < 3; ++round) {
            const QString where = QStringLiteral("%1, round %2").arg(context).arg(round);
            QString finding;
            switch (random_.bounded(5)) {
            case 0:
                finding = disjointOfflineChanges();
                break;
            case 1:
                finding = oneFieldChangedOnBoth();
                break;
            case 2:
                finding = onlineChangesInTurn();
                break;
            case 3:
                finding = oneListAddedToOnBoth();
                break;
            default:
                finding = deletedWhileEditedOffline();
                break;
            }
            // The message names seed, round and finding, for instance "seed 7, round 1: A lacks
            // the tag Btag12 of kit k0", where the B in the value tells which device made the
            // change.
            QVERIFY2(finding.isEmpty(), qPrintable(where + QStringLiteral(": ") + finding));
        }
    }

    // Both devices offline add to the same lists of one kit: every addition of both stays.
    void additionsToTheSameListsOnBothDevicesAllStay()
    {
        // A fixed seed makes the kit, the order of additions and the choice of removing the shared
        // photo the same on each run.
        random_.seed(3);
        QVERIFY(startDevices());
        const QString finding = oneListAddedToOnBoth();
        QVERIFY2(finding.isEmpty(), qPrintable(finding));
    }

    // A photo added on each device, the second while its own list has not shown the first yet:
    // both photos are in both databases.
    void photosAddedOnEachDeviceBothStay()
    {
        random_.seed(7);
        QVERIFY(startDevices());
        Device &a = *devices_[0];
        Device &b = *devices_[1];
        // Replaces the random delays from startDevices with a steady 200 ms, long enough for B's
        // repository to lag behind its database while the steps below run.
        b.database->setDelay([] { return 200ms; });
        // A change of B's own keeps the kit held on B: its list does not show photo-a at once.
        QVERIFY(editorSave(b, "k0", [](ProjectFields &f) { f.rating = 2; }));
        QVERIFY(addPhoto(a, "k0", "photo-a"));
        // storedHasPhoto reads through the sync client and so goes round the delayed reads. It
        // tells that photo-a is in B's database, not that B's repository shows it. B's addition
        // must therefore build on the stored list, or photo-a would be dropped.
        QVERIFY(test::eventually([&] { return storedHasPhoto(b, "k0", "photo-a"); }));
        QVERIFY(addPhoto(b, "k0", "photo-b"));
        QVERIFY2(settle(), "the devices did not settle");
        for (Device *device : { &a, &b }) {
            QVERIFY(storedHasPhoto(*device, "k0", "photo-a"));
            QVERIFY(storedHasPhoto(*device, "k0", "photo-b"));
        }
    }

    // A tag picked in the inspector (from the tags it shows) while another device added a
    // different tag that the inspector has not shown yet: both stay.
    void aTagPickedWhileAnotherDeviceAddsOneKeepsBoth()
    {
        random_.seed(11);
        QVERIFY(startDevices());
        Device &a = *devices_[0];
        Device &b = *devices_[1];
        a.database->setDelay([] { return 200ms; });
        // A change of A's own, under the slow read-backs, gives A's repository something to catch
        // up with while B's tag arrives.
        QVERIFY(editorSave(a, "k1", [](ProjectFields &f) { f.rating = 2; }));
        // Taken from the repository's memory before B adds its tag, so it stands for the tags the
        // inspector listed when the user began picking. Reading it after the wait below could
        // include t-b and the case would be lost.
        const QStringList shown = a.kits->projectByDocumentId("k1").value()->tags;
        test::awaitTask(b.kits->changeProjectTags({ "k1" },
            [](const QString &, const QStringList &tags) { return tags + QStringList { "t-b" }; }));
        QVERIFY(test::eventually([&] { return storedTags(a, "k1").contains("t-b"); }));
        const QStringList picked = shown + QStringList { "t-a" };
        // The change is worked out from three lists: what is stored, what was shown and what was
        // picked. Here t-b is stored but was not shown, and t-a is picked but is not stored.
        // Writing the picked list as it stands would remove t-b, which the user never saw and so
        // did not deselect.
        test::awaitTask(a.kits->changeProjectTags(
            { "k1" }, [shown, picked](const QString &, const QStringList &stored) {
                return withTagsPicked(stored, shown, picked);
            }));
        QVERIFY2(settle(), "the devices did not settle");
        // The comparison covers order and duplicates as well as content: t-a must come first on
        // both devices, although t-b was stored first.
        for (Device *device : { &a, &b })
            QCOMPARE(storedTags(*device, "k1"), (QStringList { "t-a", "t-b" }));
    }

private:
    // ---- Devices ----

    bool startDevices()
    {
        // The order of creation fixes the indexes that the tests rely on: devices_[0] is A and
        // devices_[1] is B.
        devices_.clear();
        for (const QString &name : { QStringLiteral("A"), QStringLiteral("B") }) {
            auto device = std::make_unique<Device>();
            device->name = name;
            SqliteSyncOptions options = test::fastSyncOptions();
            // The upper bound is excluded, so each device gets a throttle of 0 to 5 ms and the two
            // often differ in how soon a watch reports a change.
            options.watchThrottle = std::chrono::milliseconds(random_.bounded(0, 6));
            device->sync = std::make_unique<test::SyncTestDevice>(
                stand_->baseUrl(), stand_->server().auth(), kConvergingUid, options);
            // Only the repositories go through this wrapper. The run and query calls on the sync
            // client use the database directly, so seeding and checking are not held back by the
            // delays.
            device->database
                = std::make_shared<test::DelayingSyncDatabase>(device->sync->sharedDatabase());
            // The delays have a generator of their own, seeded from random_. How many reads happen
            // depends on timing, and drawing their delays from random_ itself would make the later
            // choices of a round depend on timing too. The shared pointer lets copies of the
            // callback continue one sequence.
            const quint32 delaySeed = random_.generate();
            auto delays = std::make_shared<QRandomGenerator>(delaySeed);
            device->database->setDelay(
                [delays] { return std::chrono::milliseconds(delays->bounded(0, 25)); });
            device->kits = std::make_unique<PowerSyncProjectsRepository>(device->database);
            device->stock = std::make_unique<PowerSyncDrillsStockRepository>(device->database);
            devices_.push_back(std::move(device));
        }
        // The rows are written on A alone, while both devices are still offline. B gets its copies
        // through sync, so both hold the same kits rather than two separate inserts of each id.
        for (const QString &id : kKits) {
            const Project kit = seedKit(id);
            const SqlStatement insert = insertProjectStatement(id, kit);
            devices_[0]->sync->run(insert.sql, insert.params);
        }
        const Json stockRow { { "colorId", "c1" }, { "Square", 0.0 } };
        // One stock row, starting at zero. stockStep and storedStock both work on colour c1 and
        // the Square column, so they depend on this row being there.
        devices_[0]->sync->run(
            QStringLiteral("INSERT INTO drillsStock (id, colorId, \"Square\") VALUES (?, ?, ?)"),
            { "stock-c1", "c1", 0.0 });
        for (auto &device : devices_)
            setOnline(*device, true);
        // True only once B has received the kits and the stock row and both repositories show
        // them; before that, an editorSave on B would find no kit to open.
        return settle();
    }

    void setOnline(Device &device, bool online)
    {
        // Asking for the state a device is already in does nothing, so settle can call this for
        // both devices without connecting one twice.
        if (device.online == online)
            return;
        if (online)
            device.sync->connect();
        else
            device.sync->disconnect();
        device.online = online;
    }

    // Both online, both queues uploaded, both databases holding the same rows and each
    // repository showing what its database holds.
    bool settle()
    {
        // Settling has two stages of up to 10 seconds each: first the databases must agree, then
        // the repositories must catch up with them. A false result means one of the stages ran out
        // of time.
        for (auto &device : devices_)
            setOnline(*device, true);
        const bool stored = test::eventually(
            [this] {
                // Neither condition is enough alone. Empty queues only say that the uploads are
                // done, while the other device may still be waiting to receive them. Equal rows
                // can also occur while a change is still queued, and it may yet alter both sides.
                return devices_[0]->sync->queued() == 0 && devices_[1]->sync->queued() == 0
                    && rowsOf(*devices_[0]) == rowsOf(*devices_[1]);
            },
            10s);
        if (!stored)
            return false;
        // Repositories trail their databases by the watch throttle and the delayed reads. Waiting
        // for them matters to the next round, because editorSave opens its copy from the
        // repository's memory.
        return test::eventually(
            [this] {
                for (auto &device : devices_) {
                    if (!showsStore(*device))
                        return false;
                }
                return true;
            },
            10s);
    }

    // Offline devices reconnected one after the other, in a random order, then settled.
    bool reconnectOneAfterTheOther()
    {
        // Brings back one device at random and waits 0 to 59 ms, so the first may have uploaded
        // nothing, part or all of its queue when settle connects the other. The result should not
        // depend on which of these happened.
        setOnline(*devices_[random_.bounded(2)], true);
        test::pauseFor(std::chrono::milliseconds(random_.bounded(0, 60)));
        return settle();
    }

    // Every row of the synchronised tables that the devices share, as the views read them.
    Json rowsOf(Device &device)
    {
        // The rows are compared as JSON arrays, where order counts. Without ORDER BY id, two
        // databases with equal rows could come out as different.
        Json rows = Json::object();
        rows["projects"] = device.sync->query(QStringLiteral("SELECT * FROM projects ORDER BY id"));
        rows["drillsStock"]
            = device.sync->query(QStringLiteral("SELECT * FROM drillsStock ORDER BY id"));
        return rows;
    }

    bool showsStore(Device &device)
    {
        const QList<Project> stored
            = projectsFromRows(device.sync->query(QStringLiteral("SELECT * FROM projects")));
        const qsizetype shown
            = device.kits->currentProjects().size() + device.kits->currentWishlist().size();
        // The count catches kits that memory still shows after the store has lost them: with k0
        // and k2 stored and three kits shown, the loop below would find nothing amiss. The loop
        // catches the opposite cases, a stored kit that is missing from memory or shown with old
        // values.
        if (shown != stored.size())
            return false;
        for (const Project &kit : stored) {
            const std::optional<Project> inMemory
                = device.kits->projectByDocumentId(kit->documentID.value_or(QString()));
            if (!inMemory || !(*inMemory == kit))
                return false;
        }
        return true;
    }

    // Reads the database directly, so a check sees what was stored even when the repository is
    // behind. A deleted kit gives nullopt, which the rounds report as a lost kit or, after a
    // delete, expect.
    std::optional<Project> storedKit(Device &device, const QString &id)
    {
        const SqlRows rows = device.sync->query(
            QStringLiteral("SELECT * FROM projects WHERE id = ?"), { id.toStdString() });
        if (rows.empty())
            return std::nullopt;
        return projectFromRow(rows.front());
    }

    bool storedHasPhoto(Device &device, const QString &id, const QString &url)
    {
        // A kit that is not stored counts as not holding the photo, so callers that need to tell
        // the two apart look the kit up first.
        const std::optional<Project> kit = storedKit(device, id);
        return kit
            && std::any_of((*kit)->progressImages.cbegin(),
                (*kit)->progressImages.cend(),
                [&url](const ProgressImageRecord &photo) { return photo.imageUrl == url; });
    }

    QStringList storedTags(Device &device, const QString &id)
    {
        const std::optional<Project> kit = storedKit(device, id);
        return kit ? (*kit)->tags : QStringList {};
    }

    // ---- The program's writes ----

    // The kit editor's save: the fields the form changed from the copy it opened, made to the
    // kit as the store holds it.
    bool editorSave(
        Device &device, const QString &id, const std::function<void(ProjectFields &)> &edit)
    {
        // The opened copy comes from memory and may be older than the store. Comparing it with the
        // edited copy tells which fields the user changed, and only those are laid over the stored
        // kit. If the edit sets the shop from "First shop" to "A shop 4", a rating that arrived by
        // sync in the meantime stays. A kit the repository does not show gives false and writes
        // nothing.
        const std::optional<Project> opened = device.kits->projectByDocumentId(id);
        if (!opened)
            return false;
        Project built = *opened;
        edit(built.edit());
        return test::awaitTask(device.kits->changeProject(
            id, [opened = *opened, built](const Project &stored) -> std::optional<Project> {
                return withChangedFields(stored, opened, built);
            }));
    }

    bool addPhoto(Device &device, const QString &id, const QString &url)
    {
        const ProgressImageRecord photo { url, QStringLiteral("Title"), std::nullopt };
        // The new photo is appended to the list the repository hands in, not to one the caller
        // read earlier. Nothing here looks for a photo with the same url, so callers pass urls
        // that are new to the kit.
        return test::awaitTask(device.kits->changeProgressImages(
            id, [photo](const QList<ProgressImageRecord> &photos) {
                return std::optional(photos + QList { photo });
            }));
    }

    bool renamePhoto(Device &device, const QString &id, const QString &url, const QString &title)
    {
        return test::awaitTask(device.kits->changeProgressImages(
            id, [url, title](const QList<ProgressImageRecord> &photos) {
                QList<ProgressImageRecord> renamed = photos;
                // A photo is recognised by its url, which a rename leaves alone; checks by url
                // therefore still find it afterwards. If no photo matches, the list goes back
                // unchanged.
                for (ProgressImageRecord &photo : renamed) {
                    if (photo.imageUrl == url)
                        photo.title = title;
                }
                return std::optional(renamed);
            }));
    }

    bool deletePhoto(Device &device, const QString &id, const QString &url)
    {
        return test::awaitTask(
            device.kits->changeProgressImages(id, [url](const QList<ProgressImageRecord> &photos) {
                QList<ProgressImageRecord> without = photos;
                without.removeIf(
                    [&url](const ProgressImageRecord &photo) { return photo.imageUrl == url; });
                return std::optional(without);
            }));
    }

    void addTag(Device &device, const QString &id, const QString &tag)
    {
        test::awaitTask(
            device.kits->changeProjectTags({ id }, [tag](const QString &, const QStringList &tags) {
                // A tag already present leaves the list as it is, so adding the same tag twice
                // does not store it twice.
                return tags.contains(tag) ? tags : tags + QStringList { tag };
            }));
    }

    void removeTag(Device &device, const QString &id, const QString &tag)
    {
        test::awaitTask(
            device.kits->changeProjectTags({ id }, [tag](const QString &, const QStringList &tags) {
                QStringList without = tags;
                without.removeAll(tag);
                return without;
            }));
    }

    void logSession(Device &device, const QString &id, const QString &sessionId)
    {
        WorkLogRecord session;
        session.recordId = sessionId;
        // The start is a random whole minute within 10,000 minutes, just under seven days, from a
        // fixed morning, and each session lasts half an hour. Sessions may overlap and are not
        // added in order of time, so listHolds identifies them by recordId alone.
        const QDateTime start = QDateTime(QDate(2025, 1, 1), QTime(9, 0))
                                    .addSecs(60 * static_cast<qint64>(random_.bounded(10'000)));
        session.timeStarted = start;
        session.timeEnded = start.addSecs(1800);
        test::awaitTask(device.kits->addProjectWorkInterval(id, session));
    }

    bool addColour(Device &device, const QString &id, const QString &colorId)
    {
        // Copies the stored kit and appends one entry, so colours that arrived from the other
        // device are carried along. The entry takes its drill type from the stored kit and asks
        // for 1.0 bags.
        return test::awaitTask(device.kits->changeProject(
            id, [colorId](const Project &stored) -> std::optional<Project> {
                Project next = stored;
                next.edit().bagsRequired.append(
                    BagsRequiredRecord { stored->drillType, colorId, 1.0 });
                return next;
            }));
    }

    // Passes a difference, not a new total, so the caller need not know the current amount. The
    // task's result is dropped; the rounds judge the outcome by reading storedStock.
    void stockStep(Device &device, double delta)
    {
        (void)test::awaitTask(device.stock->changeBags(
            { StockChange { QStringLiteral("c1"), DrillType::Square, delta } }));
    }

    // Gives -1 when the row is missing or its value is not a number. The rounds only bring the
    // stock up from zero, so a -1 stands apart from a real amount when it shows up in a finding.
    double storedStock(Device &device)
    {
        const SqlRows rows = device.sync->query(
            QStringLiteral("SELECT \"Square\" AS n FROM drillsStock WHERE colorId = 'c1'"));
        return rows.empty() || !rows.front()["n"].is_number() ? -1.0
                                                              : rows.front()["n"].get<double>();
    }

    // An entry added to one of a kit's lists: "photo", "tag", "session" or "colour".
    void addToList(Device &device, const QString &id, const QString &kind, const QString &value)
    {
        // The names must match those in listHolds. In both, any other name is treated as a colour,
        // so a new kind needs its own branch in each; "shop" and "notes" are single fields and are
        // handled before this is called.
        if (kind == "photo")
            addPhoto(device, id, value);
        else if (kind == "tag")
            addTag(device, id, value);
        else if (kind == "session")
            logSession(device, id, value);
        else
            addColour(device, id, value);
    }

    // The counterpart of addToList: it looks for the entry by the value that was passed when
    // adding it, which is the url, the tag itself, the recordId or the colorId.
    static bool listHolds(const ProjectFields &f, const QString &kind, const QString &value)
    {
        if (kind == "photo")
            return std::any_of(f.progressImages.cbegin(),
                f.progressImages.cend(),
                [&](const ProgressImageRecord &p) { return p.imageUrl == value; });
        if (kind == "tag")
            return f.tags.contains(value);
        if (kind == "session")
            return std::any_of(f.workLogRecords.cbegin(),
                f.workLogRecords.cend(),
                [&](const WorkLogRecord &s) { return s.recordId == value; });
        return std::any_of(f.bagsRequired.cbegin(),
            f.bagsRequired.cend(),
            [&](const BagsRequiredRecord &r) { return r.colorId == value; });
    }

    // One counter serves both devices and all kinds of value, and startDevices does not reset it.
    // No two values are alike, so finding one in a database proves that this very change arrived.
    QString unique(const QString &prefix) { return prefix + QString::number(++counter_); }

    QString randomKit() { return kKits.at(random_.bounded(int(kKits.size()))); }

    // ---- Rounds ----

    // Both offline; each changes columns of kits that the other leaves alone (lists with new
    // entries, fields, one device's stock); reconnected in a random order, each change is in
    // both databases.
    QString disjointOfflineChanges()
    {
        for (auto &device : devices_)
            setOnline(*device, false);
        // Each (kit, kind of change) belongs to one device in this round.
        const QStringList kinds { "photo", "tag", "session", "colour", "shop", "notes" };
        struct Expectation {
            QString kit;
            QString kind;
            QString value;
        };
        std::vector<Expectation> expected;
        QSet<QString> taken;
        // Only one device steps the stock in this round, which keeps the expected total simple to
        // state.
        const int stepper = random_.bounded(2);
        double stock = -1;
        for (int op = 0; op < 6; ++op) {
            Device &device = *devices_[random_.bounded(2)];
            const QString kit = randomKit();
            const QString kind = kinds.at(random_.bounded(int(kinds.size())));
            // A pair that is already taken is skipped, even if the same device drew it, so fewer
            // than six changes may be made. Without this, both devices could set the shop of k0;
            // only one value can survive, and the other expectation would fail although sync did
            // its work.
            if (taken.contains(kit + kind))
                continue;
            taken.insert(kit + kind);
            const QString value = unique(device.name + kind);
            // Shop and notes hold a single value and go through the editor's save; the other kinds
            // append to a list.
            if (kind == "shop")
                editorSave(device, kit, [&value](ProjectFields &f) { f.obtainedFrom = value; });
            else if (kind == "notes")
                editorSave(device, kit, [&value](ProjectFields &f) { f.notes = value; });
            else
                addToList(device, kit, kind, value);
            expected.push_back({ kit, kind, value });
        }
        {
            Device &device = *devices_[stepper];
            // Read while the device is offline, so no incoming change can move the base. From 2.0
            // the two steps give 3.5 and then 3.0, which is before + 1.0. These values are exact
            // in binary, so the checks below can compare them without a tolerance.
            const double before = storedStock(device);
            stockStep(device, 1.5);
            stockStep(device, -0.5);
            stock = before + 1.0;
        }
        if (!reconnectOneAfterTheOther())
            return QStringLiteral("the devices did not settle");
        for (auto &device : devices_) {
            if (storedStock(*device) != stock)
                return QStringLiteral("%1 holds %2 bags, not %3")
                    .arg(device->name)
                    .arg(storedStock(*device))
                    .arg(stock);
            for (const Expectation &each : expected) {
                const std::optional<Project> kit = storedKit(*device, each.kit);
                if (!kit)
                    return QStringLiteral("%1 lost kit %2").arg(device->name, each.kit);
                const ProjectFields &f = kit->fields();
                bool found = false;
                if (each.kind == "shop")
                    found = f.obtainedFrom == each.value;
                else if (each.kind == "notes")
                    found = f.notes == each.value;
                else
                    found = listHolds(f, each.kind, each.value);
                if (!found)
                    return QStringLiteral("%1 lacks the %2 %3 of kit %4")
                        .arg(device->name, each.kind, each.value, each.kit);
            }
        }
        return {};
    }

    // Both offline add to the same lists of one kit (photos, tags, sessions, colours), in a
    // random order, and may remove a photo both had; reconnected in a random order, every
    // addition of both is in both databases and the removed photo in neither.
    QString oneListAddedToOnBoth()
    {
        const QString kit = randomKit();
        const QString shared = unique(QStringLiteral("shared-photo-"));
        // The shared photo is added and settled before anyone goes offline, so both devices hold
        // it and either can be the one to remove it.
        addPhoto(*devices_[0], kit, shared);
        if (!settle())
            return QStringLiteral("the devices did not settle before the round");
        for (auto &device : devices_)
            setOnline(*device, false);
        const QStringList kinds { "photo", "tag", "session", "colour" };
        struct Addition {
            QString kind;
            QString value;
        };
        std::vector<Addition> added;
        const int remover = random_.bounded(3); // 2: nobody removes the shared photo
        // Eight random additions, which may leave a kind or a device out. The loops after this one
        // add eight more, one of each kind per device, so sixteen additions are expected in the
        // end.
        for (int step = 0; step < 2 * int(kinds.size()); ++step) {
            Device &device = *devices_[random_.bounded(2)];
            const QString kind = kinds.at(random_.bounded(int(kinds.size())));
            added.push_back({ kind, unique(device.name + kind) });
            addToList(device, kit, kind, added.back().value);
        }
        // Each device adds one of every kind, so that each list gets an addition on both.
        for (auto &device : devices_) {
            for (const QString &kind : kinds) {
                added.push_back({ kind, unique(device->name + kind) });
                addToList(*device, kit, kind, added.back().value);
            }
        }
        // The removal comes after the remover's own additions, and while the other device has
        // additions that the remover has not received. It must take out this one photo and leave
        // the rest of the list to be merged.
        if (remover < 2)
            deletePhoto(*devices_[remover], kit, shared);
        if (!reconnectOneAfterTheOther())
            return QStringLiteral("the devices did not settle");
        for (auto &device : devices_) {
            const std::optional<Project> stored = storedKit(*device, kit);
            if (!stored)
                return QStringLiteral("%1 lost kit %2").arg(device->name, kit);
            for (const Addition &each : added) {
                if (!listHolds(stored->fields(), each.kind, each.value))
                    return QStringLiteral("%1 lacks the %2 %3 of kit %4")
                        .arg(device->name, each.kind, each.value, kit);
            }
            // The two sides are equal exactly when the outcome is wrong: someone removed the photo
            // and it is still held, or nobody removed it and it is gone.
            if ((remover < 2) == storedHasPhoto(*device, kit, shared))
                return QStringLiteral("%1 %2 the photo %3")
                    .arg(device->name,
                        remover < 2 ? QStringLiteral("still holds the removed")
                                    : QStringLiteral("lost"),
                        shared);
        }
        return {};
    }

    // Both offline change the same field of one kit and each a field of its own; the device that
    // reconnects last wrote last, and its value holds; both own fields stay.
    QString oneFieldChangedOnBoth()
    {
        for (auto &device : devices_)
            setOnline(*device, false);
        const QString kit = randomKit();
        // Chosen before the edits; the order in which the loop makes them does not matter, only
        // the order in which the devices upload.
        const int last = random_.bounded(2);
        QString values[2];
        QString artistOfB;
        for (int i = 0; i < 2; ++i) {
            Device &device = *devices_[i];
            values[i] = unique(device.name + QStringLiteral(" shop "));
            const double rating = i == 0 ? 1.5 : 3.0;
            const QString artist = unique(device.name + QStringLiteral(" artist "));
            if (i == 1)
                artistOfB = artist;
            // Both fields in one save, or one save each: either way only these fields are written.
            editorSave(device, kit, [&](ProjectFields &f) { f.obtainedFrom = values[i]; });
            // Each device also changes a field that the other leaves alone: A the rating, B the
            // artist. If a save wrote the whole kit, the later upload would put back the old value
            // of the other device's field.
            if (i == 0)
                editorSave(device, kit, [&](ProjectFields &f) { f.rating = rating; });
            else
                editorSave(device, kit, [&](ProjectFields &f) { f.artistName = artist; });
        }
        setOnline(*devices_[1 - last], true);
        // The first device's queue must be empty before the second connects. Otherwise both could
        // upload at about the same time, and which shop value counts as the later one would be
        // left to chance.
        if (!test::eventually([&] { return devices_[1 - last]->sync->queued() == 0; }, 10s))
            return QStringLiteral("the first device did not upload");
        setOnline(*devices_[last], true);
        if (!settle())
            return QStringLiteral("the devices did not settle");
        for (auto &device : devices_) {
            const std::optional<Project> stored = storedKit(*device, kit);
            if (!stored)
                return QStringLiteral("%1 lost kit %2").arg(device->name, kit);
            if ((*stored)->obtainedFrom != values[last])
                return QStringLiteral("%1 holds the shop %2, not the later %3")
                    .arg(device->name, (*stored)->obtainedFrom.value_or("none"), values[last]);
            if ((*stored)->rating != 1.5 || (*stored)->artistName != artistOfB)
                return QStringLiteral("%1 lost a field changed on one device only")
                    .arg(device->name);
        }
        return {};
    }

    // Both online; the devices change one kit in turn, each as soon as the other's change is in
    // its database (its lists may not show it yet): additions of both stay, removals and renames
    // keep the rest, the last value of a field holds.
    QString onlineChangesInTurn()
    {
        for (auto &device : devices_)
            setOnline(*device, true);
        const QString kit = randomKit();
        // These lists, the shop and the rating follow what this round alone should leave behind;
        // entries from earlier rounds are not part of its checks.
        QStringList photos;
        QStringList tags;
        QString shop;
        std::optional<double> rating;
        double stock = storedStock(*devices_[0]);
        for (int turn = 0; turn < 6; ++turn) {
            // Even turns belong to A and odd turns to B, so each device makes three of the six
            // turns.
            Device &device = *devices_[turn % 2];
            Device &other = *devices_[1 - turn % 2];
            switch (random_.bounded(6)) {
            case 0: {
                const QString url = unique(device.name + QStringLiteral("-photo-"));
                addPhoto(device, kit, url);
                photos << url;
                break;
            }
            case 1:
                // With no photo from this round left, the turn changes nothing and the wait at its
                // end finds the databases equal already.
                if (!photos.isEmpty()) {
                    // The url leaves the expected list at once and is put back only for a rename,
                    // since a renamed photo must still be there and a deleted one need not be.
                    const QString url = photos.takeAt(random_.bounded(int(photos.size())));
                    if (random_.bounded(2) == 0) {
                        deletePhoto(device, kit, url);
                    } else {
                        renamePhoto(device, kit, url, unique(QStringLiteral("renamed ")));
                        photos << url;
                    }
                }
                break;
            case 2: {
                const QString tag = unique(device.name + QStringLiteral("-tag-"));
                addTag(device, kit, tag);
                tags << tag;
                // Removes the oldest tag of the round, which the other device may have added. The
                // size test keeps the tag just added out of reach: with three tags the first goes
                // and two remain.
                if (tags.size() > 2 && random_.bounded(2) == 0)
                    removeTag(device, kit, tags.takeFirst());
                break;
            }
            case 3:
                shop = unique(device.name + QStringLiteral(" shop "));
                editorSave(device, kit, [&shop](ProjectFields &f) { f.obtainedFrom = shop; });
                break;
            case 4:
                rating = double(random_.bounded(1, 6));
                editorSave(device, kit, [&rating](ProjectFields &f) { f.rating = *rating; });
                break;
            default:
                stockStep(device, 1.0);
                stock += 1.0;
                break;
            }
            // The other device's database has the change before it makes the next one.
            const Json rows = rowsOf(device);
            // Waits for the other database, not for its repository. The next turn may thus write
            // while its own lists are still behind, which is the situation this round is about.
            if (!test::eventually([&] { return rowsOf(other) == rows; }, 10s))
                return QStringLiteral("%1 did not receive the change of turn %2")
                    .arg(other.name)
                    .arg(turn);
        }
        if (!settle())
            return QStringLiteral("the devices did not settle");
        for (auto &device : devices_) {
            const std::optional<Project> stored = storedKit(*device, kit);
            if (!stored)
                return QStringLiteral("%1 lost kit %2").arg(device->name, kit);
            for (const QString &url : photos) {
                if (!storedHasPhoto(*device, kit, url))
                    return QStringLiteral("%1 lost the photo %2").arg(device->name, url);
            }
            for (const QString &tag : tags) {
                if (!(*stored)->tags.contains(tag))
                    return QStringLiteral("%1 lost the tag %2").arg(device->name, tag);
            }
            // An empty shop means that no turn set one, so there is no value to hold the kit to. A
            // rating without a value is skipped in the same way.
            if (!shop.isEmpty() && (*stored)->obtainedFrom != shop)
                return QStringLiteral("%1 holds the shop %2, not %3")
                    .arg(device->name, (*stored)->obtainedFrom.value_or("none"), shop);
            if (rating && (*stored)->rating != *rating)
                return QStringLiteral("%1 lost the rating").arg(device->name);
            if (storedStock(*device) != stock)
                return QStringLiteral("%1 holds %2 bags, not %3")
                    .arg(device->name)
                    .arg(storedStock(*device))
                    .arg(stock);
        }
        return {};
    }

    // One device deletes a kit while the other, offline, edits it; once both are back the kit
    // is gone from both, and is made again for the next rounds.
    QString deletedWhileEditedOffline()
    {
        const int deleting = random_.bounded(2);
        Device &deleter = *devices_[deleting];
        Device &editor = *devices_[1 - deleting];
        const QString kit = randomKit();
        setOnline(editor, false);
        setOnline(deleter, true);
        test::awaitTask(deleter.kits->deleteProject(kit));
        // The delete has to reach the server before the editor reconnects, so that the editor's
        // changes arrive for a kit that is already gone. They must not bring it back.
        if (!test::eventually([&] { return deleter.sync->queued() == 0; }, 10s))
            return QStringLiteral("the delete was not uploaded");
        // The editor is offline and still has the kit, so both changes are made locally and wait
        // in its queue until settle connects it.
        editorSave(editor, kit, [](ProjectFields &f) { f.rating = 5; });
        addPhoto(editor, kit, unique(QStringLiteral("late-photo-")));
        if (!settle())
            return QStringLiteral("the devices did not settle");
        for (auto &device : devices_) {
            if (storedKit(*device, kit))
                return QStringLiteral("%1 still holds the deleted kit %2").arg(device->name, kit);
        }
        // The kit comes back for the next rounds, from a device chosen at random.
        Device &maker = *devices_[random_.bounded(2)];
        // The same id is used again with the starting values, so the kit comes back without the
        // fields and entries of earlier rounds. It is written on one device and must reach the
        // other, which also shows that a deleted id can be made anew.
        const SqlStatement insert = insertProjectStatement(kit, seedKit(kit));
        maker.sync->run(insert.sql, insert.params);
        if (!settle())
            return QStringLiteral("the devices did not settle after the kit came back");
        return {};
    }

    // Declared before devices_, because members are destroyed in reverse order: the devices then
    // go before the server even when cleanup has not run.
    std::unique_ptr<test::AuthServerFixture> stand_;
    std::vector<std::unique_ptr<Device>> devices_;
    // The source of each random choice in a run, reseeded at the start of every test before the
    // devices are made.
    QRandomGenerator random_;
    int counter_ = 0;
};

// The .moc include has to stay below the class: Q_OBJECT is used in a .cpp file here, and the
// generated code needs the full class definition in front of it.
MOSALO_TEST(TwoDeviceConvergenceTest)
#include "two_device_convergence_test.moc"
