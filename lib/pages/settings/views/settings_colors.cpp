/*
 * Picks the greys of the settings screens by one shared test: whether the theme roles of the given
 * widget are dark. Nothing is cached, so a widget has to ask again after a theme change to get the
 * matching colour.
 */
#include "pages/settings/views/settings_colors.h"

#include "styles/app_theme.h"

namespace mosalo {

namespace {
bool isDark(const QWidget *context)
{
    return AppTheme::of(context).rolesFor(context).isDark();
}
} // namespace

QColor settingsPageBackground(const QWidget *context)
{
    return isDark(context) ? QColor(0xFF121212) : QColor(0xFFF2F2F7);
}

QColor settingsIconColor(const QWidget *context)
{
    return isDark(context) ? QColor(Greys::grey400) : QColor(Greys::grey700);
}

QColor settingsChevronColor(const QWidget *context)
{
    return isDark(context) ? QColor(Greys::grey600) : QColor(Greys::grey400);
}

QColor settingsSectionHeaderColor(const QWidget *context)
{
    return isDark(context) ? QColor(Greys::grey500) : QColor(Greys::grey600);
}

QColor settingsTileColor(const QWidget *context)
{
    return isDark(context) ? QColor(0xFF1E1E1E) : QColor(Qt::white);
}

} // namespace mosalo
