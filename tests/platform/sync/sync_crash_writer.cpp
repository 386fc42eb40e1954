// Writes rows through the sync client as fast as it can until it is killed; the crash-safety
// test kills it in the middle of a burst.
#include "platform/sync/sqlite_sync_database.h"
#include "test_schema.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

using namespace mosalo;

namespace {

// Loops without end, awaiting each write before starting the next, so row ids rise in order: even
// numbers take the plain execute path, odd ones a transaction.
QCoro::Task<> writeForever(SqliteSyncDatabase *database)
{
    co_await database->initialize();
    std::printf("ready\n");
    // A piped stdout is normally block buffered, so without the flush this line could be lost when
    // the process is killed.
    std::fflush(stdout);
    for (qint64 i = 0;; ++i) {
        const std::string id = "row-" + std::to_string(i);
        if (i % 2 == 0) {
            SqlParams params;
            params.emplace_back(id);
            params.emplace_back("Kit " + std::to_string(i));
            params.emplace_back(i);
            params.emplace_back(1.5 * static_cast<double>(i));
            params.emplace_back(std::string(2000, 'x'));
            co_await database->execute(
                QString(
                    "INSERT INTO projects (id, name, count, price, notes) VALUES (?, ?, ?, ?, ?)"),
                std::move(params));
        } else {
            // Made, then awaited: see SyncDatabase::writeTransaction.
            auto pending = database->writeTransaction([id, i](SqlTransaction &tx) {
                // Both inserts share one id and one transaction, so a kill should leave row-1 in
                // both projects and tags, or in neither.
                tx.execute(QString("INSERT INTO projects (id, name, count) VALUES (?, ?, ?)"),
                    { id, std::string("Kit"), i });
                tx.execute(QString("INSERT INTO tags (id, label, position) VALUES (?, ?, ?)"),
                    { id, std::string("Tag"), 1.0 * i });
            });
            co_await pending;
        }
        // Multiples of 50 are even, so the number follows an awaited plain insert: printing 100
        // means the writes for row-0 to row-100 have all been awaited.
        if (i % 50 == 0) {
            std::printf("%lld\n", static_cast<long long>(i));
            std::fflush(stdout);
        }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    SqliteSyncDatabase database(QString::fromLocal8Bit(argv[1]), test::syncTestSchema());
    // Starts the writer once the event loop runs; the returned task is dropped, and database stays
    // alive on main's stack while exec runs.
    QTimer::singleShot(0, &app, [&database] { writeForever(&database); });
    return app.exec();
}
