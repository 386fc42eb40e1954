// The upload road end to end: 10,000 kit rows queued on one device are uploaded through the real
// connector to the stand-in in-process, until the queue is empty. Each round starts with a new
// stand-in and a new device; queueing the rows is not timed.
#include "bench_main.h"
#include "support/auth_server_fixture.h"
#include "support/await_task.h"
#include "support/sync_test_device.h"
#include "sync/sync_schema.h"
#include "sync_store.h"

#include <QApplication>

#include <memory>

namespace {

using namespace mosalo;

constexpr int kChanges = 10'000;
const QString kUid = QStringLiteral("bench-user");

void queueKits(test::SyncTestDevice &device)
{
    Project kit = Project::createEmptyProject(ProjectStatusTypes::started);
    ProjectFields &fields = kit.edit();
    fields.cost = 24.99;
    fields.currency = QStringLiteral("EUR");
    fields.tags = { QStringLiteral("tag-a"), QStringLiteral("tag-b") };
    test::awaitTask(device.database().writeTransaction([&kit](SqlTransaction &tx) {
        for (int i = 0; i < kChanges; ++i) {
            kit.edit().projectName = QStringLiteral("Kit number %1").arg(i);
            const SqlStatement insert = insertProjectStatement(newRowId(), kit);
            tx.execute(insert.sql, insert.params);
        }
    }));
}

void uploadUntilQueueEmpty(benchmark::State &state)
{
    qint64 stored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto stand = std::make_unique<test::AuthServerFixture>();
        auto device = std::make_unique<test::SyncTestDevice>(
            stand->baseUrl(), stand->server().auth(), kUid);
        queueKits(*device);
        state.ResumeTiming();

        device->connect();
        // Counting the queue reads all of it, so it is looked at only now and then.
        while (device->queued() > 0)
            test::pauseFor(std::chrono::milliseconds(20));

        state.PauseTiming();
        stored = stand->server().syncStore().bucketState(kUid).count;
        device.reset();
        stand.reset();
        state.ResumeTiming();
    }
    state.counters["stored"] = static_cast<double>(stored);
}

} // namespace

BENCHMARK(uploadUntilQueueEmpty)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return mosalo::runBenchmarks(argc, argv);
}
