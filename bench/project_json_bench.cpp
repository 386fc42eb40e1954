// Writing and reading the JSON form of a large collection: 5,000 kits, each with 40 work
// sessions, 30 colours and 10 progress photos.
#include "models/project.h"
#include "utils/json.h"
#include "utils/local_time_zone.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace mosalo;

constexpr int kKits = 5000;

Project makeKit(int index)
{
    Project kit = Project::createEmptyProject(ProjectStatusTypes::started);
    kit.documentID = QStringLiteral("kit-%1").arg(index);
    kit.projectName = QStringLiteral("Kit number %1").arg(index);
    kit.cost = 24.99;
    kit.currency = QStringLiteral("EUR");
    const QDateTime start(QDate(2024, 1, 1), QTime(9, 0));
    kit.dateOrdered = start;
    kit.dateStarted = start.addDays(10);
    kit.tags = {QStringLiteral("tag-a"), QStringLiteral("tag-b")};
    for (int i = 0; i < 40; ++i) {
        WorkLogRecord session;
        session.recordId = QStringLiteral("session-%1-%2").arg(index).arg(i);
        session.timeStarted = start.addSecs(3600LL * 24 * i);
        session.timeEnded = session.timeStarted.addSecs(5400);
        session.activeDuration = std::chrono::milliseconds(4'800'000);
        kit.workLogRecords.append(session);
    }
    for (int i = 0; i < 30; ++i) {
        BagsRequiredRecord bags;
        bags.drillType = DrillType::Round;
        bags.colorId = QString::number(300 + i);
        bags.bagsRequired = 1.5 + i;
        kit.bagsRequired.append(bags);
    }
    for (int i = 0; i < 10; ++i) {
        ProgressImageRecord photo;
        photo.imageUrl = QStringLiteral("https://photos.example/kit-%1/%2.jpg").arg(index).arg(i);
        photo.title = QStringLiteral("Progress %1").arg(i);
        photo.dateUploaded = start.addDays(i);
        kit.progressImages.append(photo);
    }
    return kit;
}

const QList<Project> &collection()
{
    static const QList<Project> kits = [] {
        QList<Project> list;
        list.reserve(kKits);
        for (int i = 0; i < kKits; ++i)
            list.append(makeKit(i));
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
    mosalo::pinLocalTimeZone(); // as the program does
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
