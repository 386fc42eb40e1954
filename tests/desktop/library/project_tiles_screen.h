#pragma once

#include "blocs/running_timer/timer_test_account.h"
#include "desktop/library/desktop_project_sections_view.h"
#include "pages/tags/person_tags_scope.h"
#include "support/screen_fixture.h"
#include "utils/second_tick.h"
#include "widgets/photo_thumbnails.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMetaType>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace mosalo::test {

// Cover addresses the fixture's photo loader knows: a red picture, a file that is no picture,
// and an address whose download fails.
inline const QString kRedCover = QStringLiteral("https://photos.test/red.png");
inline const QString kBrokenCover = QStringLiteral("https://photos.test/broken.png");
inline const QString kMissingCover = QStringLiteral("https://photos.test/missing.png");
inline const QColor kCoverRed(220, 30, 30);

// A kit of the sections: started unless told otherwise, named, without a cover.
inline Project tileKit(const QString &id,
    const QString &name,
    ProjectStatusTypes status = ProjectStatusTypes::started,
    std::optional<QString> cover = std::nullopt)
{
    Project kit = Project::createEmptyProject(status);
    kit.edit().documentID = id;
    kit.edit().projectName = name;
    kit.edit().imageUrl = std::move(cover);
    return kit;
}

inline SectionPtr statusSection(ProjectStatusTypes status, QList<Project> kits)
{
    return std::make_shared<const SectionWithProjects>(
        SectionWithProjects { status, std::nullopt, std::move(kits) });
}

// What the kit tiles stand on, over a screen fixture made before it: the timer's account (kits
// "kit" Ocean and "other" Forest in its repository, the clock at 10:00), a tick the test fires
// itself, tags switched off, and covers loaded from files it wrote.
struct TileServices {
    TileServices()
        : tags(std::make_unique<PersonTagsScope>(nullptr, nullptr))
    {
        timer = &account->makeTimer();
        QImage red(64, 48, QImage::Format_RGB32);
        red.fill(kCoverRed);
        red.save(folder.filePath(QStringLiteral("red.png")));
        QFile broken(folder.filePath(QStringLiteral("broken.png")));
        if (broken.open(QIODevice::WriteOnly))
            broken.write("not a picture at all");
        broken.close();
        const QString dir = folder.path();
        covers = std::make_unique<PhotoThumbnails>([dir](QString url) -> QCoro::Task<QString> {
            if (url == kRedCover)
                co_return dir + QStringLiteral("/red.png");
            if (url == kBrokenCover)
                co_return dir + QStringLiteral("/broken.png");
            throw std::runtime_error("no such photo");
        });
    }
    ~TileServices()
    {
        covers.reset();
        tags.reset();
        account.reset();
    }
    TileServices(const TileServices &) = delete;
    TileServices &operator=(const TileServices &) = delete;

    [[nodiscard]] DesktopProjectTileServices services() const
    {
        return DesktopProjectTileServices { *timer, *tick, *tags, *covers };
    }

    std::unique_ptr<TimerTestAccount> account = std::make_unique<TimerTestAccount>();
    RunningTimerCubit *timer = nullptr;
    std::unique_ptr<SecondTick> tick = std::make_unique<SecondTick>();
    std::unique_ptr<PersonTagsScope> tags;
    QTemporaryDir folder;
    std::unique_ptr<PhotoThumbnails> covers;
};

// A shown window with the tile services; `view` is a sections view in it once show() made one.
struct ProjectTilesScreen {
    explicit ProjectTilesScreen(ScreenOptions options = {})
        : screen(std::make_unique<ScreenFixture>(options))
        , tiles(std::make_unique<TileServices>())
    {
    }
    ~ProjectTilesScreen()
    {
        delete view.data();
        tiles.reset(); // before the screen fixture resets the locator
        screen.reset();
    }
    ProjectTilesScreen(const ProjectTilesScreen &) = delete;
    ProjectTilesScreen &operator=(const ProjectTilesScreen &) = delete;

    // Makes the view over `sections`, `size` large at the window's top left, and shows it.
    DesktopProjectSectionsView *show(const Sections &sections, bool grid, QSize size = { 900, 600 })
    {
        delete view.data();
        view = new DesktopProjectSectionsView(tiles->services(), window());
        view->setGeometry(QRect(QPoint(0, 0), size));
        view->setGridView(grid);
        view->setSections(sections);
        view->show();
        if (!QTest::qWaitForWindowExposed(window()))
            qWarning("The window was not exposed");
        return view;
    }

    [[nodiscard]] QWidget *window() const { return screen->window(); }
    [[nodiscard]] ManualClock &clock() const { return *tiles->account->clock; }
    [[nodiscard]] RunningTimerCubit &timer() const { return *tiles->timer; }

    std::unique_ptr<ScreenFixture> screen;
    std::unique_ptr<TileServices> tiles;
    QPointer<DesktopProjectSectionsView> view;
};

// Records the region the viewport of a view repaints from now on.
class PaintRecorder final : public QObject {
public:
    explicit PaintRecorder(QWidget *viewport)
        : QObject(viewport)
    {
        viewport->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
    QRegion painted;
};

} // namespace mosalo::test

Q_DECLARE_METATYPE(mosalo::Project)
