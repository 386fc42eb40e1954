#pragma once

#include "repos/projects_repository.h"

#include <QList>

namespace mosalo::test {

// A kits repository whose lists the test publishes, as the store would after a commit; it has no
// store, so its writes are refused.
class PublishedProjectsRepository final : public ProjectsRepository {
public:
    using ProjectsRepository::ProjectsRepository;

    void publishKits(QList<Project> kits) { onNewProjectItems(std::move(kits)); }
    void publishWishlist(QList<Project> wishlist) { onNewWishlistItems(std::move(wishlist)); }

    int stopWatchingCalls = 0;

    QCoro::Task<InsertProjectResult> insertProject(Project) override { refuse(); }
    QCoro::Task<> modifyProjectData(Project) override { refuse(); }
    QCoro::Task<> deleteProject(QString) override { refuse(); }
    QCoro::Task<> addProjectWorkInterval(QString, WorkLogRecord) override { refuse(); }
    QCoro::Task<> changeProjectColourIssues(QString, ColourIssuesTransform) override { refuse(); }
    QCoro::Task<> changeProjectLeftovers(QString, LeftoversTransform) override { refuse(); }
    QCoro::Task<PreviousTags> changeProjectTags(QStringList, TagsTransform) override { refuse(); }

protected:
    void stopWatching() override { ++stopWatchingCalls; }

private:
    [[noreturn]] static void refuse()
    {
        throw UnsupportedOperationError("this test repository has no store");
    }
};

} // namespace mosalo::test
