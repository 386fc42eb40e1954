/*
 * Opens the kit editor as a dialog and turns its result into a change of the workspace's
 * selection. createProject and editProject meet in showEditor, which makes a controller, then a
 * route whose builder makes the editor; the editor's callback leads to onEditorFinished, which
 * closes that dialog before it acts on the result. The rest of the code assembles a flow from an
 * account's objects, gives it the leftovers offer and hands it out through the account scope.
 */
#include "desktop/projects/desktop_projects_flow.h"

#include "account/account_scope.h"
#include "desktop/shell/shell_api.h"
#include "desktop/widgets/desktop_page_routes.h"
#include "desktop/workspace/workspace_feature.h"
#include "l10n/app_localizations.h"
#include "l10n/date_labels.h"
#include "pages/projects/project_colors/project_colors_notices.h"
#include "pages/projects/project_colors/project_leftovers_page.h"
#include "pages/projects/project_colors_controller.h"
#include "pages/tags/tags_api.h"
#include "services/analytics_manager.h"
#include "services/color_codes_service.h"
#include "services/feature_flags.h"
#include "services/image_uploads_service.h"
#include "services/mosa_shared_preferences.h"
#include "widgets/image_picking.h"
#include "widgets/navigator.h"
#include "widgets/photo_thumbnails.h"
#include "widgets/route.h"

#include <QPointer>

namespace mosalo {

// The selection is kept by reference and has to outlive the flow; the services are kept as the
// flow's own members.
DesktopProjectsFlow::DesktopProjectsFlow(ProjectEditorServices editor,
    DesktopProjectEditorServices dialog,
    DesktopSelectionCubit &selection)
    : MobileProjectsFlow(editor.analytics)
    , editor_(editor)
    , dialog_(std::move(dialog))
    , selection_(selection)
{
}

void DesktopProjectsFlow::openProject(QWidget *context, const Project &kit)
{
    // A dialog or page shown over the workspace goes; the workspace shows the kit.
    if (Navigator *navigator = Navigator::of(context))
        navigator->popUntilFirst();
    // A kit without a document id still closes what lies over the workspace but leaves the
    // selection as it was.
    if (kit->documentID)
        selection_.select(*kit->documentID, kit->isWishList);
}

QCoro::Task<> DesktopProjectsFlow::createProject(
    QWidget *context, bool isWishList, QString source, std::optional<QString> cover)
{
    // Checked before the analytics call, so that no opened form is reported when there is no
    // navigator to show one.
    if (!context || !Navigator::of(context))
        co_return;
    editor_.analytics.addFormOpened(isWishList, source, false);
    // Nothing is awaited here: the task is done once the editor has been pushed, not when the
    // person closes it.
    showEditor(context, isWishList, std::nullopt, std::move(cover));
}

void DesktopProjectsFlow::editProject(QWidget *context, const Project &kit)
{
    showEditor(context, kit->isWishList, kit, std::nullopt);
}

void DesktopProjectsFlow::showEditor(
    QWidget *context, bool isWishList, std::optional<Project> kit, std::optional<QString> cover)
{
    Navigator *navigator = Navigator::of(context);
    if (!navigator)
        return;
    // The form writes the numbers it starts with as the person's language writes them.
    ProjectEditorServices services = editor_;
    // Set on a copy made for this one dialog, so each opening takes the language of its own
    // context and editor_ stays as constructed.
    services.numbers = catalogueLocale(AppLocalizations::of(context));
    auto controller = std::make_unique<ProjectEditorController>(
        services, isWishList, std::move(kit), std::move(cover));
    const QString name
        = isWishList ? QStringLiteral("WishList Item Adder") : QStringLiteral("Project Editor");
    // The builder captures the locals by reference and moves the controller into the editor, so it
    // may run only once and only before showEditor returns.
    Route *route = makeDesktopProjectEditorRoute(
        [&](QWidget *parent) -> QWidget * {
            // The editor reports with its own view, which exists only once it is made.
            auto view = std::make_shared<QPointer<QWidget>>();
            auto *editor = new DesktopProjectEditor(
                dialog_,
                std::move(controller),
                [this, view](const ProjectEditorResult &result) {
                    // The pointer is null until the editor has been assigned and again after it is
                    // destroyed; a result that comes at such a time is dropped. The callback also
                    // captures the flow, which must therefore outlive the editor.
                    if (*view)
                        onEditorFinished(*view, result);
                },
                parent);
            *view = editor;
            return editor;
        },
        name,
        navigator->host());
    // The dialog ends through onEditorFinished; its own result is not used.
    auto showing = navigator->push(RouteHandle<void>(route));
    Q_UNUSED(showing);
}

void DesktopProjectsFlow::onEditorFinished(QWidget *context, const ProjectEditorResult &result)
{
    // Read before the dialog closes, so that the wishlist step below starts from the selection as
    // it was when the editor finished.
    const std::optional<DesktopSelection> remembered = selection_.state();
    // The editor's own dialog closes, never whatever happens to be on top.
    Route *route = Route::of(context);
    // With no route around the context nothing is popped, and the navigator serves only to find a
    // host.
    Navigator *navigator = route ? route->navigator() : Navigator::of(context);
    // Fetched before the pop because the context belongs to the dialog being closed; after
    // popRoute only the host is used.
    QWidget *host = navigator ? navigator->host() : nullptr;
    if (route && navigator)
        navigator->popRoute(route);

    if (const auto *inserted = std::get_if<ProjectEditorInserted>(&result)) {
        // A new kit that has no id yet cannot be selected, so the selection stays.
        if (inserted->project->documentID)
            selection_.select(*inserted->project->documentID, inserted->project->isWishList);
    } else if (std::holds_alternative<ProjectEditorDeleted>(result)) {
        selection_.clear();
    } else if (const auto *updated = std::get_if<ProjectEditorUpdated>(&result)) {
        // The same kit is selected again with the flag turned round: "k1" among the owned kits
        // becomes "k1" on the wishlist. With nothing selected before, nothing is selected now.
        if (updated->wishListChanged && remembered)
            selection_.select(remembered->projectId, !remembered->isWishList);
        // Independent of the step above: one update can both move the selection and offer the
        // leftovers.
        if (updated->leftoversProject && host) {
            auto offering = offerLeftovers(host, *updated->leftoversProject);
            Q_UNUSED(offering);
        }
    }
}

void setDesktopLeftoversOffer(DesktopProjectsFlow &flow, const ProjectColorsServices &colors)
{
    flow.setLeftoversOffer(
        [](QWidget *context, Project kit) {
            return showFinishLeftoversPrompt(context, std::move(kit), false, true);
        },
        [colors](QWidget *context, const Project &kit) {
            // `colors` is captured by value because this callback runs long after
            // setDesktopLeftoversOffer has returned.
            Navigator *navigator = Navigator::of(context);
            if (!navigator)
                return;
            auto *page = ProjectLeftoversPage::withOwnController(
                colors, kit, LeftoversEntry::prompt, nullptr);
            auto showing = navigator->push(
                desktopPageDialogRoute<void>(page, QStringLiteral("Add Leftovers")));
            Q_UNUSED(showing);
        });
}

namespace {

std::unique_ptr<DesktopProjectsFlow> makeProjectsFlow(
    AccountScope &scope, const WorkspaceServices &services)
{
    ProjectEditorServices editor {
        scope.projects(), services.uploads, services.analytics, services.preferences
    };
    FeatureFlags &flags = scope.featureFlags();
    // The members are filled by position; the two empty ones hold the places before the picture
    // folders. Tags and flags are passed as functions, so they are asked at the time of use
    // instead of being fixed when the flow is made.
    DesktopProjectEditorServices dialog { scope.projects(),
        services.preferences,
        services.analytics,
        services.thumbnails,
        &scope.tags(),
        [&scope] { return tagsEnabledFor(&scope.featureFlags(), &scope.tags()); },
        &personTagsScopeOf(scope),
        [&flags](const QString &flag) { return flags.isOn(flag); },
        {},
        {},
        services.pictureFolders };
    auto flow = std::make_unique<DesktopProjectsFlow>(
        editor, std::move(dialog), desktopSelectionOf(scope));
    setDesktopLeftoversOffer(*flow,
        ProjectColorsServices { scope.projects(),
            scope.drillsStock(),
            scope.customColors(),
            services.colors,
            services.analytics,
            &services.preferences });
    return flow;
}

} // namespace

const AccountKey<DesktopProjectsFlow> projectsFlowKey("projectsFlow");

DesktopProjectsFlow &desktopProjectsFlowOf(const WorkspaceContext &context)
{
    return context.scope.object<DesktopProjectsFlow>(
        projectsFlowKey, [context] { return makeProjectsFlow(context.scope, context.services); });
}

} // namespace mosalo
