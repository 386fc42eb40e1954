#include "pages/projects/project_viewer_controller.h"

#include "repos/projects_repository.h"
#include "services/analytics_events.h"

#include <chrono>

namespace mosalo {

ProjectViewerController::ProjectViewerController(
    Project kit, ProjectsRepository &repository, AnalyticsEvents &analytics, QObject *parent)
    : QObject(parent)
    , repository_(repository)
    , analytics_(analytics)
    , project_(kit)
    , imageEditState_(
          kit->imageUrl ? ProjectImageEditState::imageSet : ProjectImageEditState::imageNotSet)
    , kitStream_(repository.createSingleProjectStream(kit->documentID.value_or(QString())))
{
    connect(kitStream_.get(),
        &SingleProjectStream::projectChanged,
        this,
        [this](const std::optional<Project> &next) {
            // A kit that left the store stays on screen as it was; every publication of an
            // unrelated kit gives this one again unchanged.
            if (next && !(*next == project_.value()))
                project_.setValue(*next);
        });
}

ProjectViewerController::~ProjectViewerController()
{
    close();
}

QCoro::Task<> ProjectViewerController::addProjectWorkInterval(WorkLogRecord record)
{
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(record.duration());
    analytics_.timeTrackTimeAdded(minutes.count());
    // The id of the kit as it is now; nothing of this object is read after the write starts.
    auto adding = repository_.addProjectWorkInterval(
        project_.value()->documentID.value_or(QString()), std::move(record));
    co_await adding;
}

void ProjectViewerController::close()
{
    if (closed_)
        return;
    closed_ = true;
    kitStream_.reset();
    imageEditState_.close();
    project_.close();
}

} // namespace mosalo
