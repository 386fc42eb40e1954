/*
 * Drives a SqliteSyncDatabase on a real file in a temporary directory and judges it from outside:
 * by SQL results, by the JSON entries in the upload queue table ps_crud, by what its watches
 * deliver and by what it logs. init() gives each test, and each data row of a test, an empty file,
 * and cleanup() closes the database before the directory goes. Asynchronous calls are finished
 * with awaitTask(), while watch deliveries arrive through signals and are waited for with the QTRY
 * macros. Where an expected value would be hard to write down, two routes to it are compared
 * instead: the update through a view against updateColumns(), or a watch's last delivery against a
 * fresh query. Tests that need the same file with other options, another schema or another process
 * close db_ first.
 */
#include "platform/sync/sqlite_sync_database.h"
#include "platform/sync/sync_schema_sql.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/test_registry.h"
#include "sync/sync_schema.h"
#include "test_schema.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace mosalo;
using namespace std::chrono_literals;
using test::awaitTask;

// Both arguments stand twice in the expansion, once for the comparison and once for the message,
// so pass expressions that may run twice, such as reads. Like QVERIFY2 it returns from the
// enclosing function on failure, so it belongs in functions that return void.
#define COMPARE_JSON(actual, expected)                                                             \
    QVERIFY2((actual) == (expected), (Json(actual).dump() + " != " + Json(expected).dump()).c_str())

namespace {

// Collects a watch's deliveries.
struct WatchLog {
    // One element per signal, holding the complete result of that run. The tests use the size to
    // tell how often the watch delivered and the last element as the current result.
    std::vector<SqlRows> deliveries;
    std::vector<QString> errors;
    // The connections capture this and last until the watch is destroyed or disconnected. The log
    // therefore has to stay at its address, and no events may be processed between the end of the
    // log and the end of the watch.
    void attach(SqlWatch *watch)
    {
        QObject::connect(watch, &SqlWatch::resultsChanged, watch, [this](const SqlRows &rows) {
            deliveries.push_back(rows);
        });
        QObject::connect(watch, &SqlWatch::errorOccurred, watch, [this](const QString &message) {
            errors.push_back(message);
        });
    }
};

// Keeps the order of the rows, so comparing the result also checks the sorting. at() throws when a
// row has no name column, which is why queries that build a label give it the alias name.
std::vector<std::string> names(const SqlRows &rows)
{
    std::vector<std::string> result;
    for (const auto &row : rows)
        result.push_back(row.at("name").get<std::string>());
    return result;
}

// The data column holds JSON as text and has to be parsed before its parts can be compared. Tests
// then mostly compare dump(), which makes the order of the keys and the form of the numbers (2.0,
// not 2) part of the check.
Json queuedEntry(const SqlRow &row)
{
    return Json::parse(row.at("data").get<std::string>());
}

} // namespace

// Qt Test runs each private slot as a test, except init(), cleanup() and the slots ending in
// _data, which supply rows to the slot of the same name. init() and cleanup() run around every
// such row too, so no row sees what the one before it wrote.
class SqliteSyncDatabaseTest : public QObject {
    Q_OBJECT
private:
    // Declared before db_ so that it is destroyed after it: the database has to let go of its file
    // before the directory is removed.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<SqliteSyncDatabase> db_;

    // A fixed name within the directory, so that opening again in the same test finds the file
    // that was written before.
    QString path() const { return dir_->filePath(QStringLiteral("powersync-test.db")); }

    // Returns a database that is ready for use, because initialize() is awaited here and a failure
    // in it is thrown to the caller. An empty file name stands for path(); a test that needs a
    // second database beside db_ passes a name of its own.
    std::unique_ptr<SqliteSyncDatabase> open(
        SyncSchema schema = test::syncTestSchema(), const QString &file = {})
    {
        SqliteSyncOptions options;
        options.retryDelay = 50ms;
        auto db = std::make_unique<SqliteSyncDatabase>(
            file.isEmpty() ? path() : file, std::move(schema), options);
        awaitTask(db->initialize());
        return db;
    }

    // The assignment destroys the old object only after open() has returned, so the two objects
    // exist together for a while. Awaiting close() first is what keeps them from having the same
    // file open at once.
    void reopenWith(SyncSchema schema)
    {
        awaitTask(db_->close());
        db_ = open(std::move(schema));
    }

    // The test schema with indexes on the count and on the name and price of a kit.
    static SyncSchema indexedTestSchema()
    {
        SyncSchema schema = test::syncTestSchema();
        // Relies on projects being the first table of the test schema. The two-column index
        // matters to the watch tests, which query it once with both columns fixed and once with
        // the name alone.
        schema.tables.front().indexes = { { QStringLiteral("count"), { QStringLiteral("count") } },
            { QStringLiteral("namePrice"), { QStringLiteral("name"), QStringLiteral("price") } } };
        return schema;
    }

    // Everything a write to a table can leave behind, to compare two files.
    static Json writtenState(SqliteSyncDatabase &db)
    {
        // Results are stored under the SQL text that gave them, so the dump of a mismatch shows
        // which query differs. The row ids are selected as well, so an update that gave a stored
        // row a new id would not pass as equal.
        Json state = Json::object();
        // The rows as the views read them, in storage order: a row the download stored keeps
        // its own key order and unknown keys when only some of its columns are written.
        for (const char *sql : { "SELECT * FROM ps_crud ORDER BY id",
                 "SELECT p.*, s.rowid FROM projects p JOIN ps_data__projects s USING (id) "
                 "ORDER BY s.rowid",
                 "SELECT d.*, s.rowid FROM drafts d JOIN ps_data_local__drafts s USING (id) "
                 "ORDER BY s.rowid",
                 "SELECT * FROM ps_updated_rows ORDER BY row_type, row_id",
                 "SELECT * FROM ps_buckets ORDER BY id" })
            state[sql] = awaitTask(db.getAll(QString::fromUtf8(sql)));
        return state;
    }

    // A kit written through the view, one stored as the download stores them (other key
    // order, missing and unknown keys) and a local-only draft.
    static void storeRowsOfEveryShape(SqliteSyncDatabase &db)
    {
        awaitTask(db.execute(QStringLiteral("INSERT INTO projects (id, name, count, price, notes) "
                                            "VALUES ('p1', 'Sunset', 3, 9.5, 'glued')")));
        // Besides its odd keys, p2 stores the price as the integer 1 although the column is real.
        // Updates of p2 therefore also show how a stored value that is not in the column's own
        // form is compared and kept.
        awaitTask(db.execute(QStringLiteral(
            R"(INSERT INTO ps_data__projects(id, data) VALUES ('p2', '{"price":1,"extra":[1,2],"name":"Dl"}'))")));
        awaitTask(
            db.execute(QStringLiteral("INSERT INTO drafts (id, body) VALUES ('d1', 'text')")));
    }

    // Ids grow in the order of queueing, and the tests rely on that when they pick entries by
    // index. Reading the table directly leaves the queue as it is, unlike completing a batch.
    SqlRows queue()
    {
        return awaitTask(db_->getAll(QStringLiteral("SELECT * FROM ps_crud ORDER BY id")));
    }

private Q_SLOTS:
    // A failing QVERIFY leaves only this function. Qt Test then skips the test itself, so a test
    // can count on db_ being open.
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        db_ = open();
    }

    void cleanup()
    {
        // Some tests end with db_ closed but still there, others with db_ reset, and a failed
        // check can leave a test between its close and its reopen. Both conditions are needed to
        // cover these ends.
        if (db_ && !db_->isClosed())
            awaitTask(db_->close());
        // The database goes first: removing the directory fails on Windows while a file in it is
        // still open.
        db_.reset();
        dir_.reset();
    }

    // Binds values whose JSON type is not the column's and reads them back through the view. In
    // the insert true becomes 1 in the integer column count and 3 becomes 3.0 in the real column
    // price; in the update 42 becomes "42" in the text column name.
    void mapsValuesBetweenJsonAndColumns()
    {
        awaitTask(db_->execute(
            QStringLiteral(
                "INSERT INTO projects (id, name, count, price, notes) VALUES (?, ?, ?, ?, ?)"),
            { "p1", "Sunset", true, 3, nullptr }));
        const SqlRow row
            = awaitTask(db_->get(QStringLiteral("SELECT * FROM projects WHERE id = ?"), { "p1" }));
        // The dump also pins the order of the columns, and that a null column stays in the row as
        // a key with the value null instead of being left out.
        QCOMPARE(row.dump(),
            std::string(R"({"id":"p1","name":"Sunset","count":1,"price":3.0,"notes":null})"));
        QVERIFY(row.at("count").is_number_integer());
        QVERIFY(row.at("price").is_number_float());

        awaitTask(
            db_->execute(QStringLiteral("UPDATE projects SET name = ?, price = ? WHERE id = ?"),
                { 42, 2.25, "p1" }));
        const SqlRow changed
            = awaitTask(db_->get(QStringLiteral("SELECT name, price FROM projects")));
        COMPARE_JSON(changed.at("name"), Json("42"));
        COMPARE_JSON(changed.at("price"), Json(2.25));
    }

    void rowsKeepEveryColumnNameAndTheLastOfRepeatedOnes()
    {
        // Enough short names to make the list of names grow several times while it is built.
        const SqlRow distinct = awaitTask(db_->get(QStringLiteral(
            "SELECT 1 AS a, 2 AS b, 3 AS c, 4 AS d, 5 AS e, 6 AS f, 7 AS g, 8 AS h, 9 AS i")));
        QCOMPARE(distinct.dump(),
            std::string(R"({"a":1,"b":2,"c":3,"d":4,"e":5,"f":6,"g":7,"h":8,"i":9})"));

        // The ninth column repeats the name a. Its value 9 wins, but the key keeps the place of
        // the first a, so the row starts with "a":9 and has eight keys.
        const SqlRow repeated = awaitTask(db_->get(QStringLiteral(
            "SELECT 1 AS a, 2 AS b, 3 AS c, 4 AS d, 5 AS e, 6 AS f, 7 AS g, 8 AS h, 9 AS a")));
        QCOMPARE(
            repeated.dump(), std::string(R"({"a":9,"b":2,"c":3,"d":4,"e":5,"f":6,"g":7,"h":8})"));
    }

    void getWithoutRowFailsAndGetOptionalGivesNothing()
    {
        // An empty result is an error for get() but an ordinary answer for getOptional(), which
        // gives an empty optional. A caller chooses between them by whether the row has to exist.
        QVERIFY_THROWS_EXCEPTION(SqlNoRowError,
            awaitTask(db_->get(QStringLiteral("SELECT * FROM projects WHERE id = ?"), { "none" })));
        QVERIFY(!awaitTask(db_->getOptional(QStringLiteral("SELECT * FROM projects"))).has_value());
    }

    void sqlErrorCarriesSqliteMessage()
    {
        try {
            awaitTask(db_->execute(QStringLiteral("SELECT * FROM nowhere")));
            // QFAIL returns from the test and throws nothing, so it cannot end up in the catch
            // block below and be mistaken for the expected error.
            QFAIL("the statement should have failed");
        } catch (const SqlError &error) {
            QVERIFY2(
                QString::fromUtf8(error.what()).contains(QStringLiteral("no such table: nowhere")),
                error.what());
        }
        // A second row with the same id and a row without an id must both fail. The statements
        // name the view and not the storage table, so this shows that the key rules hold for
        // writes through views as well.
        awaitTask(db_->execute(QStringLiteral("INSERT INTO tags (id, label) VALUES ('t', 'a')")));
        QVERIFY_THROWS_EXCEPTION(SqlError,
            awaitTask(
                db_->execute(QStringLiteral("INSERT INTO tags (id, label) VALUES ('t', 'b')"))));
        QVERIFY_THROWS_EXCEPTION(SqlError,
            awaitTask(db_->execute(QStringLiteral("INSERT INTO tags (label) VALUES ('no id')"))));
    }

    // Five statements lead to four entries. A PUT carries the columns that are not null, a PATCH
    // the columns whose value really changed, a DELETE no data, and an update that changes nothing
    // is not queued.
    void queuesPutPatchAndDeleteInCommitOrder()
    {
        awaitTask(db_->execute(
            QStringLiteral(
                "INSERT INTO projects (id, name, count, price, notes) VALUES (?, ?, ?, ?, ?)"),
            { "p1", "Sunset", 3, 9.5, nullptr }));
        awaitTask(
            db_->execute(QStringLiteral("UPDATE projects SET count = ?, notes = ? WHERE id = ?"),
                { 4, "glued", "p1" }));
        // The name is set to the value it already has, so the patch holds the price alone. NULL is
        // written out there, as {"price":null}, because leaving the key away would mean that the
        // price did not change.
        awaitTask(db_->execute(
            QStringLiteral("UPDATE projects SET price = NULL, name = 'Sunset' WHERE id = ?"),
            { "p1" }));
        // The count is already 4 from the first update, so this statement must leave no entry. The
        // check for four rows below would find five if it did.
        awaitTask(
            db_->execute(QStringLiteral("UPDATE projects SET count = 4 WHERE id = ?"), { "p1" }));
        awaitTask(db_->execute(QStringLiteral("DELETE FROM projects WHERE id = ?"), { "p1" }));

        const SqlRows rows = queue();
        QCOMPARE(rows.size(), size_t(4));
        QCOMPARE(queuedEntry(rows[0]).dump(),
            std::string(
                R"({"op":"PUT","type":"projects","id":"p1","data":{"name":"Sunset","count":3,"price":9.5}})"));
        // Both count and notes changed, but "old" names only notes, because that is the column
        // whose previous value the table tracks. The previous value was null and is still written,
        // as {"notes":null}.
        QCOMPARE(queuedEntry(rows[1]).dump(),
            std::string(
                R"({"op":"PATCH","type":"projects","id":"p1","data":{"count":4,"notes":"glued"},"old":{"notes":null}})"));
        QCOMPARE(queuedEntry(rows[2]).dump(),
            std::string(R"({"op":"PATCH","type":"projects","id":"p1","data":{"price":null}})"));
        QCOMPARE(queuedEntry(rows[3]).dump(),
            std::string(R"({"op":"DELETE","type":"projects","id":"p1"})"));
        // One transaction id per write transaction, increasing.
        QVERIFY(rows[0].at("tx_id").get<qint64>() < rows[1].at("tx_id").get<qint64>());
    }

    // Each row gives the SET part of an update to the kit ('p1', 'Sunset', 3, 9.5, 'glued'), the
    // patch expected in the queue and the JSON expected in storage. The expected texts are
    // compared character by character.
    void patchHoldsExactlyTheChangedColumns_data()
    {
        QTest::addColumn<QString>("assignments");
        QTest::addColumn<QString>("patch"); // empty: nothing queued
        QTest::addColumn<QString>("stored");
        // The previous values of the changed columns whose previous value the table tracks
        // (notes); empty: no "old" key.
        QTest::addColumn<QString>("old");
        QTest::newRow("one text column")
            << QStringLiteral("name = 'Dawn'") << R"({"name":"Dawn"})"
            << R"({"name":"Dawn","count":3,"price":9.5,"notes":"glued"})" << QString();
        // Conversion comes before storing and queueing: the text '7' becomes 7, the integer 2
        // becomes 2.0 and the integer 12 becomes "12". Three columns change, yet "old" holds just
        // the tracked notes.
        QTest::newRow("values take the column's type")
            << QStringLiteral("count = '7', price = 2, notes = 12")
            << R"({"count":7,"price":2.0,"notes":"12"})"
            << R"({"name":"Sunset","count":7,"price":2.0,"notes":"12"})"
            << R"({"notes":"glued"})";
        QTest::newRow("set to NULL") << QStringLiteral("notes = NULL") << R"({"notes":null})"
                                     << R"({"name":"Sunset","count":3,"price":9.5,"notes":null})"
                                     << R"({"notes":"glued"})";
        QTest::newRow("table order, not assignment order")
            << QStringLiteral("notes = 'n', price = 1.25, name = 'm'")
            << R"({"name":"m","price":1.25,"notes":"n"})"
            << R"({"name":"m","count":3,"price":1.25,"notes":"n"})"
            << R"({"notes":"glued"})";
        // The text '3' is converted to 3 and only then compared with the stored 3. Compared before
        // conversion the two would differ, and an entry would be queued for an update that changes
        // nothing.
        QTest::newRow("equal after conversion")
            << QStringLiteral("count = '3', price = 9.5, name = 'Sunset'") << QString()
            << R"({"name":"Sunset","count":3,"price":9.5,"notes":"glued"})" << QString();
        // 3.0 becomes 3 and equals the stored count, and name and notes are set to what they are.
        // That leaves the price, from 9.5 to 10.0, and since the price is not tracked there is no
        // "old" key.
        QTest::newRow("only some changed")
            << QStringLiteral("count = 3.0, name = 'Sunset', notes = 'glued', price = 10")
            << R"({"price":10.0})"
            << R"({"name":"Sunset","count":3,"price":10.0,"notes":"glued"})" << QString();
    }

    void patchHoldsExactlyTheChangedColumns()
    {
        QFETCH(QString, assignments);
        QFETCH(QString, patch);
        QFETCH(QString, stored);
        QFETCH(QString, old);
        awaitTask(db_->execute(QStringLiteral("INSERT INTO projects (id, name, count, price, "
                                              "notes) VALUES ('p1', 'Sunset', 3, 9.5, 'glued')")));
        // Removes the PUT that the insert has just queued, so that whatever the queue holds
        // afterwards comes from the update under test.
        awaitTask(db_->execute(QStringLiteral("DELETE FROM ps_crud")));
        awaitTask(db_->execute(QStringLiteral("UPDATE projects SET ") + assignments
            + QStringLiteral(" WHERE id = 'p1'")));

        const SqlRows rows = queue();
        if (patch.isEmpty()) {
            QVERIFY(rows.empty());
        } else {
            QCOMPARE(rows.size(), size_t(1));
            const Json entry = queuedEntry(rows[0]);
            QCOMPARE(entry.at("op").get<std::string>(), std::string("PATCH"));
            QCOMPARE(entry.at("id").get<std::string>(), std::string("p1"));
            QCOMPARE(entry.at("data").dump(), patch.toStdString());
            // A missing "old" key is turned into an empty string, the form in which the data table
            // says that none is expected. Without this, at() would throw for those rows.
            QCOMPARE(
                entry.contains("old") ? entry.at("old").dump() : std::string(), old.toStdString());
        }
        // Reads the storage table and not the view, since the view would hide the order of the
        // keys and the way the values are written in the stored JSON.
        const SqlRow row = awaitTask(
            db_->get(QStringLiteral("SELECT data FROM ps_data__projects WHERE id = 'p1'")));
        QCOMPARE(row.at("data").get<std::string>(), stored.toStdString());
    }

    // No row states what should be stored or queued: the same update through the view, in a second
    // file, supplies that. Odd input such as "1e3 kits" can so be listed without working out its
    // result, and a new case needs just one line.
    void columnsUpdateWritesWhatTheViewUpdateWrites_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("columns");
        QTest::addColumn<bool>("found");
        // found is what updateColumns() should return. It tells whether the id exists, not whether
        // a value changed, so the rows with unchanged values and the one without columns keep the
        // default true.
        const auto row = [](const char *name,
                             const char *table,
                             const char *id,
                             const char *columns,
                             bool found = true) {
            QTest::newRow(name) << QString::fromUtf8(table) << QString::fromUtf8(id)
                                << QString::fromUtf8(columns) << found;
        };
        row("text", "projects", "p1", R"({"name":"Dawn"})");
        row("integer", "projects", "p1", R"({"count":7})");
        row("integer from text", "projects", "p1", R"({"count":"7"})");
        row("integer from exponent text", "projects", "p1", R"({"count":"1e3"})");
        row("integer from text that is not a number", "projects", "p1", R"({"count":"1e3 kits"})");
        row("integer from padded text", "projects", "p1", R"({"count":" 12 "})");
        // Twenty digits, more than the largest 64-bit integer 9223372036854775807, so the
        // conversion cannot keep the value. What counts here is that both routes end with the same
        // number.
        row("integer from text too large", "projects", "p1", R"({"count":"99999999999999999999"})");
        row("integer from real", "projects", "p1", R"({"count":2.75})");
        row("integer from boolean", "projects", "p1", R"({"count":true})");
        row("real", "projects", "p1", R"({"price":0.1})");
        row("real from integer", "projects", "p1", R"({"price":2})");
        row("real from text", "projects", "p1", R"({"price":"2.50"})");
        row("real from text that is not a number", "projects", "p1", R"({"price":"2.5 EUR"})");
        row("text from real", "projects", "p1", R"({"notes":12.5})");
        row("text from a list", "projects", "p1", R"({"notes":[1,"a",{"b":null}]})");
        row("text with quotes and unicode",
            "projects",
            "p1",
            "{\"name\":\"\\\"Sonne\\\" ☀ \\\\ ok\"}");
        row("NULL", "projects", "p1", R"({"notes":null})");
        row("unchanged value", "projects", "p1", R"({"name":"Sunset"})");
        // "3" equals the stored 3 only after conversion to the column's type. An updateColumns()
        // that compared first would queue a patch where the view queues none.
        row("unchanged after conversion", "projects", "p1", R"({"count":"3","price":9.5})");
        row("several columns, out of table order",
            "projects",
            "p1",
            R"({"notes":"n","price":1.25,"name":"Sunset","count":null})");
        // p2 was stored without a count, so here the key has to be added to the JSON, while its
        // price, name and extra list stay as they were.
        row("downloaded row", "projects", "p2", R"({"count":4})");
        row("downloaded row, unchanged value", "projects", "p2", R"({"price":1})");
        // An empty object on a row that exists: nothing may be written or queued, and the call
        // still answers true.
        row("no columns", "projects", "p2", R"({})");
        row("unknown id", "projects", "p9", R"({"name":"x"})", false);
        // The rows of drafts lie in ps_data_local__drafts, not in a ps_data__ table, and its
        // writes are not queued. Both have to hold for updateColumns() too.
        row("local-only table", "drafts", "d1", R"({"body":"more"})");
    }

    void columnsUpdateWritesWhatTheViewUpdateWrites()
    {
        QFETCH(QString, table);
        QFETCH(QString, id);
        QFETCH(QString, columns);
        QFETCH(bool, found);
        const Json values = Json::parse(columns.toStdString());
        // A second database in the same directory receives the same three rows. Both start from an
        // empty file, so row ids, queue ids and transaction ids can be compared between them.
        auto viaView = open(test::syncTestSchema(), dir_->filePath(QStringLiteral("view.db")));
        storeRowsOfEveryShape(*db_);
        storeRowsOfEveryShape(*viaView);

        // The same update through the view (which needs at least one assignment).
        QStringList assignments;
        // Assignments and parameters are added in the same loop, so the n-th "?" belongs to the
        // n-th column. The id goes in last, to match the WHERE at the end of the statement.
        SqlParams params;
        for (const auto &[name, value] : values.items()) {
            assignments.append(QStringLiteral("\"%1\" = ?").arg(QString::fromStdString(name)));
            params.push_back(value);
        }
        // SQL has no UPDATE without an assignment. Setting the id to itself stands in for the
        // update without columns: it finds the row and changes nothing, and the parameters are
        // then the id alone.
        if (assignments.isEmpty())
            assignments.append(QStringLiteral("id = id"));
        params.push_back(id.toStdString());
        awaitTask(viaView->execute(QStringLiteral("UPDATE %1 SET %2 WHERE id = ?")
                                       .arg(table, assignments.join(QStringLiteral(", "))),
            params));
        const bool updated
            = awaitTask(db_->writeTransaction([table, id, values](SqlTransaction &tx) {
                  return tx.updateColumns(table, id, values);
              }));

        // Checked apart from the state: for the unknown id both files stay unchanged, so a wrong
        // return value would not show in the comparison that follows.
        QCOMPARE(updated, found);
        const Json expected = writtenState(*viaView);
        COMPARE_JSON(writtenState(*db_), expected);
        // A row the view wrote is also stored the same to the byte.
        const QString storedP1
            = QStringLiteral("SELECT data FROM ps_data__projects WHERE id = 'p1'");
        COMPARE_JSON(awaitTask(db_->getAll(storedP1)), awaitTask(viaView->getAll(storedP1)));
        // cleanup() knows only db_, so the second database has to be closed here, while the
        // directory still exists.
        awaitTask(viaView->close());
    }

    void columnsUpdateRefusesWhatTheSchemaDoesNotHave_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("columns");
        QTest::newRow("unknown table") << QStringLiteral("kits") << R"({"name":"x"})";
        // The name is a valid column and colour is not. The whole call has to be refused: writing
        // the known column and dropping the other would change p1, and the comparison of the
        // states would show it.
        QTest::newRow("unknown column")
            << QStringLiteral("projects") << R"({"name":"x","colour":1})";
        // The id is the key that ties a row to its queue entries, so it cannot be changed as if it
        // were a column.
        QTest::newRow("the id") << QStringLiteral("projects") << R"({"id":"p2"})";
        QTest::newRow("not an object") << QStringLiteral("projects") << R"(["name"])";
    }

    void columnsUpdateRefusesWhatTheSchemaDoesNotHave()
    {
        QFETCH(QString, table);
        QFETCH(QString, columns);
        storeRowsOfEveryShape(*db_);
        // Taken after the rows are stored, so it holds their queue entries too. Comparing it again
        // after the error shows that neither a row, nor an entry, nor a mark in ps_updated_rows
        // was left behind.
        const Json before = writtenState(*db_);
        const Json values = Json::parse(columns.toStdString());
        QVERIFY_THROWS_EXCEPTION(
            SqlError, awaitTask(db_->writeTransaction([table, values](SqlTransaction &tx) {
                return tx.updateColumns(table, QStringLiteral("p1"), values);
            })));
        COMPARE_JSON(writtenState(*db_), before);
    }

    void insertOrReplaceReplacesTheRowAndQueuesAPut()
    {
        awaitTask(db_->execute(
            QStringLiteral("INSERT INTO projects (id, name, count) VALUES ('p1', 'Old', 1)")));
        // Names no count, and the old count of 1 must not survive: a replace puts a new row in
        // place of the old one and does not merge the two. The row therefore reads back with a
        // null count, and the queued PUT has only the name.
        awaitTask(db_->execute(
            QStringLiteral("INSERT OR REPLACE INTO projects (id, name) VALUES ('p1', 'New')")));
        awaitTask(db_->execute(
            QStringLiteral("INSERT OR IGNORE INTO projects (id, name) VALUES ('p1', 'Ignored')")));
        const SqlRows rows
            = awaitTask(db_->getAll(QStringLiteral("SELECT id, name, count FROM projects")));
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0].dump(), std::string(R"({"id":"p1","name":"New","count":null})"));
        const SqlRows queued = queue();
        QCOMPARE(queued.size(), size_t(2)); // the ignored insert queued nothing
        QCOMPARE(queuedEntry(queued[1]).dump(),
            std::string(R"({"op":"PUT","type":"projects","id":"p1","data":{"name":"New"}})"));
    }

    // The update is visible in the view, so the writes did take place, and still the upload queue
    // stays empty after both the insert and the update.
    void localOnlyTablesNeverQueue()
    {
        awaitTask(
            db_->execute(QStringLiteral("INSERT INTO drafts (id, body) VALUES ('d', 'text')")));
        awaitTask(db_->execute(QStringLiteral("UPDATE drafts SET body = 'more' WHERE id = 'd'")));
        const SqlRow draft = awaitTask(db_->get(QStringLiteral("SELECT body FROM drafts")));
        COMPARE_JSON(draft.at("body"), Json("more"));
        QCOMPARE(awaitTask(db_->uploadQueueCount()), qint64(0));
    }

    // Statements outside writeTransaction() get a transaction id each; here two inserts have to
    // share one, so that they can be recognised as belonging together. The value returned by the
    // function becomes the result of the task.
    void transactionCommitsAndQueuesWithOneTransactionId()
    {
        const int result = awaitTask(db_->writeTransaction([](SqlTransaction &tx) {
            tx.execute(
                QStringLiteral("INSERT INTO tags (id, label, position) VALUES ('a', 'A', 1)"));
            tx.execute(
                QStringLiteral("INSERT INTO tags (id, label, position) VALUES ('b', 'B', 2)"));
            // Runs inside the transaction and already counts both inserts, though neither is
            // committed yet.
            return static_cast<int>(
                tx.get(QStringLiteral("SELECT count(*) AS n FROM tags")).at("n").get<qint64>());
        }));
        QCOMPARE(result, 2);
        const SqlRows queued = queue();
        QCOMPARE(queued.size(), size_t(2));
        COMPARE_JSON(queued[0].at("tx_id"), queued[1].at("tx_id"));
    }

    // The insert had queued its entry within the same transaction, so the rollback has to take
    // back the row and the entry together. The exception reaches the caller with its own type and
    // text and is not turned into an SqlError.
    void rolledBackTransactionLeavesNothingAndRethrows()
    {
        try {
            awaitTask(db_->writeTransaction([](SqlTransaction &tx) {
                tx.execute(QStringLiteral("INSERT INTO tags (id, label) VALUES ('a', 'A')"));
                throw std::runtime_error("changed my mind");
            }));
            QFAIL("the transaction should have failed");
        } catch (const std::runtime_error &error) {
            QCOMPARE(std::string(error.what()), std::string("changed my mind"));
        }
        QCOMPARE(awaitTask(db_->getAll(QStringLiteral("SELECT * FROM tags"))).size(), size_t(0));
        QCOMPARE(awaitTask(db_->uploadQueueCount()), qint64(0));
    }

    void writesRunInCallOrder()
    {
        // All forty writes are started before the first is awaited, so their order has to come
        // from the database and not from the waiting. They write the same id, which lets the last
        // one decide the label, and the queue shows the order of the others.
        std::vector<QCoro::Task<SqlRows>> writes;
        for (int i = 0; i < 40; ++i) {
            writes.push_back(db_->execute(
                QStringLiteral(
                    "INSERT OR REPLACE INTO tags (id, label, position) VALUES ('t', ?, ?)"),
                { "label " + std::to_string(i), i }));
        }
        for (auto &write : writes)
            awaitTask(std::move(write));
        const SqlRow row = awaitTask(db_->get(QStringLiteral("SELECT label FROM tags")));
        COMPARE_JSON(row.at("label"), Json("label 39"));
        const SqlRows queued = queue();
        QCOMPARE(queued.size(), size_t(40));
        for (int i = 0; i < 40; ++i)
            COMPARE_JSON(
                queuedEntry(queued[i]).at("data").at("label"), Json("label " + std::to_string(i)));
    }

    void watchDeliversAtOnceAndAfterCommitsToItsTables()
    {
        auto watch = db_->watch(QStringLiteral("SELECT name FROM projects ORDER BY name"));
        WatchLog log;
        log.attach(watch.get());
        // The first delivery needs no write: a watch reports the current result once at the start,
        // even when it is empty.
        QTRY_COMPARE(log.deliveries.size(), size_t(1));
        QVERIFY(log.deliveries[0].empty());

        // A write to another table does not re-run the watch: the next delivery already has
        // the later write to its own table.
        awaitTask(db_->execute(QStringLiteral("INSERT INTO tags (id, label) VALUES ('t', 'x')")));
        awaitTask(
            db_->execute(QStringLiteral("INSERT INTO projects (id, name) VALUES ('p1', 'A')")));
        QTRY_COMPARE(log.deliveries.size(), size_t(2));
        QCOMPARE(names(log.deliveries[1]), std::vector<std::string> { "A" });

        // A rolled-back transaction does not re-run it either.
        QVERIFY_THROWS_EXCEPTION(
            std::runtime_error, awaitTask(db_->writeTransaction([](SqlTransaction &tx) {
                // This row would sort between A and C. The next delivery holds exactly A and C, so
                // the insert that was rolled back neither caused a delivery of its own nor shows
                // up in a later one.
                tx.execute(QStringLiteral("INSERT INTO projects (id, name) VALUES ('p2', 'B')"));
                throw std::runtime_error("no");
            })));
        awaitTask(
            db_->execute(QStringLiteral("INSERT INTO projects (id, name) VALUES ('p3', 'C')")));
        QTRY_COMPARE(log.deliveries.size(), size_t(3));
        QCOMPARE(names(log.deliveries[2]), (std::vector<std::string> { "A", "C" }));

        // After cancel nothing more arrives, while a fresh watch sees the later write.
        watch->cancel();
        awaitTask(
            db_->execute(QStringLiteral("INSERT INTO projects (id, name) VALUES ('p4', 'D')")));
        // The probe starts after the write of D and gets A, C and D, which proves that the write
        // is visible. Had the cancelled watch still been running, its delivery would be due by
        // about the same time.
        auto probe = db_->watch(QStringLiteral("SELECT name FROM projects"));
        WatchLog probeLog;
        probeLog.attach(probe.get());
        QTRY_COMPARE(probeLog.deliveries.size(), size_t(1));
        QCOMPARE(probeLog.deliveries[0].size(), size_t(3));
        // Lets deliveries that are already waiting in the event queue arrive, so that the count
        // below would notice one for the cancelled watch.
        QCoreApplication::processEvents();
        QCOMPARE(log.deliveries.size(), size_t(3));
        QVERIFY(log.errors.empty());
    }

    void watchMergesBurstsAndEndsWithTheLatestRows()
    {
        auto watch = db_->watch(QStringLiteral("SELECT count(*) AS n FROM tags"));
        WatchLog log;
        log.attach(watch.get());
        QTRY_COMPARE(log.deliveries.size(), size_t(1));
        std::vector<QCoro::Task<SqlRows>> writes;
        for (int i = 0; i < 30; ++i)
            writes.push_back(
                db_->execute(QStringLiteral("INSERT INTO tags (id, label) VALUES (?, 'x')"),
                    { std::to_string(i) }));
        for (auto &write : writes)
            awaitTask(std::move(write));
        // Just the last delivery is fixed. Which counts between 0 and 30 are seen on the way
        // depends on how the commits and the runs of the query fall together.
        QTRY_VERIFY(log.deliveries.back().at(0).at("n") == Json(30));
        // One delivery at the start and at most one for each of the 30 commits. Fewer are fine,
        // because a run may cover several commits.
        QVERIFY(log.deliveries.size() <= 31);
    }

    void watchReportsErrorsAndGoesOn()
    {
        // While the table is empty the expressions are not evaluated, and the first run succeeds.
        // With a row, json_extract() fails on the path '$['. The division is not the cause, since
        // SQLite gives NULL for 1 / 0.
        auto watch = db_->watch(
            QStringLiteral("SELECT 1 / 0 AS x, json_extract(name, '$[') AS broken FROM projects"));
        WatchLog log;
        log.attach(watch.get());
        QTRY_COMPARE(log.deliveries.size(), size_t(1));
        awaitTask(
            db_->execute(QStringLiteral("INSERT INTO projects (id, name) VALUES ('p', 'x')")));
        QTRY_COMPARE(log.errors.size(), size_t(1));
        QVERIFY2(log.errors[0].contains(QStringLiteral("JSON"), Qt::CaseInsensitive),
            qPrintable(log.errors[0]));
        // Without rows the query works again. The second delivery shows that the error did not end
        // the watch.
        awaitTask(db_->execute(QStringLiteral("DELETE FROM projects")));
        QTRY_COMPARE(log.deliveries.size(), size_t(2));
    }

    // rowByRow says whether the watch is expected to refresh by reading just the changed rows.
    // That asks for whole rows of one table in row order; sorted, limited, partial and aggregated
    // results are run again in full. The delivered rows must be right in both cases.
    void watchAlwaysDeliversWhatTheQueryGivesNow_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("indexed");
        QTest::addColumn<bool>("rowByRow");
        QTest::newRow("scan of one table")
            << QStringLiteral("SELECT * FROM projects WHERE count > ?") << false << true;
        QTest::newRow("sorted") << QStringLiteral(
            "SELECT * FROM projects WHERE count > ? ORDER BY name DESC")
                                << false << false;
        QTest::newRow("limited") << QStringLiteral("SELECT * FROM projects WHERE count > ? LIMIT 3")
                                 << false << false;
        QTest::newRow("some columns")
            << QStringLiteral("SELECT id, name FROM projects WHERE count > ?") << false << false;
        QTest::newRow("aggregate") << QStringLiteral(
            "SELECT count(*) AS n, sum(count) AS total FROM projects WHERE count > ?")
                                   << false << false;
        // With indexes, rows come in row order only for one whole key of one index.
        QTest::newRow("equality on an index")
            << QStringLiteral("SELECT * FROM projects WHERE count = ?") << true << true;
        QTest::newRow("equality on an index and a filter")
            << QStringLiteral("SELECT * FROM projects WHERE count = ? AND name IS NOT 'Beta'")
            << true << true;
        // The name and IS NULL on the price fix both columns of the namePrice index, so the
        // matching entries come in row order. The condition on the count is then a plain filter.
        QTest::newRow("equality on a whole two-column index") << QStringLiteral(
            "SELECT * FROM projects WHERE name = 'T' AND price IS NULL AND count >= ?")
                                                              << true << true;
        // The name alone fixes half of the key. The index then returns the entries sorted by price
        // first, which is not row order, so changed rows cannot simply be put in place.
        QTest::newRow("equality on part of an index")
            << QStringLiteral("SELECT * FROM projects WHERE name = 'T' AND count >= ?") << true
            << false;
        QTest::newRow("range over an index")
            << QStringLiteral("SELECT * FROM projects WHERE count > ?") << true << false;
        // Two keys, 1 and 3, of one index: the rows can come grouped by key, so their order need
        // not be the row order.
        QTest::newRow("list on an index")
            << QStringLiteral("SELECT * FROM projects WHERE count IN (?, 3)") << true << false;
        QTest::newRow("sorted by an index")
            << QStringLiteral("SELECT * FROM projects WHERE count >= ? ORDER BY count") << true
            << false;
        // A row of a appears once for each b with the same count, so a change to one row can add
        // or remove several rows of the result.
        QTest::newRow("self-join over an index") << QStringLiteral(
            "SELECT a.* FROM projects a JOIN projects b ON b.count = a.count WHERE a.count = ?")
                                                 << true << false;
    }

    void watchAlwaysDeliversWhatTheQueryGivesNow()
    {
        QFETCH(QString, sql);
        QFETCH(bool, indexed);
        QFETCH(bool, rowByRow);
        if (indexed)
            reopenWith(indexedTestSchema());
        // Starts before the watch so that its trace messages are captured from the first run on.
        test::LogCapture capture;
        const SqlParams params { 1 };
        auto watch = db_->watch(sql, params);
        WatchLog log;
        log.attach(watch.get());
        QTRY_COMPARE(log.deliveries.size(), size_t(1));
        // Runs the same statement afresh and compares the rows with the last delivery, order
        // included. For a refresh from changed rows this is the real test: it must end with what a
        // full run gives.
        const auto settlesOnStoredResult = [&] {
            const SqlRows expected = awaitTask(db_->getAll(sql, params));
            return !log.deliveries.empty() && log.deliveries.back() == expected;
        };
        const QString insert
            = QStringLiteral("INSERT INTO projects (id, name, count, price) VALUES (?, ?, ?, ?)");
        // For count > 1 the steps go like this: a (2) and b (3) join, c (0) stays out, a leaves
        // with 0, c joins with 5, b is replaced with 7, c leaves with 1, b is deleted, d (9)
        // joins. Then 10 is added to every count, so a, c and d with 10, 11 and 19 are in, the
        // storage table is emptied directly, and e (4) joins.
        const std::vector<std::pair<QString, SqlParams>> steps = {
            { insert, { "a", "Alpha", 2, 1.5 } },
            { insert, { "b", "Beta", 3, 2.5 } },
            { insert, { "c", "Gamma", 0, 3.5 } },
            { QStringLiteral("UPDATE projects SET count = 0 WHERE id = 'a'"), {} },
            { QStringLiteral("UPDATE projects SET count = 5, name = 'Gamma 2' WHERE id = 'c'"),
                {} },
            { QStringLiteral("INSERT OR REPLACE INTO projects (id, name, count) VALUES ('b', 'Beta "
                             "again', 7)"),
                {} },
            { QStringLiteral(
                  "INSERT OR REPLACE INTO projects (id, name, count) VALUES ('c', 'Gamma out', 1)"),
                {} },
            { QStringLiteral("DELETE FROM projects WHERE id = 'b'"), {} },
            { insert, { "d", "Delta", 9, 0.5 } },
            { QStringLiteral("UPDATE projects SET count = count + 10"), {} },
            { QStringLiteral("DELETE FROM ps_data__projects"), {} },
            { insert, { "e", "Epsilon", 4, 4.5 } },
        };
        // The watch has to catch up before the next step runs. Otherwise steps would be merged,
        // and a mistake in one could be hidden by the next.
        for (const auto &[statement, values] : steps) {
            awaitTask(db_->execute(statement, values));
            QTRY_VERIFY2(settlesOnStoredResult(), qPrintable(statement));
        }
        // A burst of writes in one transaction, and several transactions at once.
        awaitTask(db_->writeTransaction([](SqlTransaction &tx) {
            // The counts run through 0, 1, 2 and 3, five rows each, so each query of the table
            // finds some of them. The name T and the missing price make them match the queries on
            // the two-column index as well.
            for (int i = 0; i < 20; ++i) {
                tx.execute(
                    QStringLiteral("INSERT INTO projects (id, name, count) VALUES (?, ?, ?)"),
                    { "t" + std::to_string(i), "T", i % 4 });
            }
            tx.execute(QStringLiteral("DELETE FROM projects WHERE id = 'e'"));
        }));
        std::vector<QCoro::Task<SqlRows>> writes;
        // Gives t0 to t9 the counts 0, 2, 4, 1, 3, 0, 2, 4, 1, 3, so rows enter and leave the
        // results in mixed order. The updates are all started before one is awaited, which lets
        // the watch merge them.
        for (int i = 0; i < 10; ++i)
            writes.push_back(
                db_->execute(QStringLiteral("UPDATE projects SET count = ? WHERE id = ?"),
                    { (i * 7) % 5, "t" + std::to_string(i) }));
        for (auto &write : writes)
            awaitTask(std::move(write));
        QTRY_VERIFY(settlesOnStoredResult());
        QVERIFY(log.errors.empty());
        // A partial refresh delivers the same rows as a full one, so the trace message is what
        // tells them apart, and the test depends on its wording. The comparison works both ways: a
        // partial refresh where none is expected fails too.
        const int partialRuns = capture.count(
            test::LogCapture::Level::trace, QStringLiteral("from its changed rows"));
        QCOMPARE(partialRuns > 0, rowByRow);
    }

    void kitsListWatchRefreshesRowByRowThroughTheWishListIndex()
    {
        // Uses the schema of the program and not the small test schema, so a change to the index
        // on isWishList there can make this test fail.
        reopenWith(syncSchema());
        const QString kits = QStringLiteral("SELECT * FROM projects WHERE isWishList = 0");
        // The query plan is checked first. Without the index the list would still be right, but
        // the test would no longer say anything about refreshing through an index.
        const SqlRows plan = awaitTask(db_->getAll(QStringLiteral("EXPLAIN QUERY PLAN ") + kits));
        QVERIFY(!plan.empty());
        QVERIFY2(
            plan.back().at("detail").get<std::string>().find("USING INDEX") != std::string::npos,
            plan.back().dump().c_str());

        const QString insert
            = QStringLiteral("INSERT INTO projects (id, projectName, isWishList) VALUES (?, ?, ?)");
        // Kits 0, 3, 6 and 9 go on the wish list, which leaves eight of the twelve for the watched
        // query.
        for (int i = 0; i < 12; ++i)
            awaitTask(db_->execute(insert,
                { "k" + std::to_string(i), "Kit " + std::to_string(i), i % 3 == 0 ? 1 : 0 }));
        test::LogCapture capture;
        auto watch = db_->watch(kits);
        WatchLog log;
        log.attach(watch.get());
        QTRY_COMPARE(log.deliveries.size(), size_t(1));
        QCOMPARE(log.deliveries.back().size(), size_t(8));
        const auto settlesOnStoredResult = [&] {
            const SqlRows expected = awaitTask(db_->getAll(kits));
            return !log.deliveries.empty() && log.deliveries.back() == expected;
        };
        // Starting from k1, k2, k4, k5, k7, k8, k10 and k11: k5 leaves, k3 and k20 join, k21 stays
        // out, k1 goes, k6 was not in it, k2 is replaced, and the last step swaps k7 out and k9
        // in. k3 and k9 take the places of their old row ids, not the end.
        const std::vector<std::pair<QString, SqlParams>> steps = {
            { QStringLiteral("UPDATE projects SET projectName = 'Renamed' WHERE id = 'k4'"), {} },
            { QStringLiteral("UPDATE projects SET isWishList = 1 WHERE id = 'k5'"),
                {} }, // leaves the list
            { QStringLiteral("UPDATE projects SET isWishList = 0 WHERE id = 'k3'"),
                {} }, // joins it
            { insert, { "k20", "New kit", 0 } },
            { insert, { "k21", "New wish", 1 } },
            { QStringLiteral("DELETE FROM projects WHERE id = 'k1'"), {} },
            { QStringLiteral("DELETE FROM projects WHERE id = 'k6'"), {} }, // not in the list
            { QStringLiteral("INSERT OR REPLACE INTO projects (id, projectName, isWishList) VALUES "
                             "('k2', 'Replaced', 0)"),
                {} },
            { QStringLiteral(
                  "UPDATE projects SET isWishList = 1 - isWishList WHERE id IN ('k7', 'k9')"),
                {} },
        };
        for (const auto &[statement, values] : steps) {
            awaitTask(db_->execute(statement, values));
            QTRY_VERIFY2(settlesOnStoredResult(), qPrintable(statement));
        }
        QVERIFY(log.errors.empty());
        std::vector<std::string> ids;
        for (const auto &row : log.deliveries.back())
            ids.push_back(row.at("id").get<std::string>());
        // In storage row order: the replaced k2 is a new row.
        const std::vector<std::string> expectedIds
            = { "k3", "k4", "k8", "k9", "k10", "k11", "k20", "k2" };
        QCOMPARE(ids, expectedIds);
        // Every refresh after the first full read of the storage rows re-read only the changed
        // rows.
        const int partialRuns = capture.count(
            test::LogCapture::Level::trace, QStringLiteral("from its changed rows"));
        // One refresh may be a full read, namely the first, so nine steps must show at least eight
        // partial ones.
        QVERIFY2(partialRuns >= int(steps.size()) - 1, qPrintable(QString::number(partialRuns)));
    }

    void destroyedWatchGetsNoDelivery()
    {
        auto watch = db_->watch(QStringLiteral("SELECT * FROM projects"));
        int deliveries = 0;
        connect(watch.get(), &SqlWatch::resultsChanged, this, [&] { ++deliveries; });
        watch.reset(); // before its first run has come back
        // Started later on the same database with the same query. Once its first delivery is in,
        // one for the destroyed watch would be expected to have arrived as well, so a count of 0
        // means something.
        auto probe = db_->watch(QStringLiteral("SELECT * FROM projects"));
        WatchLog probeLog;
        probeLog.attach(probe.get());
        QTRY_COMPARE(probeLog.deliveries.size(), size_t(1));
        QCOMPARE(deliveries, 0);
    }

    // The three entries are a PUT, a PATCH that changes the tracked notes and the untracked name,
    // and a PATCH of the name alone. Only the second has previous values, and they hold the notes
    // "x" without the old name.
    void crudBatchHandsOutThePreviousValuesOfATrackedColumn()
    {
        awaitTask(db_->execute(
            QStringLiteral("INSERT INTO projects (id, name, notes) VALUES ('p1', 'a', 'x')")));
        awaitTask(db_->execute(QStringLiteral("UPDATE projects SET notes = 'y', name = 'b'")));
        awaitTask(db_->execute(QStringLiteral("UPDATE projects SET name = 'c'")));

        const auto batch = awaitTask(db_->getCrudBatch(3));
        QVERIFY(batch.has_value());
        QCOMPARE(batch->crud.size(), size_t(3));
        QVERIFY(!batch->crud[0].previousValues.has_value());
        COMPARE_JSON(*batch->crud[1].opData, Json({ { "name", "b" }, { "notes", "y" } }));
        COMPARE_JSON(*batch->crud[1].previousValues, Json({ { "notes", "x" } }));
        QVERIFY(!batch->crud[2].previousValues.has_value());
    }

    // Five inserts and a delete make six entries. The first batch of four reports that there are
    // more, and the second gets the remaining two, ending with the delete, which has no data.
    void crudBatchHandsOutTheQueueInOrderAndCompleteRemovesIt()
    {
        for (int i = 0; i < 5; ++i)
            awaitTask(db_->execute(QStringLiteral("INSERT INTO tags (id, label) VALUES (?, 'x')"),
                { std::to_string(i) }));
        awaitTask(db_->execute(QStringLiteral("DELETE FROM tags WHERE id = '0'")));

        auto batch = awaitTask(db_->getCrudBatch(4));
        QVERIFY(batch.has_value());
        QCOMPARE(batch->crud.size(), size_t(4));
        QVERIFY(batch->haveMore);
        QCOMPARE(batch->crud[0].op, CrudOp::put);
        QCOMPARE(batch->crud[0].table, QStringLiteral("tags"));
        QCOMPARE(batch->crud[0].id, QStringLiteral("0"));
        COMPARE_JSON(*batch->crud[0].opData, Json({ { "label", "x" } }));
        QVERIFY(batch->crud[0].transactionId.has_value());

        // Not completed: handed out again.
        auto again = awaitTask(db_->getCrudBatch(4));
        // Fetching a batch does not take its entries out of the queue; complete() does. An upload
        // that fails halfway can therefore fetch the same entries again, equal in every field that
        // is compared.
        QVERIFY(again->crud == batch->crud);

        awaitTask(batch->complete(std::nullopt));
        auto rest = awaitTask(db_->getCrudBatch(4));
        QCOMPARE(rest->crud.size(), size_t(2));
        QVERIFY(!rest->haveMore);
        QCOMPARE(rest->crud[1].op, CrudOp::remove);
        QVERIFY(!rest->crud[1].opData.has_value());
        // This completes the last entries, so the queue is empty afterwards, and the given
        // checkpoint "17" is stored as the number 17 in the $local bucket. An empty queue then
        // gives no batch at all instead of one without entries.
        awaitTask(rest->complete(QStringLiteral("17")));
        QVERIFY(!awaitTask(db_->getCrudBatch()).has_value());
        const SqlRow local = awaitTask(
            db_->get(QStringLiteral("SELECT target_op FROM ps_buckets WHERE name = '$local'")));
        COMPARE_JSON(local.at("target_op"), Json(17));
    }

    // The triggers write every queue entry; one written some other way must still fail alone.
    void queueEntryThatDoesNotReadFailsTheBatch_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::newRow("not JSON") << QByteArray("oops");
        QTest::newRow("a list") << QByteArray("[1]");
        // Well-formed JSON and an object at the top, so its depth alone is the reason to refuse
        // it. The brackets are balanced and the object is closed at the end.
        QTest::newRow("nested 100,000 deep") << R"({"op":"PUT","type":"tags","id":"t","data":)"
                + QByteArray(100000, '[') + QByteArray(100000, ']') + "}";
    }

    void queueEntryThatDoesNotReadFailsTheBatch()
    {
        QFETCH(QByteArray, entry);
        // Writes into the queue table directly, past the views and their triggers. The file is
        // new, so the entry gets the id 1 that the expected message names.
        awaitTask(db_->execute(QStringLiteral("INSERT INTO ps_crud(tx_id, data) VALUES (1, ?)"),
            { entry.toStdString() }));
        try {
            awaitTask(db_->getCrudBatch());
            QFAIL("The batch was handed out");
        } catch (const SqlError &error) {
            QCOMPARE(QString::fromUtf8(error.what()),
                QStringLiteral("The upload queue entry 1 is not a JSON object"));
        }
    }

    void completeWithEntriesLeftKeepsTheTargetAtMax()
    {
        for (int i = 0; i < 3; ++i)
            awaitTask(db_->execute(QStringLiteral("INSERT INTO tags (id, label) VALUES (?, 'x')"),
                { std::to_string(i) }));
        auto batch = awaitTask(db_->getCrudBatch(2));
        // Two of three entries are completed and one still waits. Although a checkpoint "5" is
        // given, the target stays at 9223372036854775807, the largest 64-bit integer; compare the
        // test above, where completing the last entries stores the given number.
        awaitTask(batch->complete(QStringLiteral("5")));
        const SqlRow local = awaitTask(
            db_->get(QStringLiteral("SELECT target_op FROM ps_buckets WHERE name = '$local'")));
        COMPARE_JSON(local.at("target_op"), Json(9223372036854775807LL));
        QCOMPARE(awaitTask(db_->uploadQueueCount()), qint64(1));
    }

    void keepsClientIdAndFilesAcrossReopen()
    {
        const QString id = db_->clientId();
        QVERIFY(!id.isEmpty());
        // A value of false, not an empty optional: after opening it is known that this file has
        // not been synced.
        QCOMPARE(db_->currentStatus().hasSynced, std::optional<bool>(false));
        awaitTask(db_->execute(QStringLiteral("INSERT INTO tags (id, label) VALUES ('t', 'x')")));
        awaitTask(db_->close());
        // A closed database answers reads and writes with an SqlError. The object itself stays
        // valid, so the caller gets an exception and not a call into a destroyed database.
        QVERIFY_THROWS_EXCEPTION(SqlError, awaitTask(db_->getAll(QStringLiteral("SELECT 1"))));
        QVERIFY_THROWS_EXCEPTION(SqlError, awaitTask(db_->execute(QStringLiteral("SELECT 1"))));
        db_ = open();
        QCOMPARE(db_->clientId(), id);
        QCOMPARE(awaitTask(db_->uploadQueueCount()), qint64(1));
        const SqlRow mode = awaitTask(db_->get(QStringLiteral("PRAGMA journal_mode")));
        COMPARE_JSON(mode.at("journal_mode"), Json("wal"));
    }

    // A closed database is one file: the log is folded back and removed, so nothing left
    // beside the file can stand in for it when the file itself is damaged. The readers close
    // on threads of their own, at the same moment.
    void closeLeavesNoWriteAheadLog()
    {
        // Closed but not reset: the databases below use the same file, and cleanup() sees from
        // isClosed() that nothing is left to do.
        awaitTask(db_->close());
        // Which reader closes last depends on the timing of the threads, so one round could pass
        // by luck. The same id is replaced each time, which keeps the table at one row for the
        // reads.
        for (int round = 0; round < 10; ++round) {
            SqliteSyncOptions options;
            options.readerCount = 4;
            SqliteSyncDatabase db(path(), test::syncTestSchema(), options);
            awaitTask(db.initialize());
            awaitTask(db.execute(QStringLiteral("INSERT OR REPLACE INTO tags (id, label) "
                                                "VALUES ('t', ?)"),
                { Json(round) }));
            // Every reader answers once, so that each holds its connection open.
            std::vector<QCoro::Task<SqlRows>> reads;
            // Twice as many reads as readers, all started before one is awaited, so that the work
            // spreads over the four connections.
            for (int i = 0; i < 8; ++i)
                reads.push_back(db.getAll(QStringLiteral("SELECT * FROM tags")));
            for (auto &read : reads)
                QCOMPARE(awaitTask(std::move(read)).size(), size_t(1));
            awaitTask(db.close());
            QVERIFY2(!QFile::exists(path() + QStringLiteral("-wal")),
                qPrintable(QStringLiteral("round %1").arg(round)));
        }
    }

    // No commit folds the write-ahead log into the file: that happens once writes settle, or
    // right after the write that made the log long. Until then readers see the commits in the
    // log, and a close, whenever it comes, keeps them.
    void foldsTheWriteAheadLogOffTheCommit_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("frames");
        // Each row puts one of the two triggers out of reach. Here a million frames are far more
        // than the test writes, so the delay of 20 ms has to do it; in the next row the delay is
        // an hour, and the length limit of one frame has to.
        QTest::newRow("once writes settle") << 20 << 1'000'000;
        QTest::newRow("once the log is long") << 3'600'000 << 1;
    }

    void foldsTheWriteAheadLogOffTheCommit()
    {
        QFETCH(int, delayMs);
        QFETCH(int, frames);
        // The options apply to a new object on the same file, so the database from init() has to
        // be closed and gone first. cleanup() copes with the null pointer.
        awaitTask(db_->close());
        db_.reset();
        SqliteSyncOptions options;
        options.checkpointDelay = std::chrono::milliseconds(delayMs);
        options.checkpointFrames = frames;
        // Large enough for the growth of the file to stand out: the text alone adds 300,000 bytes
        // once it is folded in.
        const QString notes(300'000, QLatin1Char('n'));
        const auto notesOf = [](SqliteSyncDatabase &db) {
            return awaitTask(db.getAll(QStringLiteral("SELECT notes FROM projects")));
        };
        {
            SqliteSyncDatabase db(path(), test::syncTestSchema(), options);
            awaitTask(db.initialize());
            const qint64 before = QFileInfo(path()).size();
            awaitTask(db.execute(QStringLiteral("INSERT INTO projects (id, notes) VALUES ('p', ?)"),
                { Json(notes.toStdString()) }));
            // The commit is in the log, where the readers find it.
            COMPARE_JSON(notesOf(db).at(0).at("notes"), Json(notes.toStdString()));
            // The file may grow at any moment after the commit, so the size is polled. The wait is
            // seconds long, far below the hour of the second data row, which therefore cannot pass
            // by its delay.
            QTRY_VERIFY(QFileInfo(path()).size() >= before + notes.size());
            COMPARE_JSON(notesOf(db).at(0).at("notes"), Json(notes.toStdString()));
            // Written again and closed before the log is folded: nothing is lost.
            awaitTask(db.execute(QStringLiteral("UPDATE projects SET notes = 'short'")));
            awaitTask(db.close());
        }
        SqliteSyncDatabase reopened(path(), test::syncTestSchema(), options);
        awaitTask(reopened.initialize());
        COMPARE_JSON(notesOf(reopened).at(0).at("notes"), Json("short"));
        awaitTask(reopened.close());
    }

    void setsAsideStoredRowsThatAViewCannotReadOnOpen()
    {
        // A file as an earlier version left it: rows it stored that no view can read (or that
        // nest deeper than the program reads), and rows of a table the schema did not have yet.
        awaitTask(db_->close());
        db_.reset();
        QFile::remove(path());
        // Brackets nested 2100 deep, balanced and so valid JSON. Put into the notes of p2, they
        // make a row that is refused for its depth and not for its syntax.
        const std::string deep = std::string(2100, '[') + std::string(2100, ']');
        {
            // Builds the file with a bare connection, because the database class would not store
            // such rows. The block ends the connection before open() takes over the file.
            SqliteConnection old(path(), true);
            old.exec(sync_sql::bookkeepingTables());
            old.exec("CREATE TABLE ps_data__projects(id TEXT PRIMARY KEY NOT NULL, data TEXT);"
                     "CREATE TABLE ps_data__tags(id TEXT PRIMARY KEY NOT NULL, data TEXT);");
            // p1 is readable and must stay, p2 nests too deep. Each table gets one good row, to
            // show that a bad neighbour does not take it along.
            old.query("INSERT INTO ps_data__projects(id, data) VALUES ('p1', ?), ('p2', ?)",
                { R"({"name":"a","count":1})", R"({"name":"b","notes":)" + deep + "}" });
            // t2 is not JSON at all. t3 nests 200 levels, much less than p2 but still over the
            // limit of 128 that the expected reason names.
            old.query("INSERT INTO ps_data__tags(id, data) VALUES ('t1', ?), ('t2', ?), ('t3', ?)",
                { R"({"label":"a"})",
                    "not json",
                    R"({"label":)" + std::string(200, '[') + std::string(200, ']') + "}" });
            // Rows of tables that the schema lacked are kept in ps_untyped. The schema below adds
            // colors, so c1 is moved into it and c2, a list, is set aside; other is still unknown.
            old.query("INSERT INTO ps_untyped(type, id, data) VALUES ('colors', 'c1', ?), "
                      "('colors', 'c2', ?), ('other', 'o1', ?)",
                { R"({"hex":"fff"})", "[1]", "{}" });
        }
        SyncSchema schema = indexedTestSchema();
        schema.tables.push_back(SyncTable {
            QStringLiteral("colors"), { { QStringLiteral("hex"), SyncColumnType::text } } });
        test::LogCapture log;
        db_ = open(schema);

        // Every column, so that each stored row is read through the view.
        const auto ids = [this](const QString &sql) {
            std::vector<std::string> result;
            for (const auto &row : awaitTask(db_->getAll(sql)))
                result.push_back(row.at("id").get<std::string>());
            return result;
        };
        QCOMPARE(ids(QStringLiteral("SELECT * FROM projects ORDER BY id")),
            std::vector<std::string> { "p1" });
        QCOMPARE(ids(QStringLiteral("SELECT * FROM tags ORDER BY id")),
            std::vector<std::string> { "t1" });
        QCOMPARE(ids(QStringLiteral("SELECT * FROM colors ORDER BY id")),
            std::vector<std::string> { "c1" });
        QCOMPARE(ids(QStringLiteral("SELECT * FROM projects WHERE count = 1")),
            std::vector<std::string> { "p1" });
        // p2, t2, t3 and c2: the rows found in the storage tables and the one found while adopting
        // from ps_untyped are counted together.
        QCOMPARE(db_->currentStatus().setAsideRows, qint64(4));
        const SqlRows aside
            = awaitTask(db_->getAll(QStringLiteral("SELECT row_type || '/' || row_id AS name, "
                                                   "reason FROM ps_set_aside_rows ORDER BY name")));
        QCOMPARE(names(aside),
            (std::vector<std::string> { "colors/c2", "projects/p2", "tags/t2", "tags/t3" }));
        COMPARE_JSON(aside[0].at("reason"), Json("the data is not a JSON object"));
        COMPARE_JSON(aside[2].at("reason"), Json("the data is not JSON"));
        COMPARE_JSON(aside[3].at("reason"), Json("the data nests deeper than 128 levels"));
        // Rows of tables the schema still lacks stay where they were.
        QCOMPARE(names(awaitTask(db_->getAll(
                     QStringLiteral("SELECT type || '/' || id AS name FROM ps_untyped")))),
            std::vector<std::string> { "other/o1" });
        const int reported
            = log.count(test::LogCapture::Level::warning, QStringLiteral("Set aside"));
        QCOMPARE(reported, 2); // the stored rows and the adopted ones

        // The same file once more. The four rows are counted again from what is stored, but
        // nothing new is set aside and so no warning is repeated.
        reopenWith(schema);
        QCOMPARE(db_->currentStatus().setAsideRows, qint64(4));
        QCOMPARE(
            log.count(test::LogCapture::Level::warning, QStringLiteral("Set aside")), reported);

        // Rows the application cannot read count with them.
        db_->setUnreadableRows(QStringLiteral("projects"), 3);
        db_->setUnreadableRows(QStringLiteral("tags"), 1);
        QCOMPARE(db_->currentStatus().setAsideRows, qint64(8));
        db_->setUnreadableRows(QStringLiteral("projects"), 2);
        db_->setUnreadableRows(QStringLiteral("tags"), 0);
        QCOMPARE(db_->currentStatus().setAsideRows, qint64(6));
    }

    void refusedUploadsAreCountedAndTheLatestKept()
    {
        QSignalSpy announced(db_.get(), &SyncDatabase::statusChanged);
        const std::size_t kept = SyncStatus::kRefusedUploadsKept;
        // Reports three more than are kept, with the ids 0 to kept + 2. The oldest three, 0, 1 and
        // 2, fall out, so the list starts at "3", while the count still covers them all and each
        // report announces a new status.
        for (std::size_t i = 0; i < kept + 3; ++i) {
            db_->reportRefusedUpload(
                { QStringLiteral("projects"), QString::number(i), QStringLiteral("too large") });
        }
        const SyncStatus status = db_->currentStatus();
        QCOMPARE(status.refusedUploadCount, qint64(kept + 3));
        QCOMPARE(status.refusedUploads.size(), kept);
        QCOMPARE(status.refusedUploads.front().id, QStringLiteral("3"));
        QCOMPARE(status.refusedUploads.back().id, QString::number(kept + 2));
        QCOMPARE(announced.size(), qsizetype(kept + 3));
    }

    void rejectsUserIdsThatAreNotPlainNames_data()
    {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<bool>("valid");
        QTest::newRow("firebase uid") << QStringLiteral("4fQx_a-9") << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("path") << QStringLiteral("../other") << false;
        QTest::newRow("slash") << QStringLiteral("a/b") << false;
        // The newline is at the end, where a regular expression ending in $ would still match. The
        // whole text has to be checked.
        QTest::newRow("newline") << QStringLiteral("abc\n") << false;
        QTest::newRow("too long") << QString(129, QLatin1Char('a')) << false;
    }

    void rejectsUserIdsThatAreNotPlainNames()
    {
        QFETCH(QString, uid);
        QFETCH(bool, valid);
        QCOMPARE(isValidSyncUserId(uid), valid);
    }

    void killedWriterLeavesRowsAndQueueInAgreement()
    {
        // Another process is about to write to this file, so this one has to give it up. It takes
        // part again only after the writer is dead.
        awaitTask(db_->close());
        db_.reset();
        QProcess writer;
        // What the writer prints as an error appears in the output of this test, while its
        // standard output stays readable here for the progress lines.
        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer.start(QStringLiteral(SYNC_CRASH_WRITER), { path() });
        QVERIFY(writer.waitForStarted(10000));
        // Collects across reads, since a number can arrive split in two. The newlines around 200
        // keep a longer number that contains it from matching.
        QByteArray output;
        // Let it write a few hundred rows, then kill it in the middle of its burst.
        QTRY_VERIFY_WITH_TIMEOUT(
            (output += writer.readAllStandardOutput()).contains("\n200\n"), 60000);
        // Ends the process without giving it a chance to commit, roll back or close, so the file
        // and its log stay as they were at that instant. Opening the database again has to recover
        // from them.
        writer.kill();
        QVERIFY(writer.waitForFinished(10000));

        db_ = open();
        const SqlRow integrity = awaitTask(db_->get(QStringLiteral("PRAGMA integrity_check")));
        COMPARE_JSON(integrity.at("integrity_check"), Json("ok"));
        // Reads all the numbers in one statement, so they describe the same state. unqueued counts
        // kits without a PUT entry; halfTransactions counts queued tags for which no kit with the
        // same id exists, which would mean that one half of a transaction was kept without the
        // other.
        const SqlRow agreement = awaitTask(db_->get(QStringLiteral(
            "SELECT (SELECT count(*) FROM projects) AS projects, "
            "(SELECT count(*) FROM tags) AS tags, "
            "(SELECT count(*) FROM ps_crud WHERE json_extract(data, '$.type') = 'projects') AS "
            "queuedProjects, "
            "(SELECT count(*) FROM ps_crud WHERE json_extract(data, '$.type') = 'tags') AS "
            "queuedTags, "
            "(SELECT count(*) FROM projects p WHERE NOT EXISTS (SELECT 1 FROM ps_crud c WHERE "
            "json_extract(c.data, '$.id') = p.id AND json_extract(c.data, '$.op') = 'PUT')) AS "
            "unqueued, "
            "(SELECT count(*) FROM ps_crud c WHERE json_extract(c.data, '$.type') = 'tags' AND NOT "
            "EXISTS "
            "(SELECT 1 FROM projects p WHERE p.id = json_extract(c.data, '$.id'))) AS "
            "halfTransactions")));
        // The writer had reported 200 before it was killed, so at least that many kits must have
        // survived. This also keeps the comparisons below from passing on an empty file.
        QVERIFY2(agreement.at("projects").get<qint64>() >= 200, agreement.dump().c_str());
        COMPARE_JSON(agreement.at("projects"), agreement.at("queuedProjects"));
        COMPARE_JSON(agreement.at("tags"), agreement.at("queuedTags"));
        COMPARE_JSON(agreement.at("unqueued"), Json(0));
        COMPARE_JSON(agreement.at("halfTransactions"), Json(0));
    }
};

// The class uses Q_OBJECT inside a source file, so the code that moc generates for it is included
// at the very end, where the class is complete.
MOSALO_TEST(SqliteSyncDatabaseTest)
#include "sqlite_sync_database_test.moc"
