#pragma once

#include "desktop/widgets/desktop_selectable_row.h"
#include "l10n/localized_text.h"
#include "pages/tabs_container/tabs_container_api.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace mosalo {
class AccountScope;
class AnalyticsManager;
class AppTabsShellState;
class DeepLinksCubit;
class DesktopSelectionCubit;
class UserRepository;
struct WorkspaceContext;
struct WorkspaceFeature;

// What the shell shows that the workspace's features make: each tab's page and sidebar panel by
// tab id, the running-timer card and the restart-to-update item. A tab without a page shows an
// empty page with its title; a tab without a panel has none; a missing card or item takes no
// space. Each factory makes its widget as a child of `parent`.
struct DesktopShellPages {
    using Factory = std::function<QWidget *(QWidget *parent)>;
    QHash<QString, Factory> pages;
    QHash<QString, Factory> panels;
    Factory timerCard;
    Factory restartItem;
    // The tabs in the sidebar, each shown while its flag is on; empty: the tabs of buildAppTabs.
    QList<AppTab> tabs;
};

// The shell's pages, panels and tabs from the workspace's features, made over `context`.
[[nodiscard]] DesktopShellPages workspaceShellPages(
    const QList<WorkspaceFeature> &features, const WorkspaceContext &context);

struct DesktopShellServices {
    AccountScope &scope;
    AnalyticsManager &analytics;
    UserRepository &users;
    DesktopSelectionCubit &selection;
    DeepLinksCubit *links = nullptr;
    DesktopShellPages pages = {};
};

// One entry of the sidebar: an icon and a label on one line, in the primary colour while
// selected or emphasised (the selected one on a faint primary background), else in the
// on-surface-variant colour. A click, or Space or Return while focused, emits clicked().
class DesktopSidebarItem final : public DesktopSelectableRow {
    Q_OBJECT
public:
    static constexpr int kIconSize = 20;

    DesktopSidebarItem(char16_t icon, LocalizedText label, QWidget *parent = nullptr);

    void setEmphasised(bool emphasised);
    [[nodiscard]] bool isEmphasised() const { return emphasised_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void leaveEvent(QEvent *event) override; // also ends a press

private:
    void tap() override;
    [[nodiscard]] QFont labelFont() const;

    char16_t icon_ = 0;
    bool emphasised_ = false;
};

// The frame of the signed-in desktop workspace: a fixed-width sidebar (the title, one item per
// tab, the selected tab's filter panel, the running-timer card, the restart-to-update item and
// the account footer) beside the page of the selected tab. Every tab's page is made once and
// kept while another tab is shown, so it keeps its search text, layout and scroll position. The
// shell follows the single selection: a new selection shows the projects or wishlist tab.
class DesktopShell final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSidebarWidth = 236;

    explicit DesktopShell(DesktopShellServices services, QWidget *parent = nullptr);
    ~DesktopShell() override;

    [[nodiscard]] AppTabsShellState &tabs() const { return *tabs_; }
    // The page of the tab with `id`, or null for no such tab.
    [[nodiscard]] QWidget *pageOf(const QString &id) const;
    [[nodiscard]] QWidget *currentPage() const;
    // The sidebar items of the tabs, in tab order.
    [[nodiscard]] const QList<DesktopSidebarItem *> &tabItems() const { return items_; }
    [[nodiscard]] DesktopSidebarItem *accountFooter() const { return footer_; }
    // The filter panel of the selected tab, or null.
    [[nodiscard]] QWidget *panel() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildSidebar();
    void rebuildItems();
    void syncPages();
    void showSelectedTab();
    void showPanelFor(const QString &tabId);
    void showAccountEmail();
    void followSelection();
    void selectTabById(const QString &id);
    void focusCurrentPage();

    DesktopShellServices services_;
    AppTabsShellState *tabs_ = nullptr;
    // The colours list's state holder, which the colours page and its sidebar panel share, will
    // be made and owned here (with the custom colours, drill stock and kits repositories of the
    // scope) and closed when the shell goes.
    QVBoxLayout *itemsLayout_ = nullptr;
    QList<DesktopSidebarItem *> items_;
    QScrollArea *panelArea_ = nullptr;
    QString panelTabId_;
    QPointer<QWidget> panel_;
    DesktopSidebarItem *footer_ = nullptr;
    QStackedWidget *stack_ = nullptr;
    QHash<QString, QPointer<QWidget>> pages_;
};

} // namespace mosalo
