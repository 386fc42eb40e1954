/*
 * Builds the signed-in workspace: a fixed-width sidebar of tabs beside a stack of pages.
 * Registered features are sorted and turned into tabs plus page and panel factories; the tab state
 * object decides which tabs exist and which one is selected, and the shell mirrors that into
 * sidebar items, cached pages and the selected tab's panel. Item clicks, the account entry and the
 * shared kit selection go through the same tab change, whose signal refreshes the view. Items must
 * be rebuilt and pages synced before the selected tab is shown, since showing it reads both.
 */
#include "desktop/shell/desktop_shell.h"

#include "account/account_scope.h"
#include "desktop/shell/desktop_selection_cubit.h"
#include "desktop/widgets/desktop_toolbar.h"
#include "desktop/workspace/workspace_feature.h"
#include "l10n/app_localizations.h"
#include "pages/tabs_container/tabs_container_api.h"
#include "repos/user_repository.h"
#include "styles/app_theme.h"
#include "widgets/icon.h"
#include "widgets/route.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace mosalo {

namespace {

// Code points of the sidebar's own icons in the icons font.
constexpr char16_t kPersonIcon = 0xE7FD; // "person"

// Sidebar item geometry: space around the highlighted box and inside it.
constexpr QMargins kItemOuter { 12, 2, 12, 2 };
constexpr QMargins kItemInner { 12, 10, 12, 10 };
constexpr int kItemGap = 12;
constexpr int kItemRadius = 8;
constexpr qreal kSelectedOpacity = 0.12;
constexpr qreal kHoverOpacity = 0.04;
constexpr qreal kPressedOpacity = 0.10;

// The title's space: 20 left and right, 24 above, 16 below.
constexpr QMargins kTitleInsets { 20, 24, 20, 16 };
constexpr int kSidebarBottomSpace = 8;

// Scales the alpha the colour already has instead of replacing it: a colour at 0.5 with opacity
// 0.12 ends at 0.06, and opacity 0 gives a fully transparent one.
QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QColor sidebarBackground(const ThemeData &t)
{
    return t.scheme.surfaceContainerLow.isValid() ? t.scheme.surfaceContainerLow : t.scheme.surface;
}

// The application's title at the top of the sidebar, in the large title style at weight 700.
class SidebarTitle final : public QWidget {
public:
    explicit SidebarTitle(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("sidebarTitle"));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        retranslate();
    }

    [[nodiscard]] QString text() const { return text_; }
    // Measures the same text and font that paintEvent draws. With the fixed vertical policy this
    // height is exact: a font 28 pixels high gives 24 + 28 + 16 = 68.
    [[nodiscard]] QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return { kTitleInsets.left() + metrics.horizontalAdvance(text_) + kTitleInsets.right(),
            kTitleInsets.top() + metrics.height() + kTitleInsets.bottom() };
    }

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            retranslate();
        else if (isThemeChange(event))
            applyFont();
        QWidget::changeEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        const ThemeData &t = AppTheme::of(this).rolesFor(this);
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(t.scheme.onSurface);
        const QRect box = rect().marginsRemoved(kTitleInsets);
        painter.drawText(box,
            Qt::AlignLeft | Qt::AlignVCenter,
            painter.fontMetrics().elidedText(text_, Qt::ElideRight, box.width()));
    }

private:
    void applyFont()
    {
        setFont(AppTheme::of(this).rolesFor(this).text.titleLarge.withWeight(QFont::Bold).font());
        updateGeometry();
    }
    void retranslate()
    {
        text_ = AppLocalizations::of(this).appTitle();
        setAccessibleName(text_);
        applyFont();
        update();
    }

    QString text_;
};

// The sidebar's column, on the surface-container-low colour.
class SidebarColumn final : public QWidget {
public:
    explicit SidebarColumn(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("desktopSidebar"));
        setFixedWidth(DesktopShell::kSidebarWidth);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), sidebarBackground(AppTheme::of(this).rolesFor(this)));
    }
};

// The line between the sidebar and the page area.
class VerticalDivider final : public QWidget {
public:
    explicit VerticalDivider(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("desktopShellDivider"));
        setFixedWidth(AppTheme::of(this).rolesFor(this).dividerThickness);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), AppTheme::of(this).rolesFor(this).divider);
    }
};

// What a tab shows until its feature registers a page: the tab's title over the page
// background.
class EmptyTabPage final : public QWidget {
public:
    EmptyTabPage(const AppTab &tab, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("emptyTabPage"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(new DesktopToolbar(tab.title, {}, {}, this));
        column->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), AppTheme::of(this).rolesFor(this).scaffoldBackground);
    }
};

} // namespace

// DesktopSidebarItem

DesktopSidebarItem::DesktopSidebarItem(char16_t icon, LocalizedText label, QWidget *parent)
    : DesktopSelectableRow(std::move(label), false, parent)
    , icon_(icon)
{
}

// Emphasis gives the label the weight and colour of a selected row without selecting it. A real
// change asks for a new layout, because the other weight can change the label's width.
void DesktopSidebarItem::setEmphasised(bool emphasised)
{
    if (emphasised == emphasised_)
        return;
    emphasised_ = emphasised;
    updateGeometry();
    update();
}

// Shared by sizeHint and paintEvent, so the label is measured in the weight it is drawn with.
QFont DesktopSidebarItem::labelFont() const
{
    const bool strong = isSelected() || emphasised_;
    return AppTheme::of(this)
        .rolesFor(this)
        .text.bodyMedium.withWeight(strong ? QFont::DemiBold : QFont::Medium)
        .font();
}

QSize DesktopSidebarItem::sizeHint() const
{
    // Across, the fixed spaces add 12 + 12 + 12 + 12 + 12 = 60 to the icon and the label; down,
    // they add 2 + 10 + 10 + 2 = 24 to the taller of the icon and the text line.
    const QFontMetrics metrics(labelFont());
    const int line = std::max(kIconSize, metrics.height());
    const int width = kItemOuter.left() + kItemInner.left() + kIconSize + kItemGap
        + metrics.horizontalAdvance(label()) + kItemInner.right() + kItemOuter.right();
    return { width,
        kItemOuter.top() + kItemInner.top() + line + kItemInner.bottom() + kItemOuter.bottom() };
}

QSize DesktopSidebarItem::minimumSizeHint() const
{
    // The label is cut with an ellipsis rather than widening the sidebar.
    return { kItemOuter.left() + kItemInner.left() + kIconSize + kItemInner.right()
            + kItemOuter.right(),
        sizeHint().height() };
}

void DesktopSidebarItem::paintEvent(QPaintEvent *)
{
    const ThemeData &t = AppTheme::of(this).rolesFor(this);
    const QColor onVariant
        = t.scheme.onSurfaceVariant.isValid() ? t.scheme.onSurfaceVariant : t.scheme.onSurface;
    const QColor color = (isSelected() || emphasised_) ? t.scheme.primary : onVariant;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The selected shade is scaled by selectedness(): at 0.5 its opacity is 0.12 * 0.5 = 0.06 of
    // the primary colour's own. Emphasis is not passed in, so it colours the icon and label but
    // adds no shade.
    paintShade(painter,
        QRectF(rect().marginsRemoved(kItemOuter)),
        kItemRadius,
        withOpacity(t.scheme.primary, kSelectedOpacity * selectedness()),
        withOpacity(t.scheme.onSurface, kPressedOpacity),
        withOpacity(t.scheme.onSurface, kHoverOpacity));

    const QRect content = rect().marginsRemoved(kItemOuter).marginsRemoved(kItemInner);
    const QRectF iconBox(
        content.left(), content.top() + (content.height() - kIconSize) / 2.0, kIconSize, kIconSize);
    Icon::paint(painter, iconBox, icon_, color);
    const QRect labelBox = content.adjusted(kIconSize + kItemGap, 0, 0, 0);
    painter.setFont(labelFont());
    painter.setPen(color);
    painter.drawText(labelBox,
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        painter.fontMetrics().elidedText(label(), Qt::ElideRight, labelBox.width()));
}

void DesktopSidebarItem::leaveEvent(QEvent *event)
{
    endPress();
    DesktopSelectableRow::leaveEvent(event);
}

void DesktopSidebarItem::tap()
{
    Q_EMIT clicked();
}

// Turns the registered features into what the shell takes: an ordered tab list and factories keyed
// by feature id. No widget is built here. A feature without a page or panel function gets no
// entry, and the shell then shows an empty page or no panel for it.
DesktopShellPages workspaceShellPages(
    const QList<WorkspaceFeature> &features, const WorkspaceContext &context)
{
    // The given list is const, so a copy is sorted. The stable sort keeps features of equal order
    // in the sequence they came in: orders 90, 10, 10 become the two 10s as listed, then the 90.
    QList<WorkspaceFeature> ordered = features;
    std::stable_sort(ordered.begin(),
        ordered.end(),
        [](const WorkspaceFeature &a, const WorkspaceFeature &b) { return a.order < b.order; });
    DesktopShellPages pages;
    for (const WorkspaceFeature &feature : std::as_const(ordered)) {
        pages.tabs.append(AppTab { feature.icon, feature.title, {}, feature.id, feature.flag });
        // The context's account and services outlive the shell and everything it makes.
        if (feature.page)
            pages.pages.insert(feature.id,
                [context, make = feature.page](QWidget *parent) { return make(context, parent); });
        // The function is copied into the lambda because `feature` belongs to a local list that is
        // gone by the time the shell calls the factory.
        if (feature.panel)
            pages.panels.insert(feature.id,
                [context, make = feature.panel](QWidget *parent) { return make(context, parent); });
    }
    return pages;
}

// DesktopShell

DesktopShell::DesktopShell(DesktopShellServices services, QWidget *parent)
    : QWidget(parent)
    , services_(std::move(services))
{
    setObjectName(QStringLiteral("desktopShell"));
    // The tab state comes first because rebuildItems, syncPages and showSelectedTab read it. Its
    // signals are connected only at the end, so useTabs cannot call into widgets that are not
    // built yet.
    tabs_ = new AppTabsShellState(
        services_.analytics, &services_.scope.featureFlags(), services_.links, nullptr, this);
    if (!services_.pages.tabs.isEmpty())
        tabs_->useTabs(services_.pages.tabs);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildSidebar());
    row->addWidget(new VerticalDivider(this));
    stack_ = new QStackedWidget(this);
    stack_->setObjectName(QStringLiteral("desktopShellPages"));
    row->addWidget(stack_, 1);

    rebuildItems();
    syncPages();
    showSelectedTab();

    connect(tabs_, &AppTabsShellState::tabsChanged, this, [this] {
        rebuildItems();
        syncPages();
        showSelectedTab();
    });
    connect(tabs_, &AppTabsShellState::selectionChanged, this, [this] {
        showSelectedTab();
        focusCurrentPage();
    });
    connect(&services_.selection,
        &DesktopSelectionCubit::stateChanged,
        this,
        &DesktopShell::followSelection);
    connect(&services_.users, &UserRepository::userChanged, this, &DesktopShell::showAccountEmail);
}

DesktopShell::~DesktopShell() = default;

// Stacks the title, the tab items, the panel area, the optional cards and the account entry from
// top to bottom. The panel area alone has a stretch factor, so it takes the spare height.
QWidget *DesktopShell::buildSidebar()
{
    auto *sidebar = new SidebarColumn(this);
    auto *column = new QVBoxLayout(sidebar);
    column->setContentsMargins(0, 0, 0, kSidebarBottomSpace);
    column->setSpacing(0);
    column->addWidget(new SidebarTitle(sidebar));

    itemsLayout_ = new QVBoxLayout();
    itemsLayout_->setContentsMargins(0, 0, 0, 0);
    itemsLayout_->setSpacing(0);
    column->addLayout(itemsLayout_);

    // The selected tab's filter panel keeps its natural height and scrolls when taller than the
    // room; without a panel the area is the empty space that keeps what follows at the bottom.
    panelArea_ = new QScrollArea(sidebar);
    panelArea_->setObjectName(QStringLiteral("sidebarPanelArea"));
    panelArea_->setFrameShape(QFrame::NoFrame);
    panelArea_->setWidgetResizable(true);
    panelArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(panelArea_, 1);

    const DesktopShellPages &pages = services_.pages;
    // Both the factory and the widget it returns may be missing; in either case the column gets
    // nothing.
    if (pages.timerCard)
        if (QWidget *card = pages.timerCard(sidebar))
            column->addWidget(card);
    if (pages.restartItem)
        if (QWidget *item = pages.restartItem(sidebar))
            column->addWidget(item);

    footer_ = new DesktopSidebarItem(kPersonIcon, {}, sidebar);
    footer_->setObjectName(QStringLiteral("sidebarAccount"));
    connect(
        footer_, &DesktopSidebarItem::clicked, this, [this] { selectTabById(TabIds::settings); });
    column->addWidget(footer_);
    showAccountEmail();
    return sidebar;
}

// Replaces the items instead of updating them. Destroying a widget also takes it out of its
// layout, and the new ones are added in tab order, so an index in items_ is the same tab's index
// in tabs_; showSelectedTab relies on that.
void DesktopShell::rebuildItems()
{
    for (DesktopSidebarItem *item : std::as_const(items_))
        delete item;
    items_.clear();
    for (const AppTab &tab : tabs_->tabs()) {
        auto *item = new DesktopSidebarItem(tab.icon, tab.title, itemsLayout_->parentWidget());
        item->setObjectName(QStringLiteral("sidebarItem_") + tab.id);
        // The id is captured by value, as `tab` refers to an element of a list that can change
        // before the click.
        connect(
            item, &DesktopSidebarItem::clicked, this, [this, id = tab.id] { selectTabById(id); });
        itemsLayout_->addWidget(item);
        items_.append(item);
    }
}

// Matches the cached pages to the tab list while keeping the pages of tabs that stay, with
// whatever state they hold. Each listed tab's page is taken out of pages_, so what remains there
// belongs to tabs that left: going from A, B, C to A, C reuses two pages and leaves B to be
// deleted.
void DesktopShell::syncPages()
{
    QHash<QString, QPointer<QWidget>> kept;
    for (const AppTab &tab : tabs_->tabs()) {
        QPointer<QWidget> page = pages_.take(tab.id);
        if (!page) {
            // Three cases end in the empty page: no factory for the id, an empty function, and a
            // factory that returns null, as the settings one does without a theme or languages.
            // Every listed tab therefore has a page in the stack.
            const auto factory = services_.pages.pages.constFind(tab.id);
            page = factory != services_.pages.pages.cend() && *factory ? (*factory)(stack_)
                                                                       : nullptr;
            if (!page)
                page = new EmptyTabPage(tab, stack_);
            stack_->addWidget(page);
        }
        kept.insert(tab.id, page);
    }
    // The page of a tab that left the list (statistics switched off) goes with it.
    for (const QPointer<QWidget> &gone : std::as_const(pages_))
        if (gone) {
            stack_->removeWidget(gone);
            delete gone.data();
        }
    pages_ = std::move(kept);
}

// Marks the item at the selected index, unmarks the others, raises the page and swaps the panel.
// It has to follow rebuildItems, because newly made items do not carry over the old mark.
void DesktopShell::showSelectedTab()
{
    const AppTab &selected = tabs_->selectedTab();
    for (int i = 0; i < items_.size(); ++i)
        items_[i]->setSelected(i == tabs_->selectedIndex());
    if (QWidget *page = pages_.value(selected.id))
        stack_->setCurrentWidget(page);
    showPanelFor(selected.id);
}

void DesktopShell::showPanelFor(const QString &tabId)
{
    // Showing the same tab again keeps its panel and what was set in it, for example when the tab
    // list changes around the selected tab.
    if (tabId == panelTabId_)
        return;
    panelTabId_ = tabId;
    // takeWidget hands the holder over to the caller, so it must be deleted here. The panel is the
    // holder's child and goes with it, which is why panel_ is cleared next.
    if (QWidget *old = panelArea_->takeWidget())
        delete old;
    panel_ = nullptr;
    const auto factory = services_.pages.panels.constFind(tabId);
    // Taking the panel out leaves the scroll bar as it was: a tab without a panel shows none.
    const bool hasPanel = factory != services_.pages.panels.cend() && *factory;
    panelArea_->setVerticalScrollBarPolicy(
        hasPanel ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    if (!hasPanel)
        return;
    // The holder fills the area; the panel keeps its natural height at the top of it.
    auto *holder = new QWidget(panelArea_);
    holder->setObjectName(QStringLiteral("sidebarPanelHolder"));
    // Never shorter than the panel wants: a taller panel scrolls.
    holder->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    panel_ = (*factory)(holder);
    if (panel_)
        column->addWidget(panel_);
    column->addStretch(1);
    panelArea_->setWidget(holder);
}

// Null while the selected tab has no panel, or when its factory made none.
QWidget *DesktopShell::panel() const
{
    return panel_;
}

QWidget *DesktopShell::pageOf(const QString &id) const
{
    return pages_.value(id);
}

QWidget *DesktopShell::currentPage() const
{
    return stack_->currentWidget();
}

// A missing user, or one without an email, leaves the label empty; the entry itself stays, so its
// click still leads to the settings tab.
void DesktopShell::showAccountEmail()
{
    const std::optional<AuthUser> &user = services_.users.currentUser();
    footer_->setLabel(user && user->email ? *user->email : QString());
}

void DesktopShell::followSelection()
{
    // Clearing the selection leaves the tab as it is.
    const std::optional<DesktopSelection> &selection = services_.selection.state();
    if (!selection)
        return;
    selectTabById(selection->isWishList ? TabIds::wishlist : TabIds::projects);
}

void DesktopShell::selectTabById(const QString &id)
{
    // The selected tab, or one not in the list, changes nothing, except that its page takes
    // the keyboard from the sidebar item that was clicked.
    tabs_->selectTab(tabs_->indexOf(id), QStringLiteral("tab"));
    focusCurrentPage();
}

void DesktopShell::focusCurrentPage()
{
    // The shown page answers its keys at once: the focus goes back to the view of the page that
    // had it last (a search being typed), else to the page itself.
    QWidget *page = stack_->currentWidget();
    QWidget *focused = QApplication::focusWidget();
    // isAncestorOf counts the page itself and is false for null: focus anywhere in the page stops
    // here, while no focus at all goes on to set it.
    if (!page || page->isAncestorOf(focused))
        return;
    // A dialog over the workspace keeps the keyboard; the page gets it when the dialog closes.
    for (QWidget *widget = focused; widget; widget = widget->parentWidget()) {
        if (qobject_cast<Route *>(widget))
            return;
    }
    // A page remembers the child that last had the focus even while another tab is shown. That
    // child may have been hidden or disabled since, and then could not take the keyboard, so the
    // page itself gets it.
    QWidget *last = page->focusWidget();
    const bool lastStillThere
        = last && page->isAncestorOf(last) && last->isVisible() && last->isEnabled();
    (lastStillThere ? last : page)->setFocus(Qt::OtherFocusReason);
}

void DesktopShell::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), AppTheme::of(this).rolesFor(this).scaffoldBackground);
}

} // namespace mosalo
