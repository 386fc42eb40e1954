#pragma once

#include "models/project.h"

#include <optional>
#include <variant>

namespace mosalo {

// What a save of the kit editor gave.
// At least one field failed validation; nothing was written.
struct ProjectSaveValidationFailed {
    bool operator==(const ProjectSaveValidationFailed &) const = default;
};
// The store refused the new kit; nothing was stored.
struct ProjectSaveInsertFailed {
    bool operator==(const ProjectSaveInsertFailed &) const = default;
};
// The store refused the changed kit: the stored kit is as it was and the form keeps its input.
struct ProjectSaveUpdateFailed {
    bool operator==(const ProjectSaveUpdateFailed &) const = default;
};
// The kit was deleted (on another device, say) while the form was open: nothing was written.
struct ProjectSaveKitGone {
    bool operator==(const ProjectSaveKitGone &) const = default;
};
// The new kit as the store inserted it, with its id.
struct ProjectSaveInserted {
    Project project;
    bool operator==(const ProjectSaveInserted &) const = default;
};
// The kit as the form built it; whether it moved between the kits and the wishlist; whether
// the save ended the kit so that the finish-leftovers prompt is due.
struct ProjectSaveUpdated {
    Project project;
    bool wishListChanged = false;
    bool offersLeftovers = false;
    bool operator==(const ProjectSaveUpdated &) const = default;
};
using ProjectSaveOutcome = std::variant<ProjectSaveValidationFailed,
    ProjectSaveInsertFailed,
    ProjectSaveUpdateFailed,
    ProjectSaveKitGone,
    ProjectSaveInserted,
    ProjectSaveUpdated>;

// How an editor view ended, handed to ProjectsFlow::onEditorFinished.
struct ProjectEditorInserted {
    Project project;
    bool operator==(const ProjectEditorInserted &) const = default;
};
// `leftoversProject`: the saved kit when the finish-leftovers prompt is due.
struct ProjectEditorUpdated {
    bool wishListChanged = false;
    std::optional<Project> leftoversProject;
    bool operator==(const ProjectEditorUpdated &) const = default;
};
struct ProjectEditorDeleted {
    bool operator==(const ProjectEditorDeleted &) const = default;
};
struct ProjectEditorCancelled {
    bool operator==(const ProjectEditorCancelled &) const = default;
};
using ProjectEditorResult = std::variant<ProjectEditorInserted,
    ProjectEditorUpdated,
    ProjectEditorDeleted,
    ProjectEditorCancelled>;

} // namespace mosalo
