#pragma once

#include "desktop/projects/editor/desktop_project_editor.h"
#include "pages/projects/mobile_projects_flow.h"
#include "pages/projects/project_editor_controller.h"

namespace mosalo {

template <class T>
struct AccountKey;
struct WorkspaceContext;
class DesktopSelectionCubit;
struct ProjectColorsServices;

// The desktop's projects flow: opening a kit selects it in the workspace, and the editor is a
// modal dialog over the account's navigator whose result moves the selection (a new kit is
// selected, a deleted one cleared, a kit moved to or from the wishlist followed to its tab).
// Stateless; the dialog owns its editor.
class DesktopProjectsFlow final : public MobileProjectsFlow {
public:
    DesktopProjectsFlow(ProjectEditorServices editor,
        DesktopProjectEditorServices dialog,
        DesktopSelectionCubit &selection);

    void openProject(QWidget *context, const Project &kit) override;
    QCoro::Task<> createProject(QWidget *context,
        bool isWishList,
        QString source,
        std::optional<QString> cover = std::nullopt) override;
    void editProject(QWidget *context, const Project &kit) override;
    void onEditorFinished(QWidget *context, const ProjectEditorResult &result) override;

private:
    void showEditor(QWidget *context,
        bool isWishList,
        std::optional<Project> kit,
        std::optional<QString> cover);

    ProjectEditorServices editor_;
    DesktopProjectEditorServices dialog_;
    DesktopSelectionCubit &selection_;
};

// Gives the flow its offer after a kit was finished or abandoned: the prompt in the desktop theme
// over the flow's navigator, and on "Add leftovers" the kit's leftovers page with a controller of
// its own over `colors`, in the desktop page dialog "Add Leftovers".
void setDesktopLeftoversOffer(DesktopProjectsFlow &flow, const ProjectColorsServices &colors);

// The account's projects flow, made on first use from the account's objects and the
// program-wide services.
extern const AccountKey<DesktopProjectsFlow> projectsFlowKey;
[[nodiscard]] DesktopProjectsFlow &desktopProjectsFlowOf(const WorkspaceContext &context);

} // namespace mosalo
