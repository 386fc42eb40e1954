#pragma once

#include "models/project.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <initializer_list>
#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace mosalo {

class DesktopSearchField;
class DesktopSelectionCubit;
class Icon;
class ProjectsFlow;
class ProjectsRepository;
struct DesktopSelection;
struct ThemeData;

// The pieces the projects and the wishlist pages build alike: the centred message views of the
// library, the inspector side of the workspace and the page's keys. They hold no data of either
// page; each page keeps its own state and says what the pieces show.

// A centred message in the library: the empty view (an icon, a text and an add button) or the
// no-match view (a text and a flat "Clear all" button, no icon).
struct DesktopLibraryMessage {
    QWidget *view = nullptr;
    Icon *icon = nullptr;
    QLabel *text = nullptr;
    QPushButton *button = nullptr;
};

// A filled, compact button for the add glyph and an "add" text.
[[nodiscard]] QPushButton *makeDesktopLibraryAddButton(const QString &objectName, QWidget *parent);

// The empty library called name: the view name, its children nameIcon, nameText and nameAdd.
[[nodiscard]] DesktopLibraryMessage makeDesktopLibraryEmptyView(
    const QString &name, char16_t glyph, QWidget *parent);

// The no-match view "noMatches" with "noMatchesText" and "clearAllButton".
[[nodiscard]] DesktopLibraryMessage makeDesktopLibraryNoMatchesView(QWidget *parent);

// The colours and fonts of a message view for the theme; the add glyph of its button too.
void restyleDesktopLibraryMessage(const DesktopLibraryMessage &message, const ThemeData &theme);

// The add glyph in the filled button's colour, for every add button of a library page.
[[nodiscard]] QIcon desktopLibraryAddIcon(const ThemeData &theme);

// Ctrl+F, Ctrl+N (the shortcut newName) and Escape, while the focus is inside page.
void addDesktopLibraryShortcuts(QWidget *page,
    const char *newName,
    std::function<void()> focusSearch,
    std::function<void()> addNew,
    std::function<void()> clearSelection);

// Whether the keyboard focus is on page or inside it.
[[nodiscard]] bool desktopPageHasFocus(const QWidget *page);
// Gives page the focus back when it had it (hadFocus) and the switch between its layouts hid
// the view that held it, so that its keys keep working.
void keepDesktopPageFocus(QWidget *page, bool hadFocus);

// Gives page the focus the first time it is shown (shownOnce false, then true), so that its keys
// work at once; a focus already inside the page stays where it is.
void takeDesktopPageFocusOnce(QWidget *page, bool &shownOnce);

// The id the selection names in the wishlist (wishList) or among the kits; none for the other.
[[nodiscard]] std::optional<QString> desktopSelectedIdIn(
    const std::optional<DesktopSelection> &selection, bool wishList);

// The item with id as the repository holds it now; none once it has left the wishlist
// (wishList) or the kits, since the repository's lookup searches both.
[[nodiscard]] std::optional<Project> desktopKitIn(
    ProjectsRepository &repository, const std::optional<QString> &id, bool wishList);

// Opens kit through flow; without a flow (tests of a page alone) a click selects it directly.
void openDesktopKit(ProjectsFlow *flow,
    DesktopSelectionCubit &selection,
    QWidget *context,
    const Project &kit,
    bool wishList);

// Whether the focus is inside one of fields.
[[nodiscard]] bool desktopSearchHasFocus(std::initializer_list<const DesktopSearchField *> fields);

// Puts the focus into field with its text selected, as Ctrl+F does.
void focusDesktopSearchField(DesktopSearchField *field);

// The inspector side of a workspace: a divider after the list pane and the surface
// "inspectorSurface" that holds the selected kit's inspector. Every selected kit gets an
// inspector of its own; the slot keeps the one it has while the same kit stays selected.
class DesktopInspectorSlot final {
public:
    using Factory = std::function<QWidget *(
        const Project &kit, std::function<void()> close, QWidget *parent)>;

    // Adds the divider and the surface to row, as children of workspace.
    DesktopInspectorSlot(QHBoxLayout *row, QWidget *workspace);

    // Shows the inspector factory makes for kit (close is what its close button does); none
    // while kit or factory is empty.
    void show(const std::optional<Project> &kit,
        const Factory &factory,
        const std::function<void()> &close);
    void restyle(const ThemeData &theme);

private:
    QWidget *divider_ = nullptr;
    QWidget *surface_ = nullptr;
    QPointer<QWidget> inspector_;
    QString kitId_;
};

} // namespace mosalo
