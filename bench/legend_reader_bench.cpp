// The stand-in's reading of a photographed legend of twelve colours, cropped to 2400 x 1800 as
// the program sends it: decoding the JPEG, Tesseract's reading, the rows and the catalogue
// matching, on one thread.
#include "legend_reader.h"
#include "support/legend_picture.h"
#include "utils/json.h"

#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

namespace {

using namespace mosalo;

void readLegend(benchmark::State &state)
{
    const QByteArray jpeg = test::twelveDmcLegendPhoto();
    devserver::LegendReader reader;
    if (!reader.isReady()) {
        state.SkipWithError("no Tesseract language data");
        return;
    }
    size_t rows = 0;
    for (auto _ : state) {
        const QImage picture = QImage::fromData(jpeg, "JPEG");
        const Json answer = reader.read(picture);
        rows = answer.at("rows").size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(readLegend)->Unit(benchmark::kMillisecond)->MinTime(5.0);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv); // fonts and image plugins need an application object
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
