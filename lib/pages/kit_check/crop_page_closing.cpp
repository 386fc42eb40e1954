/*
 * Passes a crop page's result to its closer when there is one, and otherwise closes or dismisses
 * the route showing the page.
 */
#include "pages/kit_check/crop_page_closing.h"

#include "widgets/route.h"

namespace mosalo {

void closeCropPage(QWidget *page,
    std::function<void(std::optional<QString> file)> closer,
    std::optional<QString> file)
{
    if (closer) {
        closer(std::move(file));
        return;
    }
    const auto route = RouteHandle<QString>::of(page);
    if (file)
        route.close(*file);
    else
        route.dismiss();
}

} // namespace mosalo
