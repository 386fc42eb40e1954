// The stand-in's kit check over an account of 2,000 kits with covers, from the request's first
// byte to its answer on loopback: once every cover's print is kept, and the first check after a
// start, which reads and prints every cover. The covers are 1536 x 2048 JPEGs at quality 82, as
// the program's photo encoder leaves a portrait cover: 40 drawn ones, each stored under 50 of the
// kits' photo names (hard links), so that every kit's cover is a file of its own to read and
// decode while the data folder stays small. The files are in the page cache, as they are on a
// service that has just stored them; reading them from a cold disk would add to the first check.
#include "dev_server.h"
#include "kit_check_routes.h"
#include "support/await_task.h"
#include "support/kit_covers.h"
#include "sync_store.h"
#include "utils/json.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace mosalo;

constexpr int kCheckBenchKits = 2000;
constexpr int kCheckBenchDrawnCovers = 40;
const QSize kCheckBenchCoverSize(1536, 2048);
const QString kCheckBenchUid = QStringLiteral("bench");

double checkBenchMinimum(const std::vector<double> &values)
{
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

double checkBenchMaximum(const std::vector<double> &values)
{
    return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

// The account's data folder, built once for the whole run.
struct CheckBenchAccount {
    QTemporaryDir dir;
    QString dataFolder;
    QString token;
    // A new photo of one of the covers, as the program sends it.
    QByteArray picture;
    bool ready = false;
};

CheckBenchAccount &checkBenchAccount()
{
    static CheckBenchAccount account;
    if (account.ready)
        return account;
    account.dataFolder = account.dir.filePath(QStringLiteral("server"));
    devserver::DevServer server(account.dataFolder);
    const QString photoFolder = QStringLiteral("http://127.0.0.1:8787/photos/") + kCheckBenchUid;
    const QString storage
        = QDir(account.dataFolder).filePath(QStringLiteral("photos/") + kCheckBenchUid);
    QDir().mkpath(storage);
    QStringList drawn;
    for (int cover = 0; cover < kCheckBenchDrawnCovers; ++cover) {
        const QString path = account.dir.filePath(QStringLiteral("drawn-%1.jpg").arg(cover));
        QFile out(path);
        const QByteArray jpeg = test::kitCoverJpeg(
            test::drawSeededCover(quint32(cover + 1), kCheckBenchCoverSize), 82);
        if (!out.open(QIODevice::WriteOnly) || out.write(jpeg) != jpeg.size())
            qFatal("A drawn cover was not written");
        drawn.append(path);
    }
    std::vector<devserver::SyncWrite> writes;
    for (int index = 0; index < kCheckBenchKits; ++index) {
        // A photo name of the storage's form, and a row about as large as a real kit's.
        const QString name = QStringLiteral("%1-0000-4000-8000-000000000000.jpg")
                                 .arg(index, 8, 16, QLatin1Char('0'));
        const QByteArray from = drawn[index % kCheckBenchDrawnCovers].toLocal8Bit();
        const QByteArray to = QDir(storage).filePath(name).toLocal8Bit();
        if (::link(from.constData(), to.constData()) != 0)
            qFatal("A cover was not stored");
        Json row = Json::object();
        row["imageUrl"] = (photoFolder + QLatin1Char('/') + name).toStdString();
        row["projectName"] = "Kit " + std::to_string(index);
        row["isWishList"] = index % 5 == 0 ? 1 : 0;
        row["status"] = "started";
        row["notes"] = std::string(400, 'n');
        row["workLogRecords"] = std::string(1500, 'w');
        row["tags"] = std::string(300, 't');
        writes.push_back({ devserver::SyncWrite::Kind::put,
            QStringLiteral("projects"),
            QStringLiteral("kit-%1").arg(index),
            QByteArray::fromStdString(row.dump()) });
    }
    if (!server.syncStore().apply(kCheckBenchUid, writes))
        qFatal("The kits were not stored");
    account.token = server.auth().tokenFor(kCheckBenchUid);
    account.picture = test::photographCover(test::drawSeededCover(8, kCheckBenchCoverSize));
    account.ready = true;
    return account;
}

// One check; its status, or 0 when no answer came.
int postCheck(QNetworkAccessManager &network,
    const devserver::DevServer &server,
    const CheckBenchAccount &account)
{
    QNetworkRequest request(QUrl(server.baseUrl()
        + QStringLiteral("/api/kit-check?source=drop&platform=linux&version=1.0")));
    request.setRawHeader("content-type", "image/jpeg");
    request.setRawHeader("authorization", "Bearer " + account.token.toUtf8());
    auto exchange = [&]() -> QCoro::Task<int> {
        std::unique_ptr<QNetworkReply> reply(network.post(request, account.picture));
        co_await reply.get();
        const Json answer = parseJsonOrDiscarded(reply->readAll());
        if (answer.is_object() && answer.value("checked", 0) != kCheckBenchKits)
            qFatal("The check did not compare every kit");
        co_return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    };
    return test::awaitTask(exchange());
}

// One check timed as the iteration's time; the benchmark fails when it is refused.
void timeOneCheck(benchmark::State &state,
    QNetworkAccessManager &network,
    const devserver::DevServer &server,
    const CheckBenchAccount &account)
{
    QElapsedTimer timer;
    timer.start();
    const int status = postCheck(network, server, account);
    state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    if (status != 200)
        state.SkipWithError("a check failed");
}

void checkWithKeptPrints(benchmark::State &state)
{
    CheckBenchAccount &account = checkBenchAccount();
    devserver::DevServer server(account.dataFolder);
    if (server.listen() == 0) {
        state.SkipWithError("the stand-in is not listening");
        return;
    }
    server.kitCheck().setHourlyLimit(1'000'000);
    QNetworkAccessManager network;
    if (postCheck(network, server, account) != 200) {
        state.SkipWithError("the first check failed");
        return;
    }
    for (auto _ : state)
        timeOneCheck(state, network, server, account);
    state.counters["kits"] = kCheckBenchKits;
}
BENCHMARK(checkWithKeptPrints)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->ComputeStatistics("min", checkBenchMinimum)
    ->ComputeStatistics("max", checkBenchMaximum);

void firstCheckAfterAStart(benchmark::State &state)
{
    CheckBenchAccount &account = checkBenchAccount();
    QNetworkAccessManager network;
    for (auto _ : state) {
        devserver::DevServer server(account.dataFolder);
        if (server.listen() == 0) {
            state.SkipWithError("the stand-in is not listening");
            return;
        }
        timeOneCheck(state, network, server, account);
        state.counters["prints"] = double(server.kitCheck().keptPrints());
    }
}
BENCHMARK(firstCheckAfterAStart)
    ->Iterations(1)
    ->Repetitions(5)
    ->ComputeStatistics("min", checkBenchMinimum)
    ->ComputeStatistics("max", checkBenchMaximum)
    ->DisplayAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
