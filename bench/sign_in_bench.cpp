// The sign-in round trip of the client against the stand-in started in-process: an e-mail and
// password sign-in, from the request to the adopted session. The argument chooses the stand-in's
// password hashing cost: 0 the interactive limits of a real service, 1 the fast limits the tests
// use, which leaves the HTTP and token work alone.
#include "build_settings.h"
#include "dev_server.h"
#include "platform/auth/identity_toolkit_auth_client.h"
#include "platform/auth/secret_store.h"
#include "support/await_task.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUrl>

namespace {

using namespace mosalo;

void signInRoundTrip(benchmark::State &state)
{
    qputenv("MOSALO_DEVSERVER_FAST_PASSWORD_HASHING", state.range(0) == 1 ? "1" : "0");
    QTemporaryDir dir;
    devserver::DevServer server(dir.filePath(QStringLiteral("data")));
    if (server.listen() == 0) {
        state.SkipWithError("the stand-in could not listen");
        return;
    }
    AuthServiceSettings settings;
    settings.accountsUrl
        = server.baseUrl() + QUrl(QString::fromUtf8(build::kAuthServiceUrl)).path();
    settings.tokenUrl = server.baseUrl() + QUrl(QString::fromUtf8(build::kAuthTokenUrl)).path();
    settings.apiKey = QStringLiteral("bench-key");
    IdentityToolkitAuthClient client(settings, std::make_shared<MemorySecretStore>());
    const QString email = QStringLiteral("bench@example.org");
    const QString password = QStringLiteral("bench-password");
    test::awaitTask(client.createUserWithEmailAndPassword(email, password));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            test::awaitTask(client.signInWithEmailAndPassword(email, password)));
}

} // namespace

BENCHMARK(signInRoundTrip)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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
