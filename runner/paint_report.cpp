/*
 * Installs, on request from the environment, a paint watcher whose counter returns the number of
 * kits in a library list, or 0 to keep it waiting.
 */
#include "paint_report.h"

#include "desktop/library/desktop_project_sections_view.h"
#include "desktop/library/project_sections_model.h"
#include "desktop/projects/desktop_projects_page.h"

namespace mosalo {

namespace {

bool isInLibrary(const QWidget &widget)
{
    for (const QWidget *up = &widget; up; up = up->parentWidget()) {
        if (qobject_cast<const DesktopProjectsPage *>(up))
            return true;
    }
    return false;
}

// The kits the library's sections view paints when `widget` is its viewport, else 0.
int libraryKitsPainted(QWidget &widget)
{
    const auto *view = qobject_cast<const DesktopProjectSectionsView *>(widget.parentWidget());
    // Other children of the view share this parent, so the viewport comparison keeps their paints
    // from counting.
    if (!view || view->viewport() != &widget || !isInLibrary(*view))
        return 0;
    int kits = 0;
    // One header with three kits gives 3; headers alone give 0, so an empty library is not
    // reported.
    for (const ProjectSectionsRow &row : view->model().items())
        kits += row.isHeader() ? 0 : 1;
    return kits;
}

} // namespace

void reportLibraryPaintWhenAsked(QCoreApplication &app)
{
    if (qEnvironmentVariableIntValue(kLibraryPaintReportVariable) != 1)
        return;
    new FirstPaintReport(QByteArrayLiteral("mosalo-library-painted"), libraryKitsPainted, &app);
}

} // namespace mosalo
