#pragma once

#include <QColor>

class QWidget;

namespace mosalo {

// The greys of the phone settings screens, chosen by the brightness of the theme `context`
// paints with.
[[nodiscard]] QColor settingsPageBackground(const QWidget *context);
[[nodiscard]] QColor settingsIconColor(const QWidget *context);
[[nodiscard]] QColor settingsChevronColor(const QWidget *context);
// The strip behind a section header and the surface of a tile.
[[nodiscard]] QColor settingsSectionHeaderColor(const QWidget *context);
[[nodiscard]] QColor settingsTileColor(const QWidget *context);

} // namespace mosalo
