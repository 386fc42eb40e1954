#pragma once

#include "desktop/library/library_api.h"
#include "models/project.h"
#include "pages/tags/tags_api.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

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
class DesktopToolbar;
class MosaSharedPreferences;
class PersonTagsScope;
class PhotoThumbnails;
class ProjectsFlow;
class ProjectsRepository;
class SecondTick;
class WishlistsCubit;

struct DesktopWishlistPageServices {
    ProjectsRepository &repository;
    // What the page's own WishlistsCubit searches tag labels with.
    PersonTags tags;
    DesktopSelectionCubit &selection;
    MosaSharedPreferences &preferences;
    PersonTagsScope &tagsScope;
    DesktopProjectTileServices tiles;
    std::function<bool()> tagsEnabled;
    // How items are opened and added. Null (tests of the page alone): a click selects the item
    // directly, the add buttons are hidden and Ctrl+N does nothing.
    ProjectsFlow *flow = nullptr;
    // The inspector beside the list pane, a new one per selected item; null: an empty surface.
    std::function<QWidget *(const Project &kit, std::function<void()> close, QWidget *parent)>
        inspector;
};

// The wishlist tab of the desktop workspace. It makes and owns its WishlistsCubit (started at
// once, closed when the page goes). While no wishlist item of the repository is selected it shows
// the library: a toolbar (the number of items shown, the search, the grid-or-list switch and "Add
// to Wish List") over the items as cards or rows, the heart view of an empty wishlist, or the
// no-match view of a search. While a wishlist item is selected and the repository holds it, it
// shows the list pane beside the item's inspector. Both layouts share one search text; the grid
// choice is the cubit's, kept in the preferences. Ctrl+F puts the focus into the search, Ctrl+N
// adds an item and Escape clears the selection, while the focus is inside the page.
class DesktopWishlistPage final : public QWidget {
    Q_OBJECT
public:
    explicit DesktopWishlistPage(DesktopWishlistPageServices services, QWidget *parent = nullptr);
    ~DesktopWishlistPage() override;

    [[nodiscard]] WishlistsCubit &cubit() const { return *cubit_; }
    [[nodiscard]] bool isGridView() const;
    [[nodiscard]] bool showsWorkspace() const;
    // The number of items the library shows (0 while loading or empty).
    [[nodiscard]] int shownItemCount() const { return shownItemCount_; }
    [[nodiscard]] QString searchText() const { return searchText_; }

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildLibrary();
    QWidget *buildWorkspace();
    void buildShortcuts();
    void retranslate();
    void restyle();
    void render();
    void showGridMode();
    void showSearchHints();
    void showSelection();

    void addItem();
    void openItem(const Project &kit);
    void searchEdited(const QString &text);
    void clearSearch();
    [[nodiscard]] DesktopSearchField *shownSearchField() const;

    DesktopWishlistPageServices services_;
    std::unique_ptr<WishlistsCubit> cubit_;
    QString searchText_;
    int shownItemCount_ = 0;
    bool shownOnce_ = false;

    QStackedWidget *layouts_ = nullptr;
    QWidget *library_ = nullptr;
    QWidget *workspace_ = nullptr;
    DesktopToolbar *toolbar_ = nullptr;
    DesktopSearchField *search_ = nullptr;
    DesktopSegmentedSwitch *viewSwitch_ = nullptr;
    QPushButton *add_ = nullptr;
    QStackedWidget *content_ = nullptr;
    QWidget *loading_ = nullptr;
    DesktopLibraryMessage emptyWishlist_;
    DesktopLibraryMessage noMatches_;
    DesktopProjectSectionsView *items_ = nullptr;
    DesktopProjectsListPane *listPane_ = nullptr;
    std::unique_ptr<DesktopInspectorSlot> inspector_;
};

// The wishlist tab's page for the account's scope (made as a child of parent), with the
// account's projects flow and the kit inspector.
[[nodiscard]] QWidget *makeDesktopWishlistPage(const WorkspaceContext &context, QWidget *parent);

} // namespace mosalo
