/*
 * Runs the stored rows watch on a real SQLite file in a temporary folder and checks that its
 * deliveries, applied in order, always give what the storage table holds. Each test attaches a
 * RowsLog to a watch, waits for the first read, commits something and then compares the log with
 * stored(). Since deliveries come through the event loop after the commit, settle() marks the
 * point up to which they are complete. The database must be closed before it is opened again or
 * its folder goes.
 */
#include "fake_sync_server.h"
#include "platform/sync/sqlite_sync_database.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/test_registry.h"
#include "test_schema.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>

using namespace mosalo;
using namespace std::chrono_literals;
using test::awaitTask;

namespace {

// Keeps a watch's deliveries and what applying them in turn gives, which must always be what
// the table holds.
struct RowsLog {
    std::vector<StoredRowChanges> deliveries;
    std::vector<QString> errors;
    std::map<QString, StoredRow> rows; // by id

    // The watch is the context of both connections, so they end with it. The lambdas point at this
    // log, which therefore has to stay in place while events are still handled.
    void attach(StoredRowsWatch *watch)
    {
        QObject::connect(watch,
            &StoredRowsWatch::rowsChanged,
            watch,
            [this](const std::shared_ptr<const StoredRowChanges> &delivered) {
                const StoredRowChanges &changes = *delivered;
                deliveries.push_back(changes);
                // Removals are applied first, so an id that is named both as removed and as
                // inserted would end up present.
                for (const auto &id : changes.removed)
                    rows.erase(id);
                for (const auto *list : { &changes.inserted, &changes.changed }) {
                    for (const auto &row : *list)
                        rows[row.id] = row;
                }
            });
        QObject::connect(watch, &StoredRowsWatch::errorOccurred, watch, [this](const QString &e) {
            errors.push_back(e);
        });
    }

    // Every delivery after the first `from`, merged: the ids each list names.
    [[nodiscard]] std::map<QString, QStringList> namedSince(size_t from) const
    {
        // All three keys are there from the start, so callers can use at() and compare with an
        // empty list when nothing was named.
        std::map<QString, QStringList> named {
            { QStringLiteral("inserted"), {} },
            { QStringLiteral("changed"), {} },
            { QStringLiteral("removed"), {} },
        };
        // The argument is an index: 1 skips a first read that came whole, 3 skips one that came in
        // three slices. An id appears once for each delivery that names it.
        for (size_t i = from; i < deliveries.size(); ++i) {
            for (const auto &row : deliveries[i].inserted)
                named[QStringLiteral("inserted")].append(row.id);
            for (const auto &row : deliveries[i].changed)
                named[QStringLiteral("changed")].append(row.id);
            for (const auto &id : deliveries[i].removed)
                named[QStringLiteral("removed")].append(id);
        }
        return named;
    }

    [[nodiscard]] bool holds(const QString &id) const { return rows.contains(id); }
};

QStringList ids(const std::vector<StoredRow> &rows)
{
    QStringList result;
    for (const auto &row : rows)
        result.append(row.id);
    return result;
}

bool ascending(const std::vector<StoredRow> &rows)
{
    return std::is_sorted(rows.begin(), rows.end(), [](const StoredRow &a, const StoredRow &b) {
        return a.rowid < b.rowid;
    });
}

// Hands out a token for the fake service and uploads nothing.
class StreamOnlyConnector final : public SyncBackendConnector {
public:
    QString endpoint;
    QCoro::Task<std::optional<SyncCredentials>> fetchCredentials() override
    {
        co_return SyncCredentials { endpoint, QStringLiteral("token"), std::nullopt };
    }
    QCoro::Task<> uploadData(SyncDatabase &) override { co_return; }
};

// Builds one operation line of a bucket. The op id travels as text and the row as JSON inside a
// string, not as a nested object. A null row leaves the data out, as for a REMOVE. The caller
// picks the checksum, and those of a bucket have to add up to what its checkpoint states.
Json streamOp(qint64 opId, const char *op, const std::string &id, const Json &row, int checksum)
{
    Json line = { { "op_id", std::to_string(opId) },
        { "op", op },
        { "object_type", "projects" },
        { "object_id", id },
        { "checksum", checksum } };
    if (!row.is_null())
        line["data"] = row.dump();
    return line;
}

} // namespace

class SqliteStoredRowsWatchTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> dir_;
    // Declared after the folder, so it is destroyed first, while its file still exists.
    std::unique_ptr<SqliteSyncDatabase> db_;

    // Opens the same file each time, so rows survive a reopening with other options. The new
    // database is built before the old pointer is released, so a caller has to close the former
    // one first. The short retry delays keep the failure tests quick.
    void open(std::chrono::milliseconds watchThrottle = 0ms,
        int slice = SqliteSyncOptions {}.storedRowsSlice)
    {
        SqliteSyncOptions options;
        options.retryDelay = 50ms;
        options.checksumRetryDelay = 10ms;
        options.watchThrottle = watchThrottle;
        options.storedRowsSlice = slice;
        db_ = std::make_unique<SqliteSyncDatabase>(
            dir_->filePath(QStringLiteral("powersync-u1.db")), test::syncTestSchema(), options);
        awaitTask(db_->initialize());
    }

    // Returns once the statement is done, which says nothing about the watch: its delivery may
    // still be on the way, so tests wait for it separately.
    void write(const QString &sql, const SqlParams &params = {})
    {
        awaitTask(db_->execute(sql, params));
    }

    // The kits "b", "a" and "c", stored in that order.
    void storeThreeKits()
    {
        // Storage order differs from id order on purpose, so a watch that sorted by id would be
        // noticed. The count of 1 is what the case that writes the same data again relies on.
        for (const char *id : { "b", "a", "c" })
            write(QStringLiteral("INSERT INTO projects (id, name, count) VALUES (?, ?, 1)"),
                { id, std::string("Kit ") + id });
    }

    // What the storage table holds, by id.
    std::map<QString, StoredRow> stored()
    {
        std::map<QString, StoredRow> rows;
        // Reads the storage table and not the view, because the rowid and the raw JSON text are
        // what the watch delivers.
        for (const auto &row : awaitTask(db_->getAll(
                 QStringLiteral("SELECT rowid, id, data FROM ps_data__projects ORDER BY rowid")))) {
            const QString id = QString::fromStdString(row.at("id").get<std::string>());
            rows[id] = StoredRow {
                id, row.at("rowid").get<qint64>(), row.at("data").get<std::string>()
            };
        }
        return rows;
    }

    // Writes a kit no test expects and waits until the watch has delivered it, so every
    // commit before it has been delivered or found to change nothing.
    void settle(RowsLog &log)
    {
        write(QStringLiteral("INSERT INTO projects (id, name) VALUES ('probe', 'probe')"));
        // The insert has to be seen before the delete is written, since the two could otherwise
        // merge into no change at all and the probe would never show.
        QTRY_VERIFY(log.holds(QStringLiteral("probe")));
        write(QStringLiteral("DELETE FROM projects WHERE id = 'probe'"));
        QTRY_VERIFY(!log.holds(QStringLiteral("probe")));
    }

    static void verifyNoEmptyDelivery(const RowsLog &log)
    {
        for (const auto &changes : log.deliveries) {
            // Only a first delivery may be empty, because it also announces an empty table.
            QVERIFY(changes.initial || !changes.inserted.empty() || !changes.changed.empty()
                || !changes.removed.empty());
            QVERIFY(ascending(changes.inserted));
            QVERIFY(ascending(changes.changed));
        }
    }

private Q_SLOTS:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        open();
    }

    // Runs after failed tests too. The pointer is null when a test has already released the
    // database, and the file has to be closed before its folder is removed.
    void cleanup()
    {
        if (db_ && !db_->isClosed())
            awaitTask(db_->close());
        db_.reset();
        dir_.reset();
    }

    void firstDeliveryHoldsEveryRowInStorageOrder()
    {
        storeThreeKits();
        auto watch = db_->watchStoredRows(QStringLiteral("projects"));
        RowsLog log;
        log.attach(watch.get());
        // The first read arrives through the event loop, which this macro keeps turning until the
        // count fits or its time runs out.
        QTRY_COMPARE(log.deliveries.size(), size_t(1));
        const StoredRowChanges &first = log.deliveries[0];
        QVERIFY(first.initial);
        QCOMPARE(ids(first.inserted), (QStringList { "b", "a", "c" }));
        QVERIFY(ascending(first.inserted));
        QVERIFY(first.changed.empty() && first.removed.empty());
        QVERIFY(log.rows == stored());
        // The view stores every column of the schema in schema order, so the two that were not
        // given appear as null.
        QCOMPARE(first.inserted[0].data,
            std::string(R"({"name":"Kit b","count":1,"price":null,"notes":null})"));

        // An empty table is announced as such, once.
        auto empty = db_->watchStoredRows(QStringLiteral("tags"));
        RowsLog emptyLog;
        emptyLog.attach(empty.get());
        QTRY_COMPARE(emptyLog.deliveries.size(), size_t(1));
        QVERIFY(emptyLog.deliveries[0].initial);
        QVERIFY(emptyLog.deliveries[0].inserted.empty());

        // A name outside the schema fails in the call itself and not later through errorOccurred.
        QVERIFY_THROWS_EXCEPTION(SqlError, db_->watchStoredRows(QStringLiteral("kits")));
    }

    void firstReadComesInSlicesOfOneSnapshot()
    {
        // The database from init() uses the default slice size, so it is closed and opened again
        // with slices of two rows.
        awaitTask(db_->close());
        open(0ms, 2);
        for (const char *id : { "b", "a", "c", "d", "e" })
            write(QStringLiteral("INSERT INTO projects (id, name) VALUES (?, ?)"), { id, id });
        // Taken before the watch starts, so it is the snapshot that the slices have to add up to,
        // with "e" and without "f".
        const std::map<QString, StoredRow> before = stored();

        auto watch = db_->watchStoredRows(QStringLiteral("projects"));
        RowsLog log;
        log.attach(watch.get());
        // The receiver holds on to the slices: the reader waits with the third.
        std::vector<std::shared_ptr<const StoredRowChanges>> held;
        // RowsLog copies the rows and lets the pointer go, so this second receiver is what keeps
        // the slices in use.
        connect(watch.get(),
            &StoredRowsWatch::rowsChanged,
            this,
            [&held](std::shared_ptr<const StoredRowChanges> changes) {
                held.push_back(std::move(changes));
            });
        QTRY_COMPARE(log.deliveries.size(), size_t(2));
        // A commit meanwhile is not in the first read, which holds one snapshot.
        write(QStringLiteral("DELETE FROM projects WHERE id = 'e'"));
        write(QStringLiteral("INSERT INTO projects (id, name) VALUES ('f', 'f')"));
        // That nothing comes cannot be waited for, so a third slice gets some time in which it
        // could wrongly arrive.
        QTest::qWait(200);
        QCOMPARE(log.deliveries.size(), size_t(2));
        // Releasing the held slices is what lets the reader go on.
        held.clear();
        // At least three, because the difference that follows the first read may already have come
        // as well.
        QTRY_VERIFY(log.deliveries.size() >= size_t(3));

        QCOMPARE(ids(log.deliveries[0].inserted), (QStringList { "b", "a" }));
        QCOMPARE(ids(log.deliveries[1].inserted), (QStringList { "c", "d" }));
        QCOMPARE(ids(log.deliveries[2].inserted), QStringList { "e" });
        for (size_t i = 0; i < 3; ++i) {
            const StoredRowChanges &slice = log.deliveries[i];
            // Five rows in slices of two give 2, 2 and 1: only the first slice is marked initial,
            // and all but the last say that more follow.
            QCOMPARE(slice.initial, i == 0);
            QCOMPARE(slice.more, i < 2);
            QCOMPARE(slice.snapshot, log.deliveries[0].snapshot);
            QVERIFY(slice.changed.empty() && slice.removed.empty());
        }
        std::map<QString, StoredRow> firstRead;
        for (size_t i = 0; i < 3; ++i) {
            for (const StoredRow &row : log.deliveries[i].inserted)
                firstRead[row.id] = row;
        }
        QVERIFY(firstRead == before);

        // Then the commits that came meanwhile, as a difference from the whole first read.
        settle(log);
        QVERIFY(log.rows == stored());
        // Index 3 is the first delivery after the slices. The removal of "e" shows that the
        // difference is taken against all of them, as "e" came in the last one.
        auto named = log.namedSince(3);
        named[QStringLiteral("inserted")].removeAll(QStringLiteral("probe"));
        named[QStringLiteral("removed")].removeAll(QStringLiteral("probe"));
        QCOMPARE(named[QStringLiteral("inserted")], QStringList { "f" });
        QCOMPARE(named[QStringLiteral("removed")], QStringList { "e" });
        QVERIFY(named[QStringLiteral("changed")].isEmpty());
        verifyNoEmptyDelivery(log);
    }

    // Each row names a statement and the ids expected in each list once the three kits are stored.
    // The ids stand in storage order, not in the order the statement gives them.
    void deliversExactlyWhatACommitChanged_data()
    {
        QTest::addColumn<QString>("sql"); // empty: the columns update below
        QTest::addColumn<QStringList>("inserted");
        QTest::addColumn<QStringList>("changed");
        QTest::addColumn<QStringList>("removed");
        QTest::newRow("update through the view")
            << QStringLiteral("UPDATE projects SET name = 'Dawn' WHERE id = 'a'") << QStringList()
            << QStringList { "a" } << QStringList();
        // The empty statement makes the test call updateColumns in a transaction, which has to be
        // noticed like an update through the view.
        QTest::newRow("columns update")
            << QString() << QStringList() << QStringList { "a" } << QStringList();
        QTest::newRow("insert") << QStringLiteral(
            "INSERT INTO projects (id, name) VALUES ('d', 'D')")
                                << QStringList { "d" } << QStringList() << QStringList();
        QTest::newRow("delete") << QStringLiteral("DELETE FROM projects WHERE id = 'a'")
                                << QStringList() << QStringList() << QStringList { "a" };
        // Replacing deletes the old storage row and inserts another, yet the id was there before
        // and after, so one change is expected and not a removal with an insert.
        QTest::newRow("replaced into another storage row")
            << QStringLiteral("INSERT OR REPLACE INTO projects (id, name) VALUES ('a', 'New')")
            << QStringList() << QStringList { "a" } << QStringList();
        // The row is written but its data stays equal, so the commit must not lead to a delivery.
        QTest::newRow("same data written again")
            << QStringLiteral("UPDATE projects SET name = name, count = 1 WHERE id = 'a'")
            << QStringList() << QStringList() << QStringList();
        QTest::newRow("other table")
            << QStringLiteral("INSERT INTO tags (id, label) VALUES ('t', 'x')") << QStringList()
            << QStringList() << QStringList();
        // The statement names "c" first, but "b" was stored first and so comes first in the
        // delivery.
        QTest::newRow("several rows in one commit")
            << QStringLiteral("UPDATE projects SET count = 2 WHERE id IN ('c', 'b')")
            << QStringList() << QStringList { "b", "c" } << QStringList();
    }

    void deliversExactlyWhatACommitChanged()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, inserted);
        QFETCH(QStringList, changed);
        QFETCH(QStringList, removed);
        storeThreeKits();
        auto watch = db_->watchStoredRows(QStringLiteral("projects"));
        RowsLog log;
        log.attach(watch.get());
        // The first read has to be in before the write. Otherwise it could already contain the
        // change, and nothing would be left to find from index 1 on.
        QTRY_COMPARE(log.deliveries.size(), size_t(1));

        if (sql.isEmpty()) {
            const bool found = awaitTask(db_->writeTransaction([](SqlTransaction &tx) {
                return tx.updateColumns(
                    QStringLiteral("projects"), QStringLiteral("a"), Json { { "name", "Dawn" } });
            }));
            QVERIFY(found);
        } else {
            write(sql);
        }
        settle(log);

        auto named = log.namedSince(1);
        // The probe is inserted and deleted but never updated, so the changed list is compared as
        // it stands and would reveal it.
        for (const QString &list : { QStringLiteral("inserted"), QStringLiteral("removed") }) {
            named[list].removeAll(QStringLiteral("probe"));
        }
        QCOMPARE(named[QStringLiteral("inserted")], inserted);
        QCOMPARE(named[QStringLiteral("changed")], changed);
        QCOMPARE(named[QStringLiteral("removed")], removed);
        QVERIFY(log.rows == stored());
        verifyNoEmptyDelivery(log);
    }

    void rolledBackTransactionDeliversNothing()
    {
        storeThreeKits();
        auto watch = db_->watchStoredRows(QStringLiteral("projects"));
        RowsLog log;
        log.attach(watch.get());
        QTRY_COMPARE(log.deliveries.size(), size_t(1));
        // The exception thrown in the callback comes back out of the awaited task, which also
        // shows that the transaction ended before the probe is written.
        QVERIFY_THROWS_EXCEPTION(
            std::runtime_error, awaitTask(db_->writeTransaction([](SqlTransaction &tx) {
                // An update, an insert and a delete are all undone, so each of the three lists
                // could betray a leftover.
                tx.updateColumns(
                    QStringLiteral("projects"), QStringLiteral("a"), Json { { "count", 9 } });
                tx.execute(QStringLiteral("INSERT INTO projects (id, name) VALUES ('x', 'X')"));
                tx.execute(QStringLiteral("DELETE FROM projects WHERE id = 'b'"));
                throw std::runtime_error("no");
            })));
        // Leftovers could also ride along with the probe's insert, so the content of that delivery
        // is checked as well as the number of deliveries.
        settle(log);
        // Only the probe's insert and removal came.
        QCOMPARE(log.deliveries.size(), size_t(3));
        QCOMPARE(ids(log.deliveries[1].inserted), QStringList { "probe" });
        QVERIFY(log.deliveries[1].changed.empty() && log.deliveries[1].removed.empty());
        QVERIFY(log.rows == stored());
    }

    void burstOfCommitsMergesAndAddsUpToTheTable()
    {
        // Long enough for the whole burst to land while the first change waits.
        awaitTask(db_->close());
        open(300ms);
        storeThreeKits();
        auto watch = db_->watchStoredRows(QStringLiteral("projects"));
        RowsLog log;
        log.attach(watch.get());
        QTRY_COMPARE(log.deliveries.size(), size_t(1));
        // The writes are started together and awaited afterwards, so no wait between them gives
        // the watch time to deliver each one.
        std::vector<QCoro::Task<SqlRows>> writes;
        // Forty writes fall on ten ids, so k0 to k9 are each replaced four times and only the last
        // round may remain.
        for (int i = 0; i < 40; ++i) {
            writes.push_back(db_->execute(
                QStringLiteral(
                    "INSERT OR REPLACE INTO projects (id, name, count) VALUES (?, ?, ?)"),
                { "k" + std::to_string(i % 10), "round " + std::to_string(i), i }));
        }
        // Started after all the inserts, so the disappearance of "a" is a sign that the end of the
        // burst has arrived.
        writes.push_back(db_->execute(QStringLiteral("DELETE FROM projects WHERE id = 'a'")));
        for (auto &pending : writes)
            awaitTask(std::move(pending));
        QTRY_VERIFY(!log.holds(QStringLiteral("a")));
        // Both sides are evaluated anew on each try, so a delivery that is still on its way only
        // delays the match.
        QTRY_VERIFY(log.rows == stored());
        // One delivery for the burst, or very few when the machine is slow.
        QVERIFY2(log.deliveries.size() <= 4, qPrintable(QString::number(log.deliveries.size())));
        // The last round that hits k9 is 39, as 39 % 10 is 9.
        QCOMPARE(log.rows.at(QStringLiteral("k9")).data,
            std::string(R"({"name":"round 39","count":39,"price":null,"notes":null})"));
        verifyNoEmptyDelivery(log);
    }

    void commitTooLargeForTheLogStillGivesAChangeSet()
    {
        storeThreeKits();
        auto watch = db_->watchStoredRows(QStringLiteral("projects"));
        RowsLog log;
        log.attach(watch.get());
        QTRY_COMPARE(log.deliveries.size(), size_t(1));
        // More rows than the commit log tracks for one table: the watch reads the whole table.
        const int count = int(SqliteConnection::kMaxTrackedRows) + 50;
        // One transaction makes this a single commit, so the limit is passed within it and not
        // spread over several.
        awaitTask(db_->writeTransaction([count](SqlTransaction &tx) {
            for (int i = 0; i < count; ++i)
                tx.execute(QStringLiteral("INSERT INTO projects (id, name) VALUES (?, 'bulk')"),
                    { "bulk" + std::to_string(i) });
            tx.execute(QStringLiteral("UPDATE projects SET name = 'Dawn' WHERE id = 'c'"));
            tx.execute(QStringLiteral("DELETE FROM projects WHERE id = 'b'"));
        }));
        // The whole table is read again, yet one more delivery is expected, and it is a difference
        // and not a new first read.
        QTRY_COMPARE(log.deliveries.size(), size_t(2));
        const StoredRowChanges &changes = log.deliveries[1];
        QVERIFY(!changes.initial);
        QCOMPARE(changes.inserted.size(), size_t(count));
        // The untouched kit "a" was read again as well but must not be named, so the rows read are
        // compared with those already known.
        QCOMPARE(ids(changes.changed), QStringList { "c" });
        QCOMPARE(changes.removed, std::vector<QString> { "b" });
        QVERIFY(log.rows == stored());
    }

    void rowsWrittenByTheDownloadArrive()
    {
        test::FakeSyncServer server;
        auto connector = std::make_shared<StreamOnlyConnector>();
        connector->endpoint = server.endpoint();
        // Stored as the download stores rows, so that no local write holds the download back.
        write(QStringLiteral(
            R"(INSERT INTO ps_data__projects(id, data) VALUES ('a', '{"name":"Kit a"}'))"));
        auto watch = db_->watchStoredRows(QStringLiteral("projects"));
        RowsLog log;
        log.attach(watch.get());
        QTRY_COMPARE(log.deliveries.size(), size_t(1));
        awaitTask(db_->connectSync(connector));
        // The stream has to be open first, since the fake server drops lines that are sent without
        // one.
        QTRY_VERIFY(server.hasOpenStream());

        const Json row = { { "name", "Downloaded" }, { "count", 4 } };
        // The bucket's checksum is the sum over its operations, 5 + 6 for the two that follow, and
        // its count is their number.
        server.send({ { "checkpoint",
            { { "last_op_id", "2" },
                { "buckets",
                    { { { "bucket", "b1" }, { "checksum", 5 + 6 }, { "count", 2 } } } } } } });
        // The first operation adds a row and the second overwrites the local "a", so one download
        // covers an insert and a change.
        server.send({ { "data",
            { { "bucket", "b1" },
                { "data", { streamOp(1, "PUT", "n1", row, 5), streamOp(2, "PUT", "a", row, 6) } },
                { "has_more", false } } } });
        server.send({ { "checkpoint_complete", { { "last_op_id", "2" } } } });
        QTRY_VERIFY(log.holds(QStringLiteral("n1")));
        // The downloaded text is stored as it came, so it equals the sent row without the null
        // columns that a write through the view adds.
        QCOMPARE(log.rows.at(QStringLiteral("n1")).data, row.dump());
        // Checked without waiting, which requires that both rows of the checkpoint are delivered
        // together.
        QCOMPARE(log.rows.at(QStringLiteral("a")).data, row.dump());

        // The new checksum also covers the removal that follows: 5 + 6 + 7 is 18, though the row
        // of the first operation goes away.
        server.send({ { "checkpoint_diff",
            { { "last_op_id", "3" },
                { "updated_buckets", { { { "bucket", "b1" }, { "checksum", 5 + 6 + 7 } } } },
                { "removed_buckets", Json::array() } } } });
        server.send({ { "data",
            { { "bucket", "b1" },
                { "data", { streamOp(3, "REMOVE", "n1", nullptr, 7) } },
                { "has_more", false } } } });
        server.send({ { "checkpoint_complete", { { "last_op_id", "3" } } } });
        QTRY_VERIFY(!log.holds(QStringLiteral("n1")));
        QVERIFY(log.rows == stored());
        const auto named = log.namedSince(1);
        QCOMPARE(named.at(QStringLiteral("removed")), QStringList { "n1" });
        // The list may name "a" more than once, so this asks whether it is contained and not for
        // an exact list.
        QVERIFY(named.at(QStringLiteral("changed")).contains(QStringLiteral("a")));
        QVERIFY(log.errors.empty());
    }

    void readErrorIsReportedAndTheWatchGoesOn()
    {
        write(QStringLiteral("INSERT INTO tags (id, label) VALUES ('t1', 'one')"));
        auto watch = db_->watchStoredRows(QStringLiteral("tags"));
        RowsLog log;
        log.attach(watch.get());
        QTRY_COMPARE(log.deliveries.size(), size_t(1));
        // A storage table without its data column cannot be read.
        write(QStringLiteral("DROP TABLE ps_data__tags"));
        write(
            QStringLiteral("CREATE TABLE ps_data__tags(id TEXT PRIMARY KEY NOT NULL, other TEXT)"));
        // This commit makes the watch read the table again, and the missing column then turns that
        // read into an error.
        write(QStringLiteral("INSERT INTO ps_data__tags(id, other) VALUES ('t2', 'x')"));
        // Read again after a while, failing again for as long as the table stays broken.
        QTRY_VERIFY(!log.errors.empty());
        write(QStringLiteral("DROP TABLE ps_data__tags"));
        write(
            QStringLiteral("CREATE TABLE ps_data__tags(id TEXT PRIMARY KEY NOT NULL, data TEXT)"));
        // The insert through the view works again because the table has its data column back, and
        // it gives the watch a row to find.
        write(QStringLiteral("INSERT INTO tags (id, label) VALUES ('t3', 'three')"));
        QTRY_VERIFY(log.holds(QStringLiteral("t3")));
        // "t1" was delivered in the first read and went with the dropped table. The watch has to
        // report it as removed although reads failed in between, so it must still know the rows
        // from before the error.
        QVERIFY(!log.holds(QStringLiteral("t1")));
        QCOMPARE(log.rows.size(), size_t(1));
    }

    // A failed read is tried again by itself, with no further commit to the table: the table
    // is mended here through a connection of its own, which the watch does not hear of.
    void aFailedReadIsTriedAgainWithoutAnotherCommit()
    {
        write(QStringLiteral("INSERT INTO tags (id, label) VALUES ('t1', 'one')"));
        auto watch = db_->watchStoredRows(QStringLiteral("tags"));
        RowsLog log;
        log.attach(watch.get());
        QTRY_COMPARE(log.deliveries.size(), size_t(1));
        // Installed after the first read, so the warning counted below belongs to the broken
        // table.
        test::LogCapture lines;
        write(QStringLiteral("DROP TABLE ps_data__tags"));
        write(
            QStringLiteral("CREATE TABLE ps_data__tags(id TEXT PRIMARY KEY NOT NULL, other TEXT)"));
        write(QStringLiteral("INSERT INTO ps_data__tags(id, other) VALUES ('t2', 'x')"));
        QTRY_VERIFY(!log.errors.empty());
        // At least one, because each new attempt on the broken table may log again before this
        // line is reached.
        QVERIFY(
            lines.count(test::LogCapture::Level::warning, "Reading the stored rows of tags failed")
            >= 1);
        {
            SqliteConnection outside(dir_->filePath(QStringLiteral("powersync-u1.db")), false);
            // One transaction, so a retry sees either the broken table or the mended one with its
            // row, never a table that is missing or empty.
            outside.exec(
                "BEGIN; DROP TABLE ps_data__tags; "
                "CREATE TABLE ps_data__tags(id TEXT PRIMARY KEY NOT NULL, data TEXT); "
                "INSERT INTO ps_data__tags(id, data) VALUES ('t2', '{\"label\":\"two\"}'); "
                "COMMIT;");
        }
        // The block above has closed the outside connection by now, and "t2" can only come from a
        // retry.
        QTRY_VERIFY(log.holds(QStringLiteral("t2")));
        QVERIFY(!log.holds(QStringLiteral("t1")));
    }

    void cancelledDestroyedOrClosedWatchDeliversNothingMore()
    {
        storeThreeKits();
        auto cancelled = db_->watchStoredRows(QStringLiteral("projects"));
        RowsLog cancelledLog;
        cancelledLog.attach(cancelled.get());
        QTRY_COMPARE(cancelledLog.deliveries.size(), size_t(1));
        // The log stays connected, so a delivery after the cancelling would still be counted.
        cancelled->cancel();
        // Destroyed before its first read has come back.
        auto destroyed = db_->watchStoredRows(QStringLiteral("projects"));
        int destroyedDeliveries = 0;
        connect(
            destroyed.get(), &StoredRowsWatch::rowsChanged, this, [&] { ++destroyedDeliveries; });
        // No event has been handled since the watch was made, so its first read cannot have been
        // delivered yet.
        destroyed.reset();

        // Changes all three kits, so a watch that was still alive would have something to deliver.
        write(QStringLiteral("UPDATE projects SET name = 'Dawn'"));
        auto probe = db_->watchStoredRows(QStringLiteral("projects"));
        RowsLog probeLog;
        probeLog.attach(probe.get());
        // The live watch going through two more commits gives the other two the time in which they
        // could wrongly deliver.
        settle(probeLog);
        QCOMPARE(cancelledLog.deliveries.size(), size_t(1));
        QCOMPARE(destroyedDeliveries, 0);

        // Closing the database ends the watch; the watch may outlive it.
        const size_t before = probeLog.deliveries.size();
        awaitTask(db_->close());
        // Events are handled after the closing and again after the release, so a delivery queued
        // by either step would show in the count.
        QCoreApplication::processEvents();
        db_.reset();
        QCoreApplication::processEvents();
        QCOMPARE(probeLog.deliveries.size(), before);
        // Released after the database on purpose: destroying the watch must not need the database
        // any more.
        probe.reset();
    }
};

MOSALO_TEST(SqliteStoredRowsWatchTest)
#include "sqlite_stored_rows_watch_test.moc"
