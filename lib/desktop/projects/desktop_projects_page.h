#pragma once

#include "desktop/library/library_api.h"
#include "models/project.h"
#include "services/preference.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QMenu;
class QPushButton;
class QStackedWidget;

namespace mosalo {

struct WorkspaceContext;

class AccountScope;
class DesktopProjectSectionsView;
class DesktopProjectsListPane;
class DesktopSearchField;
class DesktopSegmentedSwitch;
class DesktopSelectionCubit;
class DesktopTagFilterBar;
class DesktopToolbar;
class MosaSharedPreferences;
class PersonTagsScope;
class PhotoThumbnails;
class ProjectsBloc;
class ProjectsFlow;
class ProjectsRepository;
class SecondTick;

// Whether the projects page shows its kits as a grid rather than a list.
inline const Preference<bool> kProjectsGridView { QStringLiteral("tab_projects_grid_view_enabled"),
    false };

struct DesktopProjectsPageServices {
    ProjectsBloc &projects;
    ProjectsRepository &repository;
    DesktopSelectionCubit &selection;
    MosaSharedPreferences &preferences;
    PersonTagsScope &tags;
    DesktopProjectTileServices tiles;
    std::function<bool()> tagsEnabled;
    // How kits are opened, added and edited. Null (tests of the page alone): a tap selects the
    // kit directly, the "New project" buttons are hidden (not disabled) and Ctrl+N does nothing.
    ProjectsFlow *flow = nullptr;
    // The inspector beside the list pane, keyed by the selected kit (a new one per selection);
    // null (tests of the page alone): the workspace shows the list pane beside an empty surface.
    std::function<QWidget *(const Project &kit, std::function<void()> close, QWidget *parent)>
        inspector;
};

// The projects tab of the desktop workspace. While no kit of the list is selected it shows the
// library: a toolbar (the number of kits shown, the search, the grid-or-list switch, the sort menu
// and "New project"), the tag filters in force and the kits in their sections. While a kit is
// selected and the repository holds it, it shows the workspace: the narrow list pane beside the
// kit's inspector. Both layouts share one search text, which the page forwards to ProjectsBloc;
// the page keeps only that text and the grid-or-list choice (kept in the preferences). Ctrl+F
// puts the focus into the search, Ctrl+N starts a new kit and Escape clears the selection, while
// the focus is inside the page.
class DesktopProjectsPage final : public QWidget {
    Q_OBJECT
public:
    DesktopProjectsPage(DesktopProjectsPageServices services, QWidget *parent = nullptr);
    ~DesktopProjectsPage() override;

    [[nodiscard]] bool isGridView() const { return gridView_; }
    [[nodiscard]] bool showsWorkspace() const;
    // The number of kits in the sections shown (0 while loading or empty).
    [[nodiscard]] int shownKitCount() const { return shownKitCount_; }
    [[nodiscard]] QString searchText() const { return searchText_; }

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildLibrary();
    void buildToolbarActions(QList<QWidget *> &actions);
    QWidget *buildWorkspace();
    void buildShortcuts();
    void retranslate();
    void restyle();
    void render();
    void showSearchHints();
    void showSortFace();
    void showSelection();

    void createProject();
    void openKit(const Project &kit);
    void searchEdited(const QString &text);
    void clearSearch();
    void clearSearchAndFilters();
    void setGridView(bool grid);
    void openSortMenu();
    [[nodiscard]] DesktopSearchField *shownSearchField() const;

    DesktopProjectsPageServices services_;
    QString searchText_;
    bool gridView_ = false;
    int shownKitCount_ = 0;
    bool shownOnce_ = false;

    QStackedWidget *layouts_ = nullptr;
    QWidget *library_ = nullptr;
    QWidget *workspace_ = nullptr;
    DesktopToolbar *toolbar_ = nullptr;
    DesktopSearchField *search_ = nullptr;
    DesktopSegmentedSwitch *viewSwitch_ = nullptr;
    QAbstractButton *sortFace_ = nullptr;
    QMenu *sortMenu_ = nullptr;
    QPushButton *newProject_ = nullptr;
    DesktopTagFilterBar *libraryTags_ = nullptr;
    QStackedWidget *content_ = nullptr;
    QWidget *loading_ = nullptr;
    DesktopLibraryMessage emptyLibrary_;
    DesktopLibraryMessage noMatches_;
    DesktopProjectSectionsView *sections_ = nullptr;
    DesktopProjectsListPane *listPane_ = nullptr;
    DesktopTagFilterBar *paneTags_ = nullptr;
    std::unique_ptr<DesktopInspectorSlot> inspector_;
};

// The projects tab's page for the account's scope (made as a child of parent), with the account's
// projects flow and the kit inspector (DesktopProjectInspector) in its workspace.
[[nodiscard]] QWidget *makeDesktopProjectsPage(const WorkspaceContext &context, QWidget *parent);

} // namespace mosalo
