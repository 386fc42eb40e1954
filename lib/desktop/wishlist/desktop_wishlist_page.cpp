/*
 * Shows the wishlist in one of two layouts held in a stack: a library with toolbar and tiles, or a
 * workspace with a list pane and an inspector for the selected item. Items flow from the
 * repository through the cubit to render, which fills both layouts whichever is in sight. User
 * actions do not switch views directly: a click or a search changes the selection or the cubit,
 * and their signals bring the page up to date. showSelection alone chooses the layout. The factory
 * function at the end gathers the services from the account scope and ties the page's life to it.
 */
#include "desktop/wishlist/desktop_wishlist_page.h"

#include "account/account_scope.h"
#include "desktop/library/library_api.h"
#include "desktop/projects/projects_api.h"
#include "desktop/shell/shell_api.h"
#include "desktop/timer/timer_api.h"
#include "desktop/widgets/desktop_gate.h"
#include "desktop/widgets/desktop_search_field.h"
#include "desktop/widgets/desktop_segmented_switch.h"
#include "desktop/widgets/desktop_toolbar.h"
#include "desktop/workspace/workspace_feature.h"
#include "l10n/app_localizations.h"
#include "pages/projects/projects_api.h"
#include "pages/tags/tags_api.h"
#include "pages/wishlist/wishlists_cubit.h"
#include "repos/background_write.h"
#include "repos/projects_repository.h"
#include "services/mosa_shared_preferences.h"
#include "styles/app_theme.h"
#include "styles/icon_codes.h"
#include "styles/roles_of.h"
#include "widgets/icon.h"
#include "widgets/photo_thumbnails.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace mosalo {

namespace {

constexpr char16_t kHeartOutlineIcon = 0xE87E; // "favorite_border"
constexpr int kSearchWidth = 250;
constexpr int kSearchMinWidth = 120;
constexpr int kBusySide = 28;

// Gives the items as a reference into `state`, so it is good only as long as that state is. The
// other states carry no list and share one static empty list, so the reference never points to a
// temporary.
const QList<Project> &itemsOf(const WishlistsTabState &state)
{
    static const QList<Project> none;
    const auto *available = std::get_if<WishlistsAvailable>(&state);
    return available ? available->wishlistProjects : none;
}

} // namespace

DesktopWishlistPage::DesktopWishlistPage(DesktopWishlistPageServices services, QWidget *parent)
    : QWidget(parent)
    , services_(std::move(services))
    , cubit_(std::make_unique<WishlistsCubit>(
          services_.repository, services_.tags, services_.preferences))
{
    setObjectName(QStringLiteral("desktopWishlistPage"));
    // A click on the page's bare surface can take the keyboard focus, while the Tab key passes the
    // page by.
    setFocusPolicy(Qt::ClickFocus);
    // Started before the repository's next list, which the cubit waits for.
    cubit_->watchAllStarted();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    layouts_ = new QStackedWidget(this);
    layouts_->setObjectName(QStringLiteral("wishlistLayouts"));
    // Both layouts are built up front and kept, so the methods below can write to the widgets of
    // either without asking which one is shown.
    library_ = buildLibrary();
    workspace_ = buildWorkspace();
    layouts_->addWidget(library_);
    layouts_->addWidget(workspace_);
    column->addWidget(layouts_);
    buildShortcuts();

    connect(cubit_.get(), &StateHolderBase::stateChanged, this, &DesktopWishlistPage::render);
    connect(&cubit_->gridViewMode(),
        &ReplayingValueBase::changed,
        this,
        &DesktopWishlistPage::showGridMode);
    connect(&services_.selection,
        &StateHolderBase::stateChanged,
        this,
        &DesktopWishlistPage::showSelection);
    // An item deleted or moved to the kits elsewhere leaves the workspace, and an item selected
    // before the list arrived opens with it. The list pane's hint counts the whole wishlist,
    // which can change while the filtered items stay the same.
    connect(&services_.repository,
        &ProjectsRepository::projectsChanged,
        this,
        &DesktopWishlistPage::showSelection);
    connect(&services_.repository, &ProjectsRepository::wishlistChanged, this, [this] {
        showSelection();
        showSearchHints();
    });
    connect(&services_.tagsScope,
        &PersonTagsScope::tagsChanged,
        this,
        &DesktopWishlistPage::showSearchHints);

    // Brings the finished page to the present texts, colours, view mode, items and selection.
    // These calls need the widgets of both layouts and the inspector slot, and render gives the
    // list pane its rows before showSelection marks one of them.
    retranslate();
    restyle();
    showGridMode();
    render();
    showSelection();
}

DesktopWishlistPage::~DesktopWishlistPage()
{
    // Runs while the members and child widgets still exist, so a state change sent during closing
    // would still meet live widgets.
    cubit_->close();
}

QWidget *DesktopWishlistPage::buildLibrary()
{
    auto *library = new QWidget(layouts_);
    library->setObjectName(QStringLiteral("wishlistLibrary"));
    auto *column = new QVBoxLayout(library);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Made without a parent, like the switch and the add button below; the toolbar's row adopts
    // all three when it adds them.
    search_ = new DesktopSearchField({}, kSearchWidth);
    search_->setObjectName(QStringLiteral("wishlistSearch"));
    search_->setLeastWidth(kSearchMinWidth);
    connect(search_, &DesktopSearchField::textEdited, this, &DesktopWishlistPage::searchEdited);
    connect(search_, &DesktopSearchField::cleared, this, &DesktopWishlistPage::clearSearch);

    viewSwitch_ = new DesktopSegmentedSwitch({ { Icons::gridView,
                                                   LocalizedText(&AppLocalizations::viewGrid),
                                                   QStringLiteral("gridSegment") },
        { Icons::viewList,
            LocalizedText(&AppLocalizations::viewList),
            QStringLiteral("listSegment") } });
    viewSwitch_->setObjectName(QStringLiteral("viewSwitch"));
    // The cubit offers only a toggle, so the choice is first compared with the current mode. In
    // grid view, choosing index 0 again does nothing and choosing index 1 toggles; without the
    // test a repeated choice would flip to the other view.
    connect(viewSwitch_, &DesktopSegmentedSwitch::chosen, this, [this](int index) {
        if ((index == 0) != isGridView())
            cubit_->onGridViewModeToggle();
    });

    add_ = makeDesktopLibraryAddButton(QStringLiteral("addToWishlistButton"), nullptr);
    connect(add_, &QPushButton::clicked, this, &DesktopWishlistPage::addItem);

    toolbar_ = new DesktopToolbar(
        LocalizedText(&AppLocalizations::wishlist), {}, { search_, viewSwitch_, add_ }, library);
    // In a narrow window the search gives up width, so that the toolbar never overlaps.
    toolbar_->setShrinkOrder({ search_ });
    column->addWidget(toolbar_);
    // Shown only once it sits in the toolbar: a widget without a parent would open as a window.
    add_->setVisible(services_.flow != nullptr);

    content_ = new QStackedWidget(library);
    content_->setObjectName(QStringLiteral("wishlistContent"));
    loading_ = new QWidget(content_);
    loading_->setObjectName(QStringLiteral("wishlistLoading"));
    auto *centre = new QVBoxLayout(loading_);
    centre->addWidget(new DesktopButtonSpinner(kBusySide, 3, loading_), 0, Qt::AlignCenter);
    content_->addWidget(loading_);
    emptyWishlist_
        = makeDesktopLibraryEmptyView(QStringLiteral("emptyWishlist"), kHeartOutlineIcon, content_);
    connect(emptyWishlist_.button, &QPushButton::clicked, this, &DesktopWishlistPage::addItem);
    // Without a flow there is nothing to open an editor with, so the ways to add an item are
    // hidden here, in the toolbar and in the list pane.
    emptyWishlist_.button->setVisible(services_.flow != nullptr);
    content_->addWidget(emptyWishlist_.view);
    noMatches_ = makeDesktopLibraryNoMatchesView(content_);
    connect(noMatches_.button, &QPushButton::clicked, this, &DesktopWishlistPage::clearSearch);
    content_->addWidget(noMatches_.view);
    items_ = new DesktopProjectSectionsView(services_.tiles, content_);
    items_->setObjectName(QStringLiteral("wishlistItems"));
    // One list of items in name order: no section headers.
    items_->setHeadersShown(false);
    connect(items_, &DesktopProjectSectionsView::kitClicked, this, &DesktopWishlistPage::openItem);
    content_->addWidget(items_);
    // The stretch factor gives the content the height that the fixed toolbar leaves.
    column->addWidget(content_, 1);
    return library;
}

QWidget *DesktopWishlistPage::buildWorkspace()
{
    auto *workspace = new QWidget(layouts_);
    workspace->setObjectName(QStringLiteral("wishlistWorkspace"));
    auto *row = new QHBoxLayout(workspace);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    listPane_ = new DesktopProjectsListPane(LocalizedText(&AppLocalizations::wishlist),
        LocalizedText(&AppLocalizations::addToWishlist),
        &services_.tagsScope,
        services_.tiles.covers,
        nullptr,
        workspace);
    listPane_->setAddShown(services_.flow != nullptr);
    connect(listPane_,
        &DesktopProjectsListPane::searchChanged,
        this,
        &DesktopWishlistPage::searchEdited);
    // Only the selection changes here; its signal then leads to showSelection, which updates the
    // marked row and the inspector.
    connect(listPane_, &DesktopProjectsListPane::selectRequested, this, [this](const QString &id) {
        services_.selection.select(id, true);
    });
    connect(listPane_, &DesktopProjectsListPane::addRequested, this, &DesktopWishlistPage::addItem);
    row->addWidget(listPane_);

    inspector_ = std::make_unique<DesktopInspectorSlot>(row, workspace);
    return workspace;
}

// The search shortcut asks for the field when it is used, not when it is set up, so it reaches the
// one in the layout then in sight. The last action clears the selection, which leads back to the
// library.
void DesktopWishlistPage::buildShortcuts()
{
    addDesktopLibraryShortcuts(
        this,
        "newItemShortcut",
        [this] { focusDesktopSearchField(shownSearchField()); },
        [this] { addItem(); },
        [this] { services_.selection.clear(); });
}

// The cubit's value is the one record of the mode; the switch and the tiles are set from it in
// showGridMode.
bool DesktopWishlistPage::isGridView() const
{
    return cubit_->gridViewMode().value();
}

// Asks the stack itself, so the answer changes at the very moment showSelection switches the
// layout.
bool DesktopWishlistPage::showsWorkspace() const
{
    return layouts_->currentWidget() == workspace_;
}

void DesktopWishlistPage::render()
{
    const WishlistsTabState &state = cubit_->state();
    const QList<Project> &items = itemsOf(state);
    const int count = static_cast<int>(items.size());
    shownItemCount_ = count;
    // The count is captured rather than a finished string, so the toolbar can word it anew when
    // the language changes.
    toolbar_->setSubtitle(
        LocalizedText([count](const AppLocalizations &l10n) { return l10n.itemsCount(count); }));

    // The order matters: the item list is empty while loading and for an empty wishlist too, so
    // only after those two states are ruled out does an empty list mean that the search matches
    // nothing.
    if (std::holds_alternative<WishlistsLoading>(state))
        content_->setCurrentWidget(loading_);
    else if (std::holds_alternative<WishlistsEmpty>(state))
        content_->setCurrentWidget(emptyWishlist_.view);
    else if (items.isEmpty())
        content_->setCurrentWidget(noMatches_.view);
    else
        content_->setCurrentWidget(items_);

    // No items means no section at all, while the list pane below gets its one group even when
    // that is empty.
    Sections sections;
    if (!items.isEmpty())
        sections << std::make_shared<const SectionWithProjects>(
            SectionWithProjects { std::nullopt, std::nullopt, items });
    items_->setSections(sections);
    listPane_->setGroups({ DesktopProjectListGroup { std::nullopt, items } });
    showSearchHints();
}

void DesktopWishlistPage::showGridMode()
{
    const bool grid = isGridView();
    viewSwitch_->setCurrentIndex(grid ? 0 : 1);
    items_->setGridView(grid);
}

void DesktopWishlistPage::showSearchHints()
{
    // An unset callback counts as tags being off. It is asked on each call, so a change takes
    // effect the next time the hints are shown.
    const bool tags = services_.tagsEnabled && services_.tagsEnabled();
    search_->setHint(tags ? LocalizedText(&AppLocalizations::tagsSearchWishlist)
                          : LocalizedText(&AppLocalizations::searchWishlist));
    if (tags) {
        listPane_->setSearchHint(LocalizedText(&AppLocalizations::tagsSearchWishlist));
        return;
    }
    // The whole wishlist, however far a search narrows what is shown.
    const auto items = static_cast<qint64>(services_.repository.currentWishlist().size());
    // With 40 items of which a search leaves 3, this hint says 40 while the toolbar's subtitle
    // says 3. The number is captured by value, so the text does not depend on this call's locals.
    listPane_->setSearchHint(LocalizedText(
        [items](const AppLocalizations &l10n) { return l10n.filterWishlist(items); }));
}

// Looks the selected id up in the repository and opens the workspace only when an item is found.
// An id without one, as before the list has arrived, leaves the library in sight, and a later
// repository signal runs this again.
void DesktopWishlistPage::showSelection()
{
    const std::optional<QString> id = desktopSelectedIdIn(services_.selection.state(), true);
    const std::optional<Project> kit = desktopKitIn(services_.repository, id, true);
    listPane_->setSelectedId(id);

    // Both focus questions are asked before the layout switches, because hiding a focused widget
    // takes its focus away. shownSearchField also changes its answer at the switch: here it is the
    // old layout's field, further down the new one's.
    const bool searchHadFocus = desktopSearchHasFocus({ shownSearchField() });
    const bool hadFocus = desktopPageHasFocus(this);
    // Closing the inspector only clears the selection; the signal from that comes back to this
    // method, which then returns to the library.
    inspector_->show(kit, services_.inspector, [this] { services_.selection.clear(); });
    layouts_->setCurrentWidget(kit ? workspace_ : library_);
    // The two layouts share one search: a search being typed in stays in focus.
    if (searchHadFocus)
        shownSearchField()->input()->setFocus(Qt::OtherFocusReason);
    keepDesktopPageFocus(this, hadFocus);
}

DesktopSearchField *DesktopWishlistPage::shownSearchField() const
{
    return showsWorkspace() ? listPane_->searchField() : search_;
}

void DesktopWishlistPage::addItem()
{
    // The buttons are hidden without a flow, but the keyboard shortcut stays and still arrives
    // here.
    if (!services_.flow)
        return;
    finishInBackground(services_.flow->createProject(this, true, QStringLiteral("toolbar")),
        QStringLiteral("Opening the new wishlist item's editor failed: "));
}

void DesktopWishlistPage::openItem(const Project &kit)
{
    openDesktopKit(services_.flow, services_.selection, this, kit, true);
}

// The one path for typing in either field and for clearing. Typing in the list pane, say, also
// fills the toolbar's field, so the text is already there when the layout switches.
void DesktopWishlistPage::searchEdited(const QString &text)
{
    searchText_ = text;
    // Both fields show the one search text; setText does not count as typing.
    search_->setText(text);
    listPane_->setSearchText(text);
    cubit_->onSearchTextChanged(text);
}

void DesktopWishlistPage::clearSearch()
{
    // Asked before the text is cleared, since that can change what the page shows. It covers the
    // fields of both layouts; if neither has the focus, it is left where it is.
    const bool hadFocus = desktopSearchHasFocus({ search_, listPane_->searchField() });
    searchEdited(QString());
    if (hadFocus)
        setFocus(Qt::OtherFocusReason); // the focus leaves the field but stays in the page
}

// Sets the texts that were given to their widgets as plain strings. The toolbar holds its title as
// LocalizedText and reads it again by itself.
void DesktopWishlistPage::retranslate()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    add_->setText(l10n.addToWishlist());
    emptyWishlist_.button->setText(l10n.addToWishlist());
    emptyWishlist_.text->setText(l10n.noWishlistItemsYet());
    noMatches_.text->setText(l10n.noMatchingWishlistItems());
    noMatches_.button->setText(l10n.clearAll());
}

// Icons and message views were given theme values and need them pushed again. The background is
// read from the theme at each paint, so a repaint is enough for it.
void DesktopWishlistPage::restyle()
{
    const ThemeData &theme = rolesOf(this);
    add_->setIcon(desktopLibraryAddIcon(theme));
    restyleDesktopLibraryMessage(emptyWishlist_, theme);
    restyleDesktopLibraryMessage(noMatches_, theme);
    inspector_->restyle(theme);
    update();
}

void DesktopWishlistPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (isThemeChange(event))
        restyle();
    QWidget::changeEvent(event);
}

void DesktopWishlistPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    takeDesktopPageFocusOnce(this, shownOnce_);
}

void DesktopWishlistPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), rolesOf(this).scheme.surface);
}

// Deletes the page at once when the scope signals its closing, so that it is gone before the
// scope's objects are. The page is also the context of that connection: if its parent deletes it
// first, the connection ends and it is not deleted twice.
QWidget *makeDesktopWishlistPage(const WorkspaceContext &context, QWidget *parent)
{
    AccountScope &scope = context.scope;
    // The values are matched to the members by position, so their order here must follow the order
    // of declaration. The callback for tags holds a reference to the scope, so the page must not
    // outlive it.
    DesktopWishlistPageServices services { scope.projects(),
        personTagsOf(scope),
        desktopSelectionOf(scope),
        context.services.preferences,
        personTagsScopeOf(scope),
        desktopProjectTileServicesOf(context),
        [&scope] { return tagsEnabledFor(&scope.featureFlags(), &scope.tags()); },
        &desktopProjectsFlowOf(context),
        desktopInspectorFactoryOf(context) };
    auto *page = new DesktopWishlistPage(std::move(services), parent);
    // The page reads the account's objects, which close after this signal.
    QObject::connect(&scope, &AccountScope::closing, page, [page] { delete page; });
    return page;
}

} // namespace mosalo
