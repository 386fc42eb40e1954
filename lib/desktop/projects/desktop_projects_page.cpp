/*
 * Shows the account's kits in one of two layouts kept in a stack: the full-width library while no
 * kit is open, and a list pane beside an inspector once one is. Searching, sorting and filtering
 * go to the projects bloc and a choice of kit goes to the selection; their change signals come
 * back to render, which fills the lists, and to showSelection, which picks the layout. Both
 * layouts are built once and filled together, so switching between them needs no reload. The slots
 * use the child widgets unchecked, so the constructor builds everything before it connects.
 */
#include "desktop/projects/desktop_projects_page.h"

#include "account/account_scope.h"
#include "blocs/running_timer/running_timer_cubit.h"
#include "desktop/library/library_api.h"
#include "desktop/projects/desktop_projects_flow.h"
#include "desktop/projects/desktop_tag_filter_bar.h"
#include "desktop/projects/inspector/desktop_project_inspector.h"
#include "desktop/shell/shell_api.h"
#include "desktop/timer/timer_api.h"
#include "desktop/widgets/desktop_search_field.h"
#include "desktop/widgets/desktop_segmented_switch.h"
#include "desktop/widgets/desktop_toolbar.h"
#include "desktop/workspace/workspace_feature.h"
#include "l10n/texts/desktop_projects_texts.h"
#include "l10n/texts/projects_texts.h"
#include "pages/projects/project_sort_type.h"
#include "pages/projects/projects_bloc.h"
#include "pages/projects/projects_flow.h"
#include "pages/tags/tags_api.h"
#include "repos/background_write.h"
#include "repos/projects_repository.h"
#include "services/mosa_shared_preferences.h"
#include "styles/app_theme.h"
#include "styles/icon_codes.h"
#include "styles/roles_of.h"
#include "widgets/icon.h"
#include "widgets/photo_thumbnails.h"

#include <QAbstractButton>
#include <QActionGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace mosalo {

namespace {

constexpr char16_t kDropDownIcon = 0xE5C5; // "arrow_drop_down"
constexpr int kPageSearchWidth = 250;
constexpr int kSearchMinWidth = 120;
constexpr int kFaceHeight = 32;
constexpr int kFaceSide = 11;
constexpr int kFaceRadius = 7;
constexpr int kFaceArrowSize = 18;
constexpr int kFaceArrowGap = 4;
constexpr int kFaceLeastLabel = 60;
constexpr int kBusySide = 28;

// The face of the sort menu: "Sort: <type>" and a drop-down arrow in a bordered box.
class SortFace final : public QAbstractButton {
public:
    explicit SortFace(QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("sortButton"));
        setCursor(Qt::PointingHandCursor);
        // Repainted when the pointer comes and goes.
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    void setLabel(const QString &label)
    {
        // Called on every render, mostly with the same text, so an unchanged label costs no new
        // layout.
        if (label == text())
            return;
        setText(label);
        updateGeometry();
        update();
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        // The fixed parts add up to 11 + 4 + 18 + 11 = 44, so a label 100 wide asks for a face of
        // 144 by 32.
        const QFontMetrics metrics(labelFont());
        return { kFaceSide + metrics.horizontalAdvance(text()) + kFaceArrowGap + kFaceArrowSize
                + kFaceSide,
            kFaceHeight };
    }
    // A narrow toolbar cuts the label with an ellipsis, down to a few letters.
    [[nodiscard]] QSize minimumSizeHint() const override
    {
        // The least width is 11 + 60 + 4 + 18 + 11 = 104. A label of 30 needs only 74 in full, and
        // qMin keeps the minimum from exceeding the size hint.
        return { qMin(sizeHint().width(),
                     kFaceSide + kFaceLeastLabel + kFaceArrowGap + kFaceArrowSize + kFaceSide),
            kFaceHeight };
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeData &theme = rolesOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(theme.scheme.outlineVariant, 1));
        QColor fill = Qt::transparent;
        if (underMouse() || isDown()) {
            fill = theme.scheme.onSurface;
            fill.setAlphaF(0.05);
        }
        painter.setBrush(fill);
        // The outline is 1 wide and centred on its path; moving the path in by half a pixel keeps
        // it inside the widget and on whole pixels.
        painter.drawRoundedRect(
            QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kFaceRadius, kFaceRadius);
        painter.setFont(labelFont());
        painter.setPen(theme.scheme.onSurface);
        // Measured from the right edge, so the arrow stays whole when the face is squeezed. At 144
        // wide the arrow starts at 115 and the label gets 115 - 4 - 11 = 100; at 104 it gets 60.
        const int arrowLeft = width() - kFaceSide - kFaceArrowSize;
        const QRect label(kFaceSide, 0, arrowLeft - kFaceArrowGap - kFaceSide, height());
        // The text is cut with the painter's own metrics, which is why the font is set before
        // this.
        painter.drawText(label,
            Qt::AlignVCenter | Qt::AlignLeft,
            painter.fontMetrics().elidedText(text(), Qt::ElideRight, label.width()));
        Icon::paint(painter,
            QRectF(arrowLeft, (height() - kFaceArrowSize) / 2.0, kFaceArrowSize, kFaceArrowSize),
            kDropDownIcon,
            theme.scheme.onSurfaceVariant);
    }
    void changeEvent(QEvent *event) override
    {
        if (isThemeChange(event))
            updateGeometry();
        QAbstractButton::changeEvent(event);
    }

private:
    [[nodiscard]] QFont labelFont() const
    {
        // Read from the theme each time, so that measuring and painting use the same font after a
        // theme change.
        return rolesOf(this).text.bodySmall.withWeight(QFont::Medium).font();
    }
};

// A turning arc while the kit list loads; it turns only while shown.
class BusyIndicator final : public QWidget {
public:
    explicit BusyIndicator(QWidget *parent)
        : QWidget(parent)
        , turn_(new QVariantAnimation(this))
    {
        setFixedSize(kBusySide, kBusySide);
        turn_->setStartValue(0.0);
        turn_->setEndValue(360.0);
        turn_->setDuration(1000);
        // A loop count of -1 repeats until stop: one full turn a second.
        turn_->setLoopCount(-1);
        // The empty qOverload picks the update() without arguments; the animated value is read
        // back in paintEvent.
        connect(turn_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(rolesOf(this).scheme.primary, 3, Qt::SolidLine, Qt::RoundCap));
        // QPainter counts angles in sixteenths of a degree, anticlockwise when positive, so the
        // minus makes the arc turn clockwise. A value of 90 gives a start of -1440, and the span
        // of 270 * 16 leaves a quarter of the circle open.
        const int start = static_cast<int>(-turn_->currentValue().toReal() * 16);
        painter.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), start, 270 * 16);
    }
    void showEvent(QShowEvent *event) override
    {
        turn_->start();
        QWidget::showEvent(event);
    }
    void hideEvent(QHideEvent *event) override
    {
        turn_->stop();
        QWidget::hideEvent(event);
    }

private:
    QVariantAnimation *turn_ = nullptr;
};

// The sort types in the menu's order, which is their declaration order.
const QList<ProjectSortType> &sortTypesInMenuOrder()
{
    return ProjectSortTypeExtension::values();
}

} // namespace

// The search text and the view are read from services_ because the parameter has been moved from
// by then; services_ must stay declared before those members.
DesktopProjectsPage::DesktopProjectsPage(DesktopProjectsPageServices services, QWidget *parent)
    : QWidget(parent)
    , services_(std::move(services))
    , searchText_(services_.projects.searchText())
    , gridView_(services_.preferences.get(kProjectsGridView))
{
    setObjectName(QStringLiteral("desktopProjectsPage"));
    // A click on an empty part of the page takes the focus, and with it the typing, out of a
    // search field.
    setFocusPolicy(Qt::ClickFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Made before the two builders run, since both use it as the parent of their layout.
    layouts_ = new QStackedWidget(this);
    layouts_->setObjectName(QStringLiteral("projectsLayouts"));
    library_ = buildLibrary();
    workspace_ = buildWorkspace();
    layouts_->addWidget(library_);
    layouts_->addWidget(workspace_);
    column->addWidget(layouts_);
    buildShortcuts();

    connect(
        &services_.projects, &StateHolderBase::stateChanged, this, &DesktopProjectsPage::render);
    connect(&services_.selection,
        &StateHolderBase::stateChanged,
        this,
        &DesktopProjectsPage::showSelection);
    // A kit deleted or moved to the wishlist elsewhere leaves the workspace, and a selected kit
    // that arrives with the first list opens it.
    connect(&services_.repository,
        &ProjectsRepository::projectsChanged,
        this,
        &DesktopProjectsPage::showSelection);
    connect(&services_.repository,
        &ProjectsRepository::wishlistChanged,
        this,
        &DesktopProjectsPage::showSelection);
    connect(&services_.tags,
        &PersonTagsScope::tagsChanged,
        this,
        &DesktopProjectsPage::showSearchHints);

    // The bloc can already hold a search when the page is made; both fields start with that text.
    search_->setText(searchText_);
    listPane_->setSearchText(searchText_);
    viewSwitch_->setCurrentIndex(gridView_ ? 0 : 1);
    sections_->setGridView(gridView_);
    retranslate();
    restyle();
    // The signals report only later changes, so the first state and the first selection are shown
    // by hand.
    render();
    showSelection();
}

DesktopProjectsPage::~DesktopProjectsPage() = default;

QWidget *DesktopProjectsPage::buildLibrary()
{
    auto *library = new QWidget(layouts_);
    library->setObjectName(QStringLiteral("projectsLibrary"));
    auto *column = new QVBoxLayout(library);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // These widgets are made without a parent and get one when the toolbar takes them.
    QList<QWidget *> actions;
    buildToolbarActions(actions);
    toolbar_
        = new DesktopToolbar(LocalizedText(&DesktopProjectsTexts::projects), {}, actions, library);
    // In a narrow window the search gives up width first, then the sort's label, so that the
    // toolbar never overlaps.
    toolbar_->setShrinkOrder({ search_, sortFace_ });
    column->addWidget(toolbar_);
    // Shown only once it sits in the toolbar: a widget without a parent would open as a window.
    newProject_->setVisible(services_.flow != nullptr);

    // A tag bar does not change the filters itself: it passes an edit to the bloc, and render
    // hands the outcome back to both bars through setFilters.
    const auto changeFilters
        = [this](const std::function<void(ProjectsFilterSelections &)> &change) {
              services_.projects.changeFilters(change);
          };
    libraryTags_
        = new DesktopTagFilterBar(services_.tags, changeFilters, { 20, 10, 20, 0 }, library);
    libraryTags_->setObjectName(QStringLiteral("libraryTagFilterBar"));
    column->addWidget(libraryTags_);

    content_ = new QStackedWidget(library);
    content_->setObjectName(QStringLiteral("libraryContent"));
    loading_ = new QWidget(content_);
    loading_->setObjectName(QStringLiteral("libraryLoading"));
    auto *centre = new QVBoxLayout(loading_);
    centre->addWidget(new BusyIndicator(loading_), 0, Qt::AlignCenter);
    content_->addWidget(loading_);
    emptyLibrary_
        = makeDesktopLibraryEmptyView(QStringLiteral("emptyLibrary"), Icons::image, content_);
    connect(emptyLibrary_.button, &QPushButton::clicked, this, &DesktopProjectsPage::createProject);
    // Without a flow there is no editor to open, so each way to add a kit that the page shows is
    // hidden.
    emptyLibrary_.button->setVisible(services_.flow != nullptr);
    content_->addWidget(emptyLibrary_.view);
    noMatches_ = makeDesktopLibraryNoMatchesView(content_);
    connect(noMatches_.button,
        &QPushButton::clicked,
        this,
        &DesktopProjectsPage::clearSearchAndFilters);
    content_->addWidget(noMatches_.view);
    sections_ = new DesktopProjectSectionsView(services_.tiles, content_);
    sections_->setObjectName(QStringLiteral("projectSections"));
    connect(
        sections_, &DesktopProjectSectionsView::kitClicked, this, &DesktopProjectsPage::openKit);
    content_->addWidget(sections_);
    column->addWidget(content_, 1);
    return library;
}

void DesktopProjectsPage::buildToolbarActions(QList<QWidget *> &actions)
{
    search_ = new DesktopSearchField({}, kPageSearchWidth);
    search_->setObjectName(QStringLiteral("librarySearch"));
    search_->setLeastWidth(kSearchMinWidth);
    connect(search_, &DesktopSearchField::textEdited, this, &DesktopProjectsPage::searchEdited);
    connect(search_, &DesktopSearchField::cleared, this, &DesktopProjectsPage::clearSearch);
    actions << search_;

    viewSwitch_ = new DesktopSegmentedSwitch({ { Icons::gridView,
                                                   LocalizedText(&DesktopProjectsTexts::viewGrid),
                                                   QStringLiteral("gridSegment") },
        { Icons::viewList,
            LocalizedText(&DesktopProjectsTexts::viewList),
            QStringLiteral("listSegment") } });
    viewSwitch_->setObjectName(QStringLiteral("viewSwitch"));
    // Index 0 is the grid because its segment is listed first; the constructor and setGridView
    // count on the same order.
    connect(viewSwitch_, &DesktopSegmentedSwitch::chosen, this, [this](int index) {
        setGridView(index == 0);
    });
    actions << viewSwitch_;

    sortFace_ = new SortFace(nullptr);
    connect(sortFace_, &QAbstractButton::clicked, this, &DesktopProjectsPage::openSortMenu);
    actions << sortFace_;
    sortMenu_ = new QMenu(this);
    sortMenu_->setObjectName(QStringLiteral("sortMenu"));
    auto *group = new QActionGroup(sortMenu_);
    group->setExclusive(true);
    for (const ProjectSortType type : sortTypesInMenuOrder()) {
        // The text stays empty until retranslate fills it in.
        QAction *action = sortMenu_->addAction(QString());
        action->setObjectName(QStringLiteral("sort_") + ProjectSortTypeExtension::name(type));
        action->setCheckable(true);
        // The type travels in the action's data, where showSortFace and retranslate read it to
        // tell the actions apart.
        action->setData(static_cast<int>(type));
        group->addAction(action);
        // The face and the ticks are refreshed here directly, without waiting for the bloc to
        // report a new state.
        connect(action, &QAction::triggered, this, [this, type] {
            services_.projects.onSortChanged(type);
            showSortFace();
        });
    }

    newProject_ = makeDesktopLibraryAddButton(QStringLiteral("newProjectButton"), nullptr);
    connect(newProject_, &QPushButton::clicked, this, &DesktopProjectsPage::createProject);
    actions << newProject_;
}

QWidget *DesktopProjectsPage::buildWorkspace()
{
    auto *workspace = new QWidget(layouts_);
    workspace->setObjectName(QStringLiteral("projectsWorkspace"));
    auto *row = new QHBoxLayout(workspace);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // A second bar over the same filters, since each layout has its own; it is made without a
    // parent and handed to the list pane.
    paneTags_ = new DesktopTagFilterBar(services_.tags,
        [this](const std::function<void(ProjectsFilterSelections &)> &change) {
            services_.projects.changeFilters(change);
        },
        { 16, 2, 16, 4 });
    paneTags_->setObjectName(QStringLiteral("paneTagFilterBar"));
    listPane_ = new DesktopProjectsListPane(LocalizedText(&DesktopProjectsTexts::projects),
        LocalizedText(&DesktopProjectsTexts::newProject),
        &services_.tags,
        services_.tiles.covers,
        paneTags_,
        workspace);
    listPane_->setAddShown(services_.flow != nullptr);
    connect(listPane_,
        &DesktopProjectsListPane::searchChanged,
        this,
        &DesktopProjectsPage::searchEdited);
    // The second argument is the wishlist flag: this page selects owned kits only. The pane does
    // not open the kit itself, it waits for showSelection.
    connect(listPane_, &DesktopProjectsListPane::selectRequested, this, [this](const QString &id) {
        services_.selection.select(id, false);
    });
    connect(listPane_,
        &DesktopProjectsListPane::addRequested,
        this,
        &DesktopProjectsPage::createProject);
    row->addWidget(listPane_);

    inspector_ = std::make_unique<DesktopInspectorSlot>(row, workspace);
    return workspace;
}

void DesktopProjectsPage::buildShortcuts()
{
    // The search field is looked up when the shortcut is pressed, because which of the two is in
    // sight changes with the selection.
    addDesktopLibraryShortcuts(
        this,
        "newProjectShortcut",
        [this] { focusDesktopSearchField(shownSearchField()); },
        [this] { createProject(); },
        [this] { services_.selection.clear(); });
}

bool DesktopProjectsPage::showsWorkspace() const
{
    // The stack itself is the record of which layout shows, so there is no separate flag to keep
    // in step.
    return layouts_->currentWidget() == workspace_;
}

// Both layouts are filled whichever one is in sight. While loading or with an empty library there
// are no sections and no filters, so the count is 0 and the lists are emptied.
void DesktopProjectsPage::render()
{
    const ProjectsState &state = services_.projects.state();
    const auto *available = std::get_if<ProjectsAvailable>(&state);
    const Sections sections = available ? available->sectionsWithProjects : Sections {};
    const AppliedFilters filters = available ? available->filtersApplied : AppliedFilters {};
    int count = 0;
    for (const SectionPtr &section : sections)
        count += static_cast<int>(section->projects.size());
    shownKitCount_ = count;

    toolbar_->setSubtitle(LocalizedText(
        [count](const DesktopProjectsTexts &l10n) { return l10n.itemsCount(count); }));
    libraryTags_->setFilters(filters, count);
    paneTags_->setFilters(filters, count);

    // Loading and empty are tested before the sections, because both also come with no sections
    // and would otherwise be shown as a search without matches.
    if (std::holds_alternative<ProjectsLoading>(state)) {
        content_->setCurrentWidget(loading_);
    } else if (std::holds_alternative<ProjectsEmpty>(state)) {
        content_->setCurrentWidget(emptyLibrary_.view);
    } else if (sections.isEmpty()) {
        content_->setCurrentWidget(noMatches_.view);
    } else {
        content_->setCurrentWidget(sections_);
    }
    // Also done while another page of the stack shows, so that no kits of an earlier state stay
    // behind in the view.
    sections_->setSections(sections);

    const DesktopProjectsTexts &l10n = DesktopProjectsTexts::of(this);
    QList<DesktopProjectListGroup> groups;
    groups.reserve(sections.size());
    for (const SectionPtr &section : sections) {
        // Each heading ends with the section's own count: three kits give the section's name
        // followed by " · 3".
        groups.append({ section->sectionName(l10n) + QStringLiteral(" · ")
                + QString::number(section->projects.size()),
            section->projects });
    }
    listPane_->setGroups(groups);
    // The pane's hint can carry the number of kits, which may have changed with the state.
    showSearchHints();
    showSortFace();
}

void DesktopProjectsPage::showSearchHints()
{
    // A tagsEnabled that was not set counts as off; calling an empty function would throw.
    const bool tags = services_.tagsEnabled && services_.tagsEnabled();
    search_->setHint(tags ? LocalizedText(&DesktopProjectsTexts::tagsSearchKits)
                          : LocalizedText(&DesktopProjectsTexts::searchProjects));
    if (tags) {
        listPane_->setSearchHint(LocalizedText(&DesktopProjectsTexts::tagsSearchKits));
    } else {
        // Counted in the repository, not in the filtered sections: with 40 kits there and a search
        // that leaves 3, the hint still says 40.
        const auto kits = static_cast<qint64>(services_.repository.currentProjects().size());
        listPane_->setSearchHint(LocalizedText(
            [kits](const DesktopProjectsTexts &l10n) { return l10n.filterProjects(kits); }));
    }
}

void DesktopProjectsPage::showSortFace()
{
    const ProjectSortType current = services_.projects.sortType();
    const DesktopProjectsTexts &l10n = DesktopProjectsTexts::of(this);
    // The cast holds because buildToolbarActions makes this button as a SortFace and nothing here
    // replaces it.
    static_cast<SortFace *>(sortFace_)->setLabel(
        l10n.sortBy(ProjectSortTypeExtension::localizedTitle(current, ProjectsTexts::of(this))));
    // setChecked does not emit triggered, so ticking the current type does not send it to the bloc
    // again.
    for (QAction *action : sortMenu_->actions())
        action->setChecked(action->data().toInt() == static_cast<int>(current));
}

// Runs when the selection changes and when the repository's kits do, so it works everything out
// afresh each time. An id whose kit is not in the repository leaves the library in sight until a
// later change brings the kit.
void DesktopProjectsPage::showSelection()
{
    const std::optional<QString> id = desktopSelectedIdIn(services_.selection.state(), false);
    const std::optional<Project> kit = desktopKitIn(services_.repository, id, false);
    listPane_->setSelectedId(id);

    // Both questions about focus are asked before the layouts switch: hiding a focused field moves
    // the focus away, and shownSearchField then answers with the other layout's field.
    const bool searchHadFocus = desktopSearchHasFocus({ shownSearchField() });
    const bool hadFocus = desktopPageHasFocus(this);
    // The inspector gets its kit before its layout comes to the front. Its closing callback only
    // clears the selection; that change leads back here and shows the library.
    inspector_->show(kit, services_.inspector, [this] { services_.selection.clear(); });
    layouts_->setCurrentWidget(kit ? workspace_ : library_);
    // The two layouts share one search: a search being typed in stays in focus.
    if (searchHadFocus)
        shownSearchField()->input()->setFocus(Qt::OtherFocusReason);
    keepDesktopPageFocus(this, hadFocus);
}

DesktopSearchField *DesktopProjectsPage::shownSearchField() const
{
    return showsWorkspace() ? listPane_->searchField() : search_;
}

void DesktopProjectsPage::createProject()
{
    // The shortcut is set up even without a flow, so hiding the buttons is not enough and the
    // check is needed here too.
    if (!services_.flow)
        return;
    // A slot cannot await the task, so it is left to finish by itself, with this text to introduce
    // a failure.
    finishInBackground(services_.flow->createProject(this, false, QStringLiteral("toolbar")),
        QStringLiteral("Opening the new kit's editor failed: "));
}

void DesktopProjectsPage::openKit(const Project &kit)
{
    openDesktopKit(services_.flow, services_.selection, this, kit, false);
}

void DesktopProjectsPage::searchEdited(const QString &text)
{
    searchText_ = text;
    // Both fields show the one search text; setText does not count as typing.
    search_->setText(text);
    listPane_->setSearchText(text);
    // The bloc comes last, so a render that follows from it finds both fields already showing the
    // new text.
    services_.projects.onSearchTextChanged(text);
}

void DesktopProjectsPage::clearSearch()
{
    // Asked before the text is cleared, and of both fields, since either layout's field can be the
    // one that was cleared.
    const bool hadFocus = desktopSearchHasFocus({ search_, listPane_->searchField() });
    searchEdited(QString());
    if (hadFocus)
        setFocus(Qt::OtherFocusReason); // the focus leaves the field but stays in the page
}

void DesktopProjectsPage::clearSearchAndFilters()
{
    // Search and filters are cleared in two steps, each of which tells the bloc; emptying only one
    // could still leave no matches.
    clearSearch();
    services_.projects.onFiltersApplied(nullptr);
}

void DesktopProjectsPage::setGridView(bool grid)
{
    gridView_ = grid;
    viewSwitch_->setCurrentIndex(grid ? 0 : 1);
    sections_->setGridView(grid);
    // Stored so that the constructor of the next page starts in the same view.
    services_.preferences.set(kProjectsGridView, grid);
}

void DesktopProjectsPage::openSortMenu()
{
    // The ticks are brought up to date just before the menu opens.
    showSortFace();
    // Colours and font are taken from the theme at each opening, which is why restyle leaves the
    // menu alone.
    const ThemeData &theme = rolesOf(this);
    // Each choice 48 high; the colours of the rest of the menu come from the theme's sheet.
    sortMenu_->setStyleSheet(QStringLiteral("QMenu::item { padding: 15px 20px 15px 12px; }"
                                            "QMenu::item:selected { background: %1; }")
                                 .arg(theme.scheme.surfaceContainerHighest.name(QColor::HexArgb)));
    sortMenu_->setFont(theme.text.bodySmall.font());
    // The menu opens 4 below the face: with a face 32 high, at 36 from its top, in screen
    // coordinates.
    const QPoint below = sortFace_->mapToGlobal(QPoint(0, sortFace_->height() + 4));
    // popup returns at once; the choice arrives later through the action's triggered signal.
    sortMenu_->popup(below);
}

// Sets the texts held as plain strings. Those passed as LocalizedText, such as the toolbar's title
// and the segments' labels, are not set again here, and the headings with counts come from render.
void DesktopProjectsPage::retranslate()
{
    const DesktopProjectsTexts &l10n = DesktopProjectsTexts::of(this);
    sortFace_->setToolTip(l10n.sort());
    for (QAction *action : sortMenu_->actions())
        action->setText(ProjectSortTypeExtension::localizedTitle(
            static_cast<ProjectSortType>(action->data().toInt()), ProjectsTexts::of(this)));
    newProject_->setText(l10n.newProject());
    emptyLibrary_.button->setText(l10n.newProject());
    emptyLibrary_.text->setText(l10n.noProjectsYet());
    noMatches_.text->setText(l10n.noMatchingProjects());
    noMatches_.button->setText(l10n.clearAll());
}

// Renews what was made from theme colours beforehand, such as the icon; the page's background and
// the sort face read the theme when they paint.
void DesktopProjectsPage::restyle()
{
    const ThemeData &theme = rolesOf(this);
    newProject_->setIcon(desktopLibraryAddIcon(theme));
    restyleDesktopLibraryMessage(emptyLibrary_, theme);
    restyleDesktopLibraryMessage(noMatches_, theme);
    inspector_->restyle(theme);
    update();
}

void DesktopProjectsPage::changeEvent(QEvent *event)
{
    // A language change needs both steps, as neither covers all the texts; a theme change leaves
    // texts and lists as they are.
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        render(); // the group headings and the sort face carry translated titles
    } else if (isThemeChange(event)) {
        restyle();
    }
    QWidget::changeEvent(event);
}

void DesktopProjectsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // shownOnce_ remembers the first showing, so coming back to the page later does not take the
    // focus again.
    takeDesktopPageFocusOnce(this, shownOnce_);
}

void DesktopProjectsPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), rolesOf(this).scheme.surface);
}

// The page can go in two ways, with its parent or when the account closes. The page is also the
// connection's context, so a page its parent destroyed first is not deleted a second time. On
// closing it is deleted at once, not by deleteLater, so that it is gone before the account's
// objects are.
QWidget *makeDesktopProjectsPage(const WorkspaceContext &context, QWidget *parent)
{
    AccountScope &scope = context.scope;
    // Filled by position, in the order of the struct's members. The lambda holds a reference to
    // the scope, so the page must not outlive it.
    DesktopProjectsPageServices services { projectsBlocOf(scope),
        scope.projects(),
        desktopSelectionOf(scope),
        context.services.preferences,
        personTagsScopeOf(scope),
        desktopProjectTileServicesOf(context),
        [&scope] { return tagsEnabledFor(&scope.featureFlags(), &scope.tags()); },
        &desktopProjectsFlowOf(context),
        desktopInspectorFactoryOf(context) };
    auto *page = new DesktopProjectsPage(std::move(services), parent);
    // The page reads the account's objects, which close after this signal.
    QObject::connect(&scope, &AccountScope::closing, page, [page] { delete page; });
    return page;
}

} // namespace mosalo
