#pragma once

#include "desktop/projects/inspector/desktop_inspector_services.h"
#include "desktop/projects/inspector/desktop_inspector_tab_strip.h"
#include "models/project.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace mosalo {

class DesktopInspectorHero;
class ProjectViewerController;

// The right-hand pane beside a list of kits (the projects library's workspace, the wishlist):
// one kit's hero band (cover, status, name, timer, Edit, close), the strip of tabs with their
// counts, and the body of the chosen tab (overview, photos, colours or time log), all in one
// scrolling column. It follows the stored kit through its own ProjectViewerController, so an
// edit, a new photo or a logged session shows at once, and a kit that leaves the store stays as
// it was last shown; Edit, the timer and adding past time then only say that the kit was deleted.
// The chosen tab is remembered for the whole run: every new inspector opens on it. One inspector
// per selected kit: another kit needs a new one.
class DesktopProjectInspector final : public QWidget {
    Q_OBJECT
public:
    using Tab = InspectorTab;

    // `kit` is a stored kit (it carries its id); `onClose` is called on the next turn of the
    // event loop after the close button was pressed, and may delete the inspector.
    DesktopProjectInspector(DesktopInspectorServices services,
        Project kit,
        std::function<void()> onClose,
        QWidget *parent = nullptr);
    ~DesktopProjectInspector() override;

    // The chosen tab. A wishlist item has no time tab: while the chosen tab is the time tab it
    // shows the overview (shownTab()), and the choice stays for the next kit.
    [[nodiscard]] Tab tab() const { return tab_; }
    [[nodiscard]] Tab shownTab() const;
    // Chooses a tab for this inspector and every one opened after it.
    void showTab(Tab tab);
    [[nodiscard]] static Tab lastTab();
    static void setLastTab(Tab tab);

    // Asks for a past work session in the hours dialog ("Add Past Time") and adds it to the kit
    // through the controller under a new record id; a write the store refuses is shown as a
    // message.
    void addPastTime();

    // The kit as the controller last gave it.
    [[nodiscard]] const Project &kit() const;
    [[nodiscard]] ProjectViewerController &controller() const { return *controller_; }

    [[nodiscard]] DesktopInspectorHero *hero() const { return hero_; }
    [[nodiscard]] DesktopInspectorTabStrip *tabStrip() const { return strip_; }
    // The shown tab's body.
    [[nodiscard]] QWidget *body() const { return body_; }
    [[nodiscard]] QScrollArea *scrollArea() const { return scroll_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void render();
    void showBody();
    [[nodiscard]] QWidget *makeBody(Tab tab);
    void pressTimer();
    void edit();
    void openCover();
    [[nodiscard]] bool isStored() const;
    // Whether the kit is still stored; if not, the person is told that it was deleted.
    [[nodiscard]] bool isStoredElseSay();
    void showMessage(const QString &text);

    DesktopInspectorServices services_;
    std::function<void()> onClose_;
    ProjectViewerController *controller_ = nullptr;
    Tab tab_;
    QScrollArea *scroll_ = nullptr;
    QWidget *content_ = nullptr;
    QVBoxLayout *column_ = nullptr;
    DesktopInspectorHero *hero_ = nullptr;
    DesktopInspectorTabStrip *strip_ = nullptr;
    QWidget *body_ = nullptr;
    Tab bodyTab_ = Tab::overview;
};

// Makes the inspector of a kit for a page beside a list of kits, with the close action the page
// gives.
using DesktopInspectorFactory
    = std::function<QWidget *(const Project &kit, std::function<void()> close, QWidget *parent)>;

// The factory of the account's inspectors (desktopInspectorServicesOf, read when each is made).
[[nodiscard]] DesktopInspectorFactory desktopInspectorFactoryOf(const WorkspaceContext &context);

} // namespace mosalo
