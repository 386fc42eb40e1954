// The kit inspector beside the library of 5,000 kits (each with 40 work sessions, 30 colours and
// 10 progress photos): selecting another kit until its inspector has painted, with the covers
// already decoded, and scrolling its photos tab a step at a time, each step painted at once.
#include "bench_collection.h"
#include "bench_main.h"
#include "blocs/running_timer/running_timer_cubit.h"
#include "desktop/projects/desktop_projects_page.h"
#include "desktop/projects/inspector/desktop_project_inspector.h"
#include "desktop/shell/desktop_selection_cubit.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "pages/projects/projects_bloc.h"
#include "pages/tags/person_tags_scope.h"
#include "repos/projects_repository.h"
#include "services/color_codes_service.h"
#include "services/image_uploads_service.h"
#include "styles/app_theme.h"
#include "support/signed_in_account.h"
#include "utils/locator.h"
#include "utils/second_tick.h"
#include "widgets/photo_thumbnails.h"

#include <benchmark/benchmark.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QSize>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

namespace {

using namespace mosalo;

// Shows the library page in a window over a signed-in test account and times what its kit
// inspector does. InspectorScreen prepares the data and the page, and the page builds an inspector
// through the factory it is given when a kit is selected. warm() goes through the kits beforehand,
// so that the photos are painted to files and decoded outside the measurements. One benchmark then
// switches between two kits until InspectorPaint, a filter on the whole application, sees a paint
// inside an inspector; the other moves a scroll bar and repaints at once.
void settle()
{
    // Repeated because handling one event may post more, for instance a layout that asks for a
    // paint.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Notes the first paint of any widget inside a kit inspector.
class InspectorPaint final : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter sees the events of every object in the application, so the walk up the
        // parents is made only for paints and stops being made once one has matched.
        if (event->type() == QEvent::Paint && !painted) {
            // A paint of a label deep in the inspector climbs to the inspector and counts; a paint
            // of a library tile climbs to null and is ignored.
            for (QObject *each = watched; each; each = each->parent()) {
                if (qobject_cast<DesktopProjectInspector *>(each)) {
                    painted = true;
                    break;
                }
            }
        }
        return false;
    }
};

// A photo painted once per address into a folder, standing in for a download.
QCoro::Task<QString> paintedPhoto(QString folder, QString url)
{
    // The file name comes from the address alone, so a second request for the same address finds
    // the file and skips the painting.
    const QString path
        = QDir(folder).filePath(QString::number(qHash(url)) + QStringLiteral(".jpg"));
    if (!QFile::exists(path)) {
        QImage image(1200, 900, QImage::Format_RGB32);
        // The remainder keeps the hue within the 0 to 359 that fromHsv accepts: a hash of 725
        // gives hue 5. Different addresses thus mostly get different colours.
        image.fill(QColor::fromHsv(static_cast<int>(qHash(url) % 360), 120, 200));
        QPainter painter(&image);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPoint(600, 450), 200, 200);
        // The painter must let go of the image before it is saved.
        painter.end();
        image.save(path);
    }
    co_return path;
}

// The account with its library page in a window; a selected kit shows its inspector.
class InspectorScreen {
public:
    explicit InspectorScreen(QSize size = QSize(1440, 900))
    {
        AppTheme &theme = locator().emplace<AppTheme>(ThemeMode::light);
        theme.apply();
        locator().emplace<LocalizationScope>().install(
            lookupAppLocalizations(QStringLiteral("en")));
        writeBenchCollection(*account_.databases->database(), true);
        ProjectsRepository &projects = account_.scope->projects();
        // The list holder follows the repository from its next list on: made first, it sees them
        // all.
        (void)projectsBlocOf(*account_.scope);
        runUntil([&] { return projects.hasPublishedBothLists(); });
        // Both kits get a cover address of their own, so switching between them changes the cover
        // too. These edits also make the repository publish again, which the holder made above
        // follows.
        for (const QString &id : { QStringLiteral("kit-1"), QStringLiteral("kit-2") }) {
            Project kit = *projects.projectByDocumentId(id);
            kit.edit().imageUrl = QStringLiteral("https://photos.example/covers/%1.jpg").arg(id);
            kit.edit().rating = 4;
            finishTask(projects.modifyProjectData(kit));
        }
        runUntil([this] {
            return std::holds_alternative<ProjectsAvailable>(
                projectsBlocOf(*account_.scope).state());
        });
        // Loaded in advance, so that no measured round includes reading the colour codes.
        finishTask(colors_.loaded());

        ImageUploadsService::Dependencies uploads;
        uploads.api.apiHost = QStringLiteral("http://127.0.0.1:9");
        uploads.token = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        images_ = std::make_unique<ImageUploadsService>(std::move(uploads));
        timer_ = std::make_unique<RunningTimerCubit>(account_.preferences.preferences(),
            projects,
            *account_.analytics.manager,
            QStringLiteral("ann"));
        AccountScope &scope = *account_.scope;
        DesktopProjectsPageServices services { projectsBlocOf(scope),
            projects,
            selection_,
            account_.preferences.preferences(),
            personTagsScopeOf(scope),
            DesktopProjectTileServices { *timer_, tick_, personTagsScopeOf(scope), photos_ },
            [] { return false; },
            nullptr,
            [this](const Project &kit, std::function<void()> close, QWidget *parent) {
                // The page passes the parent, which owns the inspector. The services are gathered
                // anew for each one and refer to members of this screen.
                return new DesktopProjectInspector(
                    inspectorServices(), kit, std::move(close), parent);
            } };
        window_.resize(size);
        auto *layout = new QHBoxLayout(&window_);
        layout->setContentsMargins(0, 0, 0, 0);
        page_ = new DesktopProjectsPage(std::move(services), &window_);
        layout->addWidget(page_);
        window_.show();
        runUntil([this] { return window_.isVisible(); });
        settle();
    }
    ~InspectorScreen()
    {
        // Clearing the selection and running the events lets the page drop its inspector while the
        // timer that the inspector refers to is still open.
        selection_.clear();
        settle();
        timer_->close();
    }

    DesktopInspectorServices inspectorServices()
    {
        AccountScope &scope = *account_.scope;
        // The values are matched to the fields by position only, so their order must follow the
        // declaration of DesktopInspectorServices. Several neighbours are null or similar
        // callbacks, which the compiler would not tell apart if swapped.
        return DesktopInspectorServices { scope.projects(),
            *timer_,
            tick_,
            photos_,
            *images_,
            *account_.analytics.manager,
            scope.accountPreferences(),
            colors_,
            personTagsScopeOf(scope),
            scope.tags(),
            [] { return false; },
            QStringLiteral("ann"),
            nullptr,
            [](const QUrl &) { return true; },
            [] { return false; },
            {},
            scope.drillsStock(),
            scope.customColors(),
            nullptr,
            nullptr,
            [] { return false; } };
    }

    void select(const QString &id) { selection_.select(id, false); }
    [[nodiscard]] DesktopProjectInspector *inspector() const
    {
        // Looked up on each call, since selecting a kit may replace the inspector. Null when the
        // page holds none.
        return page_->findChild<DesktopProjectInspector *>();
    }
    // Shows each kit once and waits until every photo it shows is decoded.
    void warm(const QStringList &ids, DesktopProjectInspector::Tab tab)
    {
        // Set before the first selection, so that the inspectors built below open on this tab.
        DesktopProjectInspector::setLastTab(tab);
        for (const QString &id : ids) {
            select(id);
            settle();
            QElapsedTimer waited;
            waited.start();
            // The wait goes by the clock: each kit gets 1.5 s of event processing, in slices of at
            // most 20 ms, so warming two kits takes at least 3 s.
            while (waited.elapsed() < 1500)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }

private:
    test::SignedInAccount account_;
    // Declared before photos_, whose loader copies the folder's path when it is built. The folder
    // and its files are deleted with this member, after the window and the thumbnails are gone.
    QTemporaryDir photoFolder_;
    PhotoThumbnails photos_ { [folder = photoFolder_.path()](
                                  QString url) { return paintedPhoto(folder, std::move(url)); } };
    ColorCodesService colors_;
    std::unique_ptr<ImageUploadsService> images_;
    std::unique_ptr<RunningTimerCubit> timer_;
    SecondTick tick_;
    DesktopSelectionCubit selection_;
    QWidget window_;
    DesktopProjectsPage *page_ = nullptr;
};

void selectAnotherKitUntilPainted(benchmark::State &state)
{
    InspectorScreen screen;
    const QStringList kits { QStringLiteral("kit-1"), QStringLiteral("kit-2") };
    screen.warm(kits, DesktopProjectInspector::Tab::overview);
    // The warm-up leaves the second kit selected.
    int round = 1;
    for (auto _ : state) {
        InspectorPaint paint;
        // Installed on the application rather than on an inspector, because the inspector that
        // will paint may not exist until the kit is selected.
        qApp->installEventFilter(&paint);
        QElapsedTimer clock;
        clock.start();
        // The first round raises round to 2 and picks index 0, kit-1, while kit-2 is showing; the
        // next picks index 1. So each round selects a kit that is not the current one.
        screen.select(kits.at(++round % 2));
        runUntil([&] { return paint.painted; });
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        // Removed before the remaining events run, so the filter adds no work to them; the
        // settling then keeps late paints out of the next round.
        qApp->removeEventFilter(&paint);
        settle();
    }
}

void scrollTheTenPhotoPane(benchmark::State &state)
{
    // A laptop's window: the ten photos and the add tile stand in three rows, taller than it.
    InspectorScreen screen(QSize(1280, 720));
    screen.warm({ QStringLiteral("kit-1") }, DesktopProjectInspector::Tab::photos);
    // The photos scroll in the pane's own view when it is given a bounded height, else with
    // the whole inspector.
    QAbstractScrollArea *scroll = nullptr;
    // The pane's own view is tried first. A view counts only if its bar has a range above zero,
    // and the first that qualifies is kept.
    for (const char *name : { "photosGrid", "inspectorScroll" }) {
        auto *each
            = screen.inspector()->findChild<QAbstractScrollArea *>(QString::fromLatin1(name));
        if (!scroll && each && each->verticalScrollBar()->maximum() > 0)
            scroll = each;
    }
    if (!scroll) {
        state.SkipWithError("the photos tab does not scroll");
        return;
    }
    QScrollBar *bar = scroll->verticalScrollBar();
    int step = 40;
    for (auto _ : state) {
        // Turns round at either end. With a maximum of 100 the values run 0, 40, 80, then 40, 0
        // and up again, so the bar never stops against an end where a step would paint nothing
        // new.
        if (bar->value() + step > bar->maximum() || bar->value() + step < 0)
            step = -step;
        QElapsedTimer clock;
        clock.start();
        bar->setValue(bar->value() + step);
        // repaint() paints before it returns, whereas update() would only queue the paint and
        // leave it outside the clock.
        scroll->viewport()->repaint();
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    }
}

} // namespace

BENCHMARK(selectAnotherKitUntilPainted)->Apply(screenTiming);
BENCHMARK(scrollTheTenPhotoPane)->Apply(screenTiming);

int main(int argc, char **argv)
{
    // Must come before the application object, which chooses its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
