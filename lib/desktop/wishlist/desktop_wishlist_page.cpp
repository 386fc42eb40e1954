#include "desktop/wishlist/desktop_wishlist_page.h"

#include "desktop/auth/desktop_gate.h"
#include "desktop/projects/desktop_project_sections_view.h"
#include "desktop/projects/desktop_projects_flow.h"
#include "desktop/projects/desktop_projects_list_pane.h"
#include "desktop/projects/desktop_timer_actions.h"
#include "desktop/shell/desktop_selection_cubit.h"
#include "desktop/widgets/desktop_search_field.h"
#include "desktop/widgets/desktop_segmented_switch.h"
#include "desktop/widgets/desktop_toolbar.h"
#include "l10n/app_localizations.h"
#include "pages/initial/account_scope.h"
#include "pages/projects/projects_flow.h"
#include "pages/tags/person_tags_scope.h"
#include "pages/wishlist/wishlists_cubit.h"
#include "repos/background_write.h"
#include "repos/projects_repository.h"
#include "services/mosa_shared_preferences.h"
#include "styles/app_theme.h"
#include "styles/roles_of.h"
#include "utils/locator.h"
#include "widgets/icon.h"
#include "widgets/photo_thumbnails.h"

#include <QApplication>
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

constexpr char16_t kAddIcon = 0xE145; // "add"
constexpr char16_t kGridIcon = 0xE9B0; // "grid_view"
constexpr char16_t kListIcon = 0xE8EF; // "view_list"
constexpr char16_t kHeartOutlineIcon = 0xE87E; // "favorite_border"
constexpr int kSearchWidth = 250;
constexpr int kButtonIconSize = 16;
constexpr int kEmptyIconSize = 64;
constexpr int kBusySide = 28;

void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

// A filled, compact button with the add glyph and "Add to Wish List".
QPushButton *addButton(const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(kButtonIconSize, kButtonIconSize));
    button->setStyleSheet(QStringLiteral("QPushButton { padding: 6px 13px; }"));
    return button;
}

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
    setFocusPolicy(Qt::ClickFocus);
    // Started before the repository's next list, which the cubit waits for.
    cubit_->watchAllStarted();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    layouts_ = new QStackedWidget(this);
    layouts_->setObjectName(QStringLiteral("wishlistLayouts"));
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

    retranslate();
    restyle();
    showGridMode();
    render();
    showSelection();
}

DesktopWishlistPage::~DesktopWishlistPage()
{
    cubit_->close();
}

QWidget *DesktopWishlistPage::buildLibrary()
{
    auto *library = new QWidget(layouts_);
    library->setObjectName(QStringLiteral("wishlistLibrary"));
    auto *column = new QVBoxLayout(library);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    search_ = new DesktopSearchField({}, kSearchWidth);
    search_->setObjectName(QStringLiteral("wishlistSearch"));
    connect(search_, &DesktopSearchField::textEdited, this, &DesktopWishlistPage::searchEdited);
    connect(search_, &DesktopSearchField::cleared, this, &DesktopWishlistPage::clearSearch);

    viewSwitch_ = new DesktopSegmentedSwitch({ { kGridIcon,
                                                   LocalizedText(&AppLocalizations::viewGrid),
                                                   QStringLiteral("gridSegment") },
        { kListIcon, LocalizedText(&AppLocalizations::viewList), QStringLiteral("listSegment") } });
    viewSwitch_->setObjectName(QStringLiteral("viewSwitch"));
    connect(viewSwitch_, &DesktopSegmentedSwitch::chosen, this, [this](int index) {
        if ((index == 0) != isGridView())
            cubit_->onGridViewModeToggle();
    });

    add_ = addButton(QStringLiteral("addToWishlistButton"), nullptr);
    connect(add_, &QPushButton::clicked, this, &DesktopWishlistPage::addItem);

    toolbar_ = new DesktopToolbar(
        LocalizedText(&AppLocalizations::wishlist), {}, { search_, viewSwitch_, add_ }, library);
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
    emptyWishlist_ = buildEmptyWishlist();
    content_->addWidget(emptyWishlist_);
    noMatches_ = buildNoMatches();
    content_->addWidget(noMatches_);
    items_ = new DesktopProjectSectionsView(services_.tiles, content_);
    items_->setObjectName(QStringLiteral("wishlistItems"));
    // One list of items in name order: no section headers.
    items_->setHeadersShown(false);
    connect(items_, &DesktopProjectSectionsView::kitClicked, this, &DesktopWishlistPage::openItem);
    content_->addWidget(items_);
    column->addWidget(content_, 1);
    return library;
}

QWidget *DesktopWishlistPage::buildEmptyWishlist()
{
    auto *empty = new QWidget(content_);
    empty->setObjectName(QStringLiteral("emptyWishlist"));
    auto *column = new QVBoxLayout(empty);
    column->addStretch(1);
    auto *icon = new Icon(kHeartOutlineIcon, QColor(), kEmptyIconSize, empty);
    icon->setObjectName(QStringLiteral("emptyWishlistIcon"));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    auto *text = new QLabel(empty);
    text->setObjectName(QStringLiteral("emptyWishlistText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addSpacing(16);
    emptyAdd_ = addButton(QStringLiteral("emptyWishlistAdd"), empty);
    connect(emptyAdd_, &QPushButton::clicked, this, &DesktopWishlistPage::addItem);
    emptyAdd_->setVisible(services_.flow != nullptr);
    column->addWidget(emptyAdd_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return empty;
}

QWidget *DesktopWishlistPage::buildNoMatches()
{
    auto *none = new QWidget(content_);
    none->setObjectName(QStringLiteral("noMatches"));
    auto *column = new QVBoxLayout(none);
    column->addStretch(1);
    auto *text = new QLabel(none);
    text->setObjectName(QStringLiteral("noMatchesText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addSpacing(8);
    auto *clear = new QPushButton(none);
    clear->setObjectName(QStringLiteral("clearAllButton"));
    clear->setFlat(true);
    clear->setCursor(Qt::PointingHandCursor);
    connect(clear, &QPushButton::clicked, this, &DesktopWishlistPage::clearSearch);
    column->addWidget(clear, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return none;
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
    connect(listPane_, &DesktopProjectsListPane::selectRequested, this, [this](const QString &id) {
        services_.selection.select(id, true);
    });
    connect(listPane_, &DesktopProjectsListPane::addRequested, this, &DesktopWishlistPage::addItem);
    row->addWidget(listPane_);

    auto *divider = new QWidget(workspace);
    divider->setObjectName(QStringLiteral("workspaceDivider"));
    divider->setFixedWidth(1);
    divider->setAutoFillBackground(true);
    row->addWidget(divider);

    inspectorSurface_ = new QWidget(workspace);
    inspectorSurface_->setObjectName(QStringLiteral("inspectorSurface"));
    auto *inspectorColumn = new QVBoxLayout(inspectorSurface_);
    inspectorColumn->setContentsMargins(0, 0, 0, 0);
    row->addWidget(inspectorSurface_, 1);
    return workspace;
}

void DesktopWishlistPage::buildShortcuts()
{
    const auto shortcut = [this](QKeySequence keys, const char *name, auto action) {
        auto *made = new QShortcut(keys, this);
        made->setObjectName(QLatin1String(name));
        made->setContext(Qt::WidgetWithChildrenShortcut);
        connect(made, &QShortcut::activated, this, action);
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_F), "findShortcut", &DesktopWishlistPage::focusSearch);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_N), "newItemShortcut", &DesktopWishlistPage::addItem);
    shortcut(QKeySequence(Qt::Key_Escape), "clearSelectionShortcut", [this] {
        services_.selection.clear();
    });
}

bool DesktopWishlistPage::isGridView() const
{
    return cubit_->gridViewMode().value();
}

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
    toolbar_->setSubtitle(
        LocalizedText([count](const AppLocalizations &l10n) { return l10n.itemsCount(count); }));

    if (std::holds_alternative<WishlistsLoading>(state))
        content_->setCurrentWidget(loading_);
    else if (std::holds_alternative<WishlistsEmpty>(state))
        content_->setCurrentWidget(emptyWishlist_);
    else if (items.isEmpty())
        content_->setCurrentWidget(noMatches_);
    else
        content_->setCurrentWidget(items_);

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
    const bool tags = services_.tagsEnabled && services_.tagsEnabled();
    search_->setHint(tags ? LocalizedText(&AppLocalizations::tagsSearchWishlist)
                          : LocalizedText(&AppLocalizations::searchWishlist));
    if (tags) {
        listPane_->setSearchHint(LocalizedText(&AppLocalizations::tagsSearchWishlist));
        return;
    }
    // The whole wishlist, however far a search narrows what is shown.
    const auto items = static_cast<qint64>(services_.repository.currentWishlist().size());
    listPane_->setSearchHint(LocalizedText(
        [items](const AppLocalizations &l10n) { return l10n.filterWishlist(items); }));
}

void DesktopWishlistPage::showSelection()
{
    const std::optional<DesktopSelection> &selection = services_.selection.state();
    const bool itemSelected = selection && selection->isWishList;
    std::optional<Project> kit;
    if (itemSelected)
        kit = services_.repository.projectByDocumentId(selection->projectId);
    // The lookup also searches the kits; a kit that left the wishlist is not shown here.
    if (kit && !(*kit)->isWishList)
        kit.reset();
    listPane_->setSelectedId(itemSelected ? std::optional(selection->projectId) : std::nullopt);

    const bool searchHadFocus = shownSearchField()->isAncestorOf(QApplication::focusWidget());
    showInspector(kit);
    layouts_->setCurrentWidget(kit ? workspace_ : library_);
    // The two layouts share one search: a search being typed in stays in focus.
    if (searchHadFocus)
        shownSearchField()->input()->setFocus(Qt::OtherFocusReason);
}

void DesktopWishlistPage::showInspector(const std::optional<Project> &kit)
{
    const QString id = kit ? (*kit)->documentID.value_or(QString()) : QString();
    if (inspector_ && inspectorKitId_ == id)
        return;
    // Every selected item gets an inspector of its own.
    delete inspector_.data();
    inspectorKitId_ = id;
    if (!kit || !services_.inspector)
        return;
    inspector_ = services_.inspector(
        *kit, [this] { services_.selection.clear(); }, inspectorSurface_);
    if (inspector_)
        inspectorSurface_->layout()->addWidget(inspector_);
}

DesktopSearchField *DesktopWishlistPage::shownSearchField() const
{
    return showsWorkspace() ? listPane_->searchField() : search_;
}

void DesktopWishlistPage::addItem()
{
    if (!services_.flow)
        return;
    finishInBackground(services_.flow->createProject(this, true, QStringLiteral("toolbar")),
        QStringLiteral("Opening the new wishlist item's editor failed: "));
}

void DesktopWishlistPage::openItem(const Project &kit)
{
    if (services_.flow)
        services_.flow->openProject(this, kit);
    else
        services_.selection.select(kit->documentID.value_or(QString()), true);
}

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
    const bool hadFocus = search_->isAncestorOf(QApplication::focusWidget())
        || listPane_->searchField()->isAncestorOf(QApplication::focusWidget());
    searchEdited(QString());
    if (hadFocus)
        setFocus(Qt::OtherFocusReason); // the focus leaves the field but stays in the page
}

void DesktopWishlistPage::focusSearch()
{
    DesktopSearchField *field = shownSearchField();
    field->input()->setFocus(Qt::ShortcutFocusReason);
    field->input()->selectAll();
}

void DesktopWishlistPage::retranslate()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    add_->setText(l10n.addToWishlist());
    emptyAdd_->setText(l10n.addToWishlist());
    emptyWishlist_->findChild<QLabel *>(QStringLiteral("emptyWishlistText"))
        ->setText(l10n.noWishlistItemsYet());
    noMatches_->findChild<QLabel *>(QStringLiteral("noMatchesText"))
        ->setText(l10n.noMatchingWishlistItems());
    noMatches_->findChild<QPushButton *>(QStringLiteral("clearAllButton"))
        ->setText(l10n.clearAll());
}

void DesktopWishlistPage::restyle()
{
    const ThemeData &theme = rolesOf(this);
    const QIcon add = Icon::icon(kAddIcon, theme.raisedButton.foreground, kButtonIconSize);
    add_->setIcon(add);
    emptyAdd_->setIcon(add);
    emptyWishlist_->findChild<Icon *>(QStringLiteral("emptyWishlistIcon"))
        ->setColor(theme.scheme.outline);
    auto *emptyText = emptyWishlist_->findChild<QLabel *>(QStringLiteral("emptyWishlistText"));
    auto *noMatchesText = noMatches_->findChild<QLabel *>(QStringLiteral("noMatchesText"));
    for (QLabel *label : { emptyText, noMatchesText }) {
        label->setFont(theme.text.bodyMedium.font());
        setTextColor(label, theme.scheme.onSurfaceVariant);
    }
    QWidget *divider = workspace_->findChild<QWidget *>(QStringLiteral("workspaceDivider"));
    QPalette palette = divider->palette();
    palette.setColor(QPalette::Window, theme.divider);
    divider->setPalette(palette);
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
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // The page takes the focus when it is first shown, so that its keys work at once.
    if (!isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
}

void DesktopWishlistPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), rolesOf(this).scheme.surface);
}

QWidget *makeDesktopWishlistPage(AccountScope &scope,
    PhotoThumbnails &covers,
    SecondTick &tick,
    std::function<QWidget *(const Project &kit, std::function<void()> close, QWidget *parent)>
        inspector,
    QWidget *parent)
{
    DesktopWishlistPageServices services { scope.projects(),
        scope.personTags(),
        desktopSelectionOf(scope),
        // The program-wide preferences the start-up registered, as for every account object.
        locator().get<MosaSharedPreferences>(),
        scope.personTagsScope(),
        DesktopProjectTileServices { runningTimerOf(scope), tick, scope.personTagsScope(), covers },
        [&scope] { return tagsEnabledFor(&scope.featureFlags(), &scope.tags()); },
        &desktopProjectsFlowOf(scope),
        std::move(inspector) };
    auto *page = new DesktopWishlistPage(std::move(services), parent);
    // The page reads the account's objects, which close after this signal.
    QObject::connect(&scope, &AccountScope::closing, page, [page] { delete page; });
    return page;
}

} // namespace mosalo
