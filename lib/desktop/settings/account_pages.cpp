#include "desktop/settings/account_pages.h"

#include "desktop/settings/change_password_page.h"
#include "desktop/settings/delete_account_page.h"
#include "desktop/widgets/desktop_page_routes.h"
#include "pages/settings/account_page.h"
#include "styles/theme_data.h"

namespace mosalo {

namespace {

// Pushes `page` in a page sheet on the nearest navigator of `context`, its app bar in the page
// sheets' flat style.
void pushPageSheet(
    QWidget *context, QWidget *page, AccountPageFrame *frame, const QString &name, int height)
{
    Navigator *navigator = Navigator::of(context);
    if (!navigator) {
        delete page;
        return;
    }
    frame->setBarRoles(&pageSheetThemeFrom);
    [[maybe_unused]] auto shown = navigator->push(desktopPageSheetRoute(page, name, height));
}

} // namespace

void showChangePasswordPage(QWidget *context, UserRepository &users)
{
    auto *page = new ChangePasswordPage(users);
    pushPageSheet(
        context, page, page->frame(), kChangePasswordRouteName, kChangePasswordSheetHeight);
}

void showDeleteAccountPage(QWidget *context, AccountPagesServices services)
{
    auto *page = new DeleteAccountPage(services);
    pushPageSheet(context, page, page->frame(), kDeleteAccountRouteName, kDeleteAccountSheetHeight);
}

} // namespace mosalo
