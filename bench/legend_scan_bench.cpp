// The desktop legend scan dialog over the tests' account with a kit and its scripted reading
// service, in a window of the workspace's size on the offscreen platform: the dialog opened as
// the colours pane opens it, until its first paint; a scripted answer of 10 and of 80 rows
// (matched, to check, unknown and corrected) arriving in the reading step, until the check
// table has painted its rows; and one row settled with a candidate, until the table has
// repainted. A paint counts only when it reaches a view inside the measured part.
#include "support/legend_scan_bench.h"
#include "bench_main.h"
#include "bench_screen.h"
#include "desktop/legend_scan/desktop_legend_check.h"
#include "desktop/legend_scan/desktop_legend_scan_dialog.h"
#include "pages/legend_scan/legend_review.h"
#include "pages/legend_scan/legend_scan_cubit.h"
#include "pages/legend_scan/legend_scan_state.h"
#include "services/color_codes_service.h"
#include "services/legend_scan/legend_scan_api.h"
#include "support/screen_fixture.h"
#include "widgets/navigator.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QImage>
#include <QObject>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace {

using namespace mosalo;
using namespace mosalo::bench;

constexpr int kWaitLimitMs = 5000;

// Counts the paint events the application delivers to the widgets `counts` accepts (a view
// inside the part measured), so that a figure ends only once that part has been drawn.
class PaintWatch final : public QObject {
public:
    explicit PaintWatch(std::function<bool(const QWidget *)> counts)
        : counts_(std::move(counts))
    {
        qApp->installEventFilter(this);
    }
    ~PaintWatch() override { qApp->removeEventFilter(this); }

    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && counts_(static_cast<const QWidget *>(watched)))
            ++paints;
        return false;
    }

private:
    std::function<bool(const QWidget *)> counts_;
};

// Whether `widget` is, or lies inside, an object of type T (or one named `name`).
template <class T>
bool inside(const QWidget *widget, const QString &name = QString())
{
    for (const QObject *at = widget; at; at = at->parent())
        if (qobject_cast<const T *>(at) && (name.isEmpty() || at->objectName() == name))
            return true;
    return false;
}

// Runs the event loop until `painted` has counted a paint more than `before`; the time it took.
std::optional<qint64> waitForPaint(
    const PaintWatch &painted, int before, const QElapsedTimer &clock)
{
    while (painted.paints == before) {
        if (clock.elapsed() > kWaitLimitMs)
            return std::nullopt;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return clock.nsecsElapsed();
}

// `count` rows of DMC colours in legend order: most read plainly, every eighth one to check
// between two candidates, every eighth an unknown code, every eighth a corrected one.
LegendScanAnswer answerOf(const ColorCodesService &catalogues, int count)
{
    QStringList codes;
    for (const ColorsCatalogue &catalogue : catalogues.colorCatalogues())
        if (catalogue.name.contains(QStringLiteral("DMC")))
            for (const ColorCodeItem &item : catalogue.colors)
                if (item.colorCode && item.colorCode->size() <= 4)
                    codes << *item.colorCode;
    LegendScanAnswer answer { QStringLiteral("bench"), LegendScanStatus::ok, {} };
    const qreal height = 0.9 / count;
    for (int i = 0; i < count; ++i) {
        const QString code = codes.at((i * 7) % codes.size());
        const QRectF box(0.05, 0.05 + i * height, 0.9, height);
        switch (i % 8) {
        case 3:
            answer.rows.append(test::legendRow(code.left(code.size() - 1),
                LegendRowMark::check,
                { code, codes.at((i * 7 + 1) % codes.size()) },
                box));
            break;
        case 5:
            answer.rows.append(
                test::legendRow(QStringLiteral("QX%1").arg(i), LegendRowMark::unknown, {}, box));
            break;
        case 6: {
            LegendRow row = test::legendRow(code, LegendRowMark::corrected, {}, box);
            row.read = QString(code).replace(QLatin1Char('1'), QLatin1Char('I'));
            answer.rows.append(row);
            break;
        }
        default:
            answer.rows.append(test::legendRow(code, std::nullopt, {}, box));
        }
    }
    return answer;
}

// The account, its kit and the scripted service, the screen and the dialog over it, opened as
// the colours pane opens it.
class LegendScanScreen {
public:
    LegendScanScreen()
        : screen_(test::ScreenOptions { QSize(1200, 860) })
    {
        bench_ = std::make_unique<test::LegendScanBench>();
        if (!QTest::qWaitForWindowExposed(screen_.window()))
            qFatal("The window was not exposed");
        settle();
    }
    ~LegendScanScreen()
    {
        close();
        bench_.reset();
    }

    [[nodiscard]] QWidget *window() const { return screen_.window(); }
    [[nodiscard]] test::LegendScript &script() const { return *bench_->script; }
    [[nodiscard]] LegendScanAnswer answer(int rows) const
    {
        return answerOf(bench_->account.colors(), rows);
    }
    [[nodiscard]] DesktopLegendScanDialog *dialog() const
    {
        return window()->findChild<DesktopLegendScanDialog *>(QStringLiteral("desktopLegendScan"));
    }

    // Pushes the dialog as the colours pane does.
    void open()
    {
        DesktopLegendScanServices services { bench_->account.customColors(),
            bench_->account.colors(),
            bench_->account.services().analytics,
            nullptr,
            [script = bench_->script] { return std::make_unique<test::ScriptedLegendApi>(script); },
            {},
            {},
            test::fakeLegendJpeg };
        running_ = std::make_unique<QCoro::Task<std::optional<LegendScanResult>>>(
            showDesktopLegendScan(window(), bench_->controller, std::move(services)));
    }

    // Walks the open dialog to its reading step, the service waiting for its answer.
    bool toReading()
    {
        DesktopLegendScanDialog *shown = dialog();
        if (!shown)
            return false;
        LegendScanCubit &scan = shown->scan();
        if (std::holds_alternative<LegendScanTips>(scan.state()))
            scan.photoPicked(bench_->photo, LegendScanSource::file);
        else
            scan.cropAgain();
        scan.read(picture());
        return QTest::qWaitFor(
            [&] {
                return std::holds_alternative<LegendScanReading>(scan.state())
                    && !bench_->script->pending.isEmpty();
            },
            kWaitLimitMs);
    }

    void close()
    {
        screen_.navigator().popUntilFirst();
        while (!bench_->script->pending.isEmpty())
            bench_->script->answer(LegendScanFailure::offline);
        if (!QTest::qWaitFor([this] { return !dialog(); }, kWaitLimitMs))
            qWarning("The legend scan dialog did not close");
        running_.reset();
        settle();
    }

private:
    // The cropped picture the reading step shows.
    [[nodiscard]] QImage picture() const
    {
        static const QImage image = QImage(bench_->photo).scaled(1200, 900);
        return image;
    }

    test::ScreenFixture screen_;
    std::unique_ptr<test::LegendScanBench> bench_;
    std::unique_ptr<QCoro::Task<std::optional<LegendScanResult>>> running_;
};

LegendScanScreen &screen()
{
    return sharedScreen<LegendScanScreen>();
}

// From the pane's call until the dialog's first paint.
void BM_LegendScanDialogOpened(benchmark::State &state)
{
    for (auto _ : state) {
        PaintWatch painted(
            [](const QWidget *widget) { return inside<DesktopLegendScanDialog>(widget); });
        QElapsedTimer clock;
        clock.start();
        screen().open();
        const auto elapsed = waitForPaint(painted, 0, clock);
        if (!elapsed) {
            state.SkipWithError("the dialog did not paint");
            break;
        }
        state.SetIterationTime(static_cast<double>(*elapsed) / 1e9);
        settle();
        screen().close();
    }
}
BENCHMARK(BM_LegendScanDialogOpened)->Apply(screenTiming);

// From the service's answer of `rows` rows in the reading step until the check table has
// painted its list.
void BM_LegendCheckTableShown(benchmark::State &state)
{
    const auto rows = static_cast<int>(state.range(0));
    const LegendScanAnswer answer = screen().answer(rows);
    state.counters["rows"] = rows;
    screen().open();
    for (auto _ : state) {
        if (!screen().toReading()) {
            state.SkipWithError("the dialog did not reach its reading step");
            break;
        }
        settle();
        PaintWatch painted([](const QWidget *widget) {
            return inside<QWidget>(widget, QStringLiteral("legendCheckList"));
        });
        QElapsedTimer clock;
        clock.start();
        screen().script().answer(answer);
        const auto elapsed = waitForPaint(painted, 0, clock);
        if (!elapsed) {
            state.SkipWithError("the check table did not paint");
            break;
        }
        state.SetIterationTime(static_cast<double>(*elapsed) / 1e9);
        settle();
        const auto *check = screen().dialog()->findChild<DesktopLegendCheck *>();
        if (!check || check->review().rows().size() != rows) {
            state.SkipWithError("the check table does not hold the rows");
            break;
        }
    }
    screen().close();
}
BENCHMARK(BM_LegendCheckTableShown)->Arg(10)->Arg(80)->Apply(screenTiming);

// In the check table of 80 rows, a row to check settled with its first candidate (the click on
// the chip), until the table has repainted; the row is opened again between the measurements.
void BM_LegendRowSettled(benchmark::State &state)
{
    screen().open();
    if (!screen().toReading()) {
        state.SkipWithError("the dialog did not reach its reading step");
        screen().close();
        return;
    }
    screen().script().answer(screen().answer(80));
    settle();
    DesktopLegendScanDialog *dialog = screen().dialog();
    PaintWatch painted([](const QWidget *widget) {
        return inside<QWidget>(widget, QStringLiteral("legendCheckList"));
    });
    for (auto _ : state) {
        auto *chip = dialog->findChild<QPushButton *>(QStringLiteral("legendCheckCandidate"));
        const auto *checking = std::get_if<LegendScanChecking>(&dialog->scan().state());
        if (!chip || !checking) {
            state.SkipWithError("no row to settle");
            break;
        }
        const int open = checking->review.openCount();
        const int before = painted.paints;
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(chip, Qt::LeftButton);
        const auto elapsed = waitForPaint(painted, before, clock);
        if (!elapsed) {
            state.SkipWithError("the table did not repaint");
            break;
        }
        state.SetIterationTime(static_cast<double>(*elapsed) / 1e9);
        settle();
        const auto *settled = std::get_if<LegendScanChecking>(&dialog->scan().state());
        if (!settled || settled->review.openCount() != open - 1) {
            state.SkipWithError("the row was not settled");
            break;
        }
        // The settled row to check again, outside the measurement.
        const QList<LegendReviewRow> rows = settled->review.rows();
        for (const LegendReviewRow &row : rows)
            if (row.needsCheck && (row.match || row.newColor))
                dialog->scan().reopen(row.index);
        settle();
    }
    screen().close();
}
BENCHMARK(BM_LegendRowSettled)->Apply(screenTiming);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int result = runBenchmarks(argc, argv);
    screenInstance<LegendScanScreen>().reset();
    return result;
}
