// Encoding a 6000 x 4000 camera picture into the uploaded photo (shorter side 1536) and its
// thumbnail (shorter side 400), one after the other on one thread.
#include "services/photo_encoder.h"

#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace mosalo;

// Smooth colour fields with fine noise, so that the picture compresses like a photograph
// rather than like a flat colour.
QImage cameraPicture()
{
    QImage image(6000, 4000, QImage::Format_RGB32);
    QRandomGenerator random(42);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int noise = int(random.bounded(24));
            line[x] = qRgb((x / 24 + noise) & 0xFF, (y / 16 + noise) & 0xFF, ((x + y) / 40) & 0xFF);
        }
    }
    return image;
}

void encodeRenditions(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("camera.jpg"));
    cameraPicture().save(path, "JPEG", 90);
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray photo = PhotoEncoder::encodeJpeg(path, PhotoEncoder::kPhotoBound, 82);
        const QByteArray thumbnail
            = PhotoEncoder::encodeJpeg(path, PhotoEncoder::kThumbnailBound, 82);
        bytes = photo.size() + thumbnail.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["output_bytes"] = double(bytes);
}
BENCHMARK(encodeRenditions)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv); // image plugins need an application object
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
