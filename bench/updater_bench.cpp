// The UI thread while the Linux update engine checks the feed and downloads, verifies and unpacks
// a 100 MB release from the stand-in (run on its own thread, so that only the engine's work is on
// the UI thread): a 1 ms timer on the UI thread records the longest gap between its ticks, which
// must stay under one frame (16 ms). The counters give that gap and the whole update's time;
// idleWhileAThreadWrites gives the same gap with the UI thread idle while another thread writes
// as much to disk, the floor this machine sets.
#include "bench_main.h"
#include "build_settings.h"
#include "desktop_update_routes.h"
#include "dev_server.h"
#include "platform/updater/linux_update_engine.h"
#include "release_zip.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <thread>

namespace {

using namespace mosalo;

constexpr qsizetype kArchiveBytes = 100 * 1024 * 1024;

QByteArray marker(const QString &version)
{
    return QStringLiteral("{\"version\": \"%1\", \"platform\": \"linux\"}").arg(version).toUtf8();
}

// A release of about 100 MB that does not compress, so the archive is that large.
QByteArray largeRelease()
{
    QByteArray payload(kArchiveBytes, Qt::Uninitialized);
    QRandomGenerator generator(26);
    generator.fillRange(reinterpret_cast<quint32 *>(payload.data()), payload.size() / 4);
    return devserver::makeZip({
        devserver::ZipEntry { .name = QStringLiteral("mosalo"),
            .data = "#!/bin/sh\n",
            .mode = 0755,
            .symlink = false },
        devserver::ZipEntry { .name = QStringLiteral("libmosalo_app.so"),
            .data = payload,
            .mode = 0644,
            .symlink = false },
        devserver::ZipEntry { .name = kInstalledReleaseMarker,
            .data = marker(QStringLiteral("2.0.0")),
            .mode = 0644,
            .symlink = false },
    });
}

// The stand-in on a thread of its own, offering the large release.
class StandInThread {
public:
    StandInThread()
    {
        thread_.start();
        anchor_.moveToThread(&thread_);
        const QByteArray archive = largeRelease();
        QMetaObject::invokeMethod(
            &anchor_,
            [this, archive] {
                server_ = std::make_unique<devserver::DevServer>(data_.path());
                if (server_->listen() == 0)
                    return;
                devserver::StandInRelease release;
                release.version = QStringLiteral("2.0.0");
                release.archive = archive;
                server_->desktopUpdates().setRelease(release);
                baseUrl_ = server_->baseUrl();
            },
            Qt::BlockingQueuedConnection);
    }
    ~StandInThread()
    {
        QMetaObject::invokeMethod(
            &anchor_, [this] { server_.reset(); }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    [[nodiscard]] const QString &baseUrl() const { return baseUrl_; }

private:
    QTemporaryDir data_;
    QThread thread_;
    QObject anchor_;
    std::unique_ptr<devserver::DevServer> server_;
    QString baseUrl_;
};

// Ends the event loop at the end of each step and records failures.
class StepDriver final : public UpdateEngineListener {
public:
    QEventLoop *loop = nullptr;
    QString failure;
    bool found = false;
    bool ready = false;
    const char *phase = "checking";
    quint64 expected = 0;
    quint64 received = 0;

    void updateFound(const QString &, bool) override
    {
        found = true, phase = "found", loop->quit();
    }
    void updateNotFound() override { failure = QStringLiteral("no update found"), loop->quit(); }
    void updaterError(const UpdateEngineError &error) override { failure = error.text(); }
    void expectedContentLength(quint64 bytes) override { expected = bytes, phase = "downloading"; }
    void dataReceived(quint64 bytes) override
    {
        received += bytes;
        phase = received < expected ? "downloading" : "verifying";
    }
    void readyToInstall() override { ready = true, phase = "ready", loop->quit(); }
    void sessionEnded() override { loop->quit(); }
};

// The longest gap between the ticks of a 1 ms timer on this thread.
class StallMeter {
public:
    StallMeter()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 gap = clock_.restart();
            if (gap > longest_) {
                longest_ = gap;
                where_ = phase ? *phase : nullptr;
            }
        });
        clock_.start();
        timer_.start();
    }
    [[nodiscard]] qint64 longestMs() const { return longest_; }
    // What ran when the longest gap ended.
    [[nodiscard]] const char *where() const { return where_ ? where_ : "?"; }
    const char *const *phase = nullptr;

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
    const char *where_ = nullptr;
};

void checkDownloadVerifyUnpack(benchmark::State &state)
{
    // MOSALO_UPDATE_BENCH_STAND_IN names a stand-in running as a process of its own (for example
    // `mosalo-devserver --update-release-folder F --update-release-version 2.0.0`), so that the
    // stand-in's own memory work is not in this process.
    const QString external = qEnvironmentVariable("MOSALO_UPDATE_BENCH_STAND_IN");
    static std::unique_ptr<StandInThread> standIn;
    if (external.isEmpty() && !standIn)
        standIn = std::make_unique<StandInThread>();
    const QString baseUrl = external.isEmpty() ? standIn->baseUrl() : external;
    if (baseUrl.isEmpty()) {
        state.SkipWithError("the stand-in could not listen");
        return;
    }
    qint64 worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir root;
        const QString folder = root.path() + QStringLiteral("/lib/mosalo");
        QDir().mkpath(folder);
        QFile program(folder + QStringLiteral("/mosalo"));
        program.open(QIODevice::WriteOnly);
        program.write("#!/bin/sh\n");
        program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        program.close();
        QFile markerFile(folder + QLatin1Char('/') + kInstalledReleaseMarker);
        markerFile.open(QIODevice::WriteOnly);
        markerFile.write(marker(QStringLiteral("1.0.0")));
        markerFile.close();

        QNetworkAccessManager network;
        LinuxUpdateEngine engine(LinuxUpdateEngineSettings {
            .programFolder = folder,
            .programName = QStringLiteral("mosalo"),
            .launcherLink = QString(),
            .platform = QStringLiteral("linux"),
            .runningVersion = QStringLiteral("1.0.0"),
            .publicKey = QString::fromUtf8(build::kUpdatePublicKey),
            .network = &network,
            .launch = [](const QString &, const QStringList &) { return true; },
            .quit = [] {},
        });
        QEventLoop loop;
        StepDriver driver;
        driver.loop = &loop;
        engine.setListener(&driver);
        engine.setFeedUrl(baseUrl + QStringLiteral("/api/desktop-updates/linux/appcast.xml"));
        UpdateEngineError error;
        if (!engine.start(error)) {
            state.SkipWithError(qPrintable(error.text()));
            return;
        }
        state.ResumeTiming();

        StallMeter meter;
        meter.phase = &driver.phase;
        engine.checkForUpdates();
        loop.exec();
        if (driver.found) {
            engine.installFoundUpdate();
            loop.exec();
        }
        const qint64 stall = meter.longestMs();

        state.PauseTiming();
        if (!driver.ready) {
            state.SkipWithError(qPrintable(QStringLiteral("the update failed: ") + driver.failure));
            return;
        }
        worst = std::max(worst, stall);
        std::printf("longest UI-thread stall: %lld ms (ending while %s) over %lld MB\n",
            static_cast<long long>(stall),
            meter.where(),
            static_cast<long long>(driver.expected >> 20));
        state.ResumeTiming();
    }
    state.counters["longest_stall_ms"] = static_cast<double>(worst);
    state.counters["external_stand_in"] = external.isEmpty() ? 0 : 1;
}

// The floor of the same figure on this machine: the UI thread idle while another thread writes
// and closes a 100 MB file, as the download does, without the engine.
void idleWhileAThreadWrites(benchmark::State &state)
{
    QTemporaryDir folder;
    const QByteArray chunk(256 * 1024, 'x');
    qint64 worst = 0;
    for (auto _ : state) {
        QEventLoop loop;
        StallMeter meter;
        std::thread writer([&] {
            QFile file(folder.filePath(QStringLiteral("control")));
            file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
            for (qsizetype written = 0; written < kArchiveBytes; written += chunk.size())
                file.write(chunk);
            file.close();
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        writer.join();
        worst = std::max(worst, meter.longestMs());
    }
    state.counters["longest_stall_ms"] = static_cast<double>(worst);
}

} // namespace

BENCHMARK(idleWhileAThreadWrites)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(checkDownloadVerifyUnpack)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
