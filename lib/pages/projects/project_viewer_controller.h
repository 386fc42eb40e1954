#pragma once

#include "models/project.h"
#include "pages/projects/project_editor_controller.h"
#include "utils/replaying_value.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <memory>

namespace mosalo {

class AnalyticsEvents;
class ProjectsRepository;
class SingleProjectStream;
struct WorkLogRecord;

// Keeps one stored kit current for a read-only view of it (the kit page, the desktop inspector)
// and adds work sessions entered by hand. A kit that leaves the store stays as last published,
// so the view never empties under the person. It writes nothing but the sessions.
class ProjectViewerController final : public QObject {
    Q_OBJECT
public:
    // `kit` is a stored kit: it carries its id.
    ProjectViewerController(Project kit,
        ProjectsRepository &repository,
        AnalyticsEvents &analytics,
        QObject *parent = nullptr);
    ~ProjectViewerController() override;

    // The kit as last published; announced only when it changed.
    ReplayingValue<Project> &projectValue() { return project_; }
    [[nodiscard]] const Project &project() const { return project_.value(); }
    // imageSet when the kit had a cover when the view opened, else imageNotSet; never changes.
    ReplayingValue<ProjectImageEditState> &imageEditState() { return imageEditState_; }

    // Records "time_track_time_added" with the session's whole minutes, then adds the session to
    // the latest kit. A failed write reaches the caller (the event is recorded already).
    QCoro::Task<> addProjectWorkInterval(WorkLogRecord record);

    // Stops following the kit and closes both values; called by the destructor when not called
    // before.
    void close();
    [[nodiscard]] bool isClosed() const { return closed_; }

private:
    ProjectsRepository &repository_;
    AnalyticsEvents &analytics_;
    ReplayingValue<Project> project_;
    ReplayingValue<ProjectImageEditState> imageEditState_;
    std::unique_ptr<SingleProjectStream> kitStream_;
    bool closed_ = false;
};

} // namespace mosalo
