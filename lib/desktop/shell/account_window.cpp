#include "desktop/shell/account_window.h"

#include "account/account_scope.h"
#include "desktop/shell/desktop_selection_cubit.h"
#include "desktop/shell/sync_notices.h"
#include "pages/initial/initial_api.h"
#include "pages/projects/projects_api.h"
#include "services/analytics_manager.h"
#include "widgets/navigator.h"

namespace mosalo {

AccountWindow::AccountWindow(
    const InitialInitializationComplete &session, AccountWindowServices services, QWidget *parent)
    : QWidget(parent)
    , scope_(std::make_unique<AccountScope>(session.userId,
          session.syncMode,
          AccountScopeServices { services.users,
              services.databases,
              services.preferences,
              services.analytics,
              services.flags,
              nullptr }))
{
    setObjectName(QStringLiteral("accountWindow"));
    // The library is the tab shown first and reads the kit list at once, so the list is
    // loading while the shell is built.
    [[maybe_unused]] ProjectsBloc &kits = projectsBlocOf(*scope_);
    DesktopShellPages pages = services.pages ? services.pages(*scope_) : DesktopShellPages {};
    shell_ = new DesktopShell(DesktopShellServices { *scope_,
                                  services.analytics,
                                  services.users,
                                  desktopSelectionOf(*scope_),
                                  services.links,
                                  std::move(pages) },
        this);
    shell_->setGeometry(rect());
    // The analytics manager lives for the whole run.
    navigator_ = new Navigator(this,
        QStringLiteral("Desktop Shell"),
        [analytics = &services.analytics](
            const QString &routeName) { analytics->screenViewed(routeName); });
    // The database is open while the window is: the session closes it only after the window.
    if (scope_->isSynchronised())
        syncNotices_ = new SyncNotices(*services.databases.database(), scope_->projects(), this);
}

AccountWindow::~AccountWindow()
{
    // The views and the routes over them go before the objects they show.
    delete syncNotices_;
    delete navigator_;
    qDeleteAll(findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    scope_.reset();
}

void AccountWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    shell_->setGeometry(rect());
}

} // namespace mosalo
