#pragma once

#include "account/account_scope.h"
#include "blocs/running_timer/running_timer_cubit.h"
#include "desktop/projects/desktop_projects_page.h"
#include "desktop/shell/desktop_selection_cubit.h"
#include "desktop/workspace/workspace_feature.h"
#include "models/project.h"
#include "pages/projects/projects_bloc.h"
#include "pages/projects/projects_flow.h"
#include "pages/tags/person_tags_scope.h"
#include "repos/projects_repository.h"
#include "services/color_codes_service.h"
#include "services/image_uploads_service.h"
#include "support/await_task.h"
#include "support/signed_in_account.h"
#include "sync/sync_schema.h"
#include "utils/locator.h"
#include "utils/second_tick.h"
#include "widgets/photo_thumbnails.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <memory>

namespace mosalo::test {

// A kit of the library's tests.
inline Project libraryKit(const QString &id,
    const QString &name,
    ProjectStatusTypes status,
    std::optional<double> colors = std::nullopt,
    std::optional<QString> cover = std::nullopt)
{
    Project kit = Project::createEmptyProject(status);
    kit.edit().documentID = id;
    kit.edit().projectName = name;
    kit.edit().numberOfColors = colors;
    kit.edit().imageUrl = cover;
    kit.edit().dimensions = PictureDimensions { 40.0, 50.0, SizeMeasureUnit::cm };
    kit.edit().drillType = DrillType::Round;
    return kit;
}

// A painted stand-in for a downloaded cover: a diagonal blend of two colours picked by the
// address, written once into `folder`.
inline QCoro::Task<QString> paintedCover(QString folder, QString url)
{
    static const QList<QPair<QColor, QColor>> kBlends {
        { QColor(0xFF5C6BC0), QColor(0xFFF8BBD0) },
        { QColor(0xFF26A69A), QColor(0xFFFFF59D) },
        { QColor(0xFFEF6C00), QColor(0xFF7E57C2) },
        { QColor(0xFF1E88E5), QColor(0xFFA5D6A7) },
    };
    const auto index = static_cast<qsizetype>(qHash(url) % kBlends.size());
    const QString path = QDir(folder).filePath(QStringLiteral("cover%1.png").arg(index));
    if (!QFile::exists(path)) {
        QImage image(320, 240, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient blend(0, 0, 320, 240);
        blend.setColorAt(0, kBlends.at(index).first);
        blend.setColorAt(1, kBlends.at(index).second);
        painter.fillRect(image.rect(), blend);
        painter.end();
        image.save(path);
    }
    co_return path;
}

// Records what the library asks of the kit flow.
struct RecordingFlow final : ProjectsFlow {
    void openProject(QWidget *, const Project &kit) override
    {
        opened << kit->documentID.value_or(QString());
    }
    QCoro::Task<> createProject(
        QWidget *, bool isWishList, QString source, std::optional<QString>) override
    {
        created << QStringLiteral("%1:%2").arg(source).arg(isWishList);
        co_return;
    }
    void editProject(QWidget *, const Project &) override { }
    void onEditorFinished(QWidget *, const ProjectEditorResult &) override { }

    QStringList opened;
    QStringList created;
};

// The signed-in account of the library's tests with the objects its page reads: the kits
// stored before the list is first read, the running timer, a tick the tests drive and covers
// painted on the spot.
struct LibraryAccount : SignedInAccount {
    // `flags` (may be null: every flag off) are the account's before anything reads them.
    explicit LibraryAccount(
        const QList<Project> &kits = {}, std::unique_ptr<FeatureFlags> flags = nullptr)
        : SignedInAccount()
        , covers([folder = coversFolder.path()](
                     QString url) { return paintedCover(folder, std::move(url)); })
    {
        for (const Project &kit : kits) {
            const SqlStatement insert = insertProjectStatement(*kit->documentID, kit);
            awaitTask(databases->database()->execute(insert.sql, insert.params));
        }
        if (flags)
            useFlags(std::move(flags));
        // The list holder waits for the repository's next list: made with the repository, it
        // sees the first one.
        (void)projectsBlocOf(*scope);
        timer = std::make_unique<RunningTimerCubit>(preferences.preferences(),
            scope->projects(),
            *analytics.manager,
            QStringLiteral("ann"));
    }
    ~LibraryAccount()
    {
        timer->close();
        timer.reset();
    }

    [[nodiscard]] DesktopProjectsPageServices services(
        ProjectsFlow *flow = nullptr, bool tagsOn = false)
    {
        return DesktopProjectsPageServices { projectsBlocOf(*scope),
            scope->projects(),
            desktopSelectionOf(*scope),
            preferences.preferences(),
            personTagsScopeOf(*scope),
            DesktopProjectTileServices { *timer, tick, personTagsScopeOf(*scope), covers },
            [tagsOn] { return tagsOn; },
            flow,
            {} };
    }

    // A page filling `window`, shown.
    DesktopProjectsPage *makePage(QWidget *window, ProjectsFlow *flow = nullptr)
    {
        auto *page = new DesktopProjectsPage(services(flow), window);
        page->setGeometry(window->rect());
        page->show();
        return page;
    }

    // What the workspace's makers get over this account; the colour catalogues and the photo
    // uploads are the ones the test registered in its locator (register them first).
    [[nodiscard]] WorkspaceContext workspace()
    {
        if (!workspaceServices)
            workspaceServices
                = std::make_unique<WorkspaceServices>(WorkspaceServices { preferences.preferences(),
                    *analytics.manager,
                    *users,
                    locator().get<ColorCodesService>(),
                    locator().get<ImageUploadsService>(),
                    covers,
                    tick });
        return WorkspaceContext { *scope, *workspaceServices };
    }

    [[nodiscard]] ProjectsBloc &bloc() const { return projectsBlocOf(*scope); }
    [[nodiscard]] DesktopSelectionCubit &selection() const { return desktopSelectionOf(*scope); }
    [[nodiscard]] bool listShown() const
    {
        return std::holds_alternative<ProjectsAvailable>(bloc().state())
            || std::holds_alternative<ProjectsEmpty>(bloc().state());
    }

    QTemporaryDir coversFolder;
    SecondTick tick;
    PhotoThumbnails covers;
    std::unique_ptr<RunningTimerCubit> timer;
    std::unique_ptr<WorkspaceServices> workspaceServices;
};

} // namespace mosalo::test
