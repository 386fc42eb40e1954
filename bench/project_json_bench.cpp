// Writing and reading the JSON form of a large collection: 5,000 kits, each with 40 work
// sessions, 30 colours and 10 progress photos.
#include "bench_kits.h"
#include "bench_main.h"
#include "models/project.h"
#include "utils/json.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace mosalo;

// Times the two directions of the kits' JSON form separately, entirely in memory. Both benchmarks
// share one collection, built on first use, and the reader parses text made by the same
// writeCollection that the writer measures.
constexpr int kKits = 5000;

const QList<Project> &collection()
{
    // Built once per process; both benchmarks call this before their loops, so making the kits is
    // never timed.
    static const QList<Project> kits = [] {
        QList<Project> list;
        list.reserve(kKits);
        for (int i = 0; i < kKits; ++i)
            list.append(makeBenchKit(i));
        return list;
    }();
    return kits;
}

std::string writeCollection(const QList<Project> &kits)
{
    Json array = Json::array();
    for (const Project &kit : kits)
        array.push_back(kit.toJson());
    return array.dump();
}

void writeJson(benchmark::State &state)
{
    const auto &kits = collection();
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = writeCollection(kits);
        // Only the last round's size is kept, which suffices because every round writes the same
        // kits.
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["kits"] = kKits;
    state.counters["bytes"] = static_cast<double>(bytes);
}

void readJson(benchmark::State &state)
{
    const std::string text = writeCollection(collection());
    for (auto _ : state) {
        // Each round pays for parsing, converting and freeing both the tree and the kits.
        const Json array = Json::parse(text);
        QList<Project> kits;
        kits.reserve(kKits);
        for (const Json &item : array)
            kits.append(Project::fromJson(item));
        benchmark::DoNotOptimize(kits.data());
    }
    state.counters["kits"] = kKits;
}

} // namespace

BENCHMARK(writeJson)->Unit(benchmark::kMillisecond);
BENCHMARK(readJson)->Unit(benchmark::kMillisecond);
int main(int argc, char **argv)
{
    return mosalo::runBenchmarks(argc, argv);
}
