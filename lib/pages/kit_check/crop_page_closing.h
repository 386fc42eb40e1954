#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace mosalo {

// Ends a crop page with `file` (none when the person left without a picture): through `closer`
// when the page was given one, else as the result of the route that shows `page`
// (RouteHandle<QString>). The closer is taken as a copy because it may delete the page, and the
// page's own closer with it; nothing touches the page after the closer ran.
void closeCropPage(QWidget *page,
    std::function<void(std::optional<QString> file)> closer,
    std::optional<QString> file);

} // namespace mosalo
