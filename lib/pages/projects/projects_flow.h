#pragma once

#include "models/project.h"
#include "pages/projects/project_editor_results.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace mosalo {

// How every screen opens, adds and edits kits, whatever the layout does for it. One per signed-in
// account; `context` is the view asking.
class ProjectsFlow {
public:
    virtual ~ProjectsFlow() = default;

    // Shows the kit: the desktop selects it, the phone opens its page.
    virtual void openProject(QWidget *context, const Project &kit) = 0;
    // Opens the add form for a new kit or wishlist item and completes once it is open, not when
    // it closes. `source` names the place it was opened from for analytics ("fab", "toolbar",
    // "action_row", "empty_state", "empty_state_link", "kit_check"); `cover` is a picture file
    // the form starts with as the kit's cover photo.
    virtual QCoro::Task<> createProject(QWidget *context,
        bool isWishList,
        QString source,
        std::optional<QString> cover = std::nullopt)
        = 0;
    // Opens the editor on the kit.
    virtual void editProject(QWidget *context, const Project &kit) = 0;
    // Called once by an editor when it ends, with the editor's own view: closes it and moves on
    // by the result.
    virtual void onEditorFinished(QWidget *context, const ProjectEditorResult &result) = 0;
};

} // namespace mosalo
