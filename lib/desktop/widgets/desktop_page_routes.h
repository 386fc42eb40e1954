#pragma once

#include "widgets/navigator.h"

#include <QSize>

namespace mosalo {

class AppTheme;
struct ThemeData;

// The desktop theme with page-sheet app bars: surface-container-low background, on-surface
// text, the medium title at weight 600.
[[nodiscard]] ThemeData pageSheetThemeFrom(const ThemeData &desktopTheme);

// The route of a page sheet: `page` in a dialog of exactly `size`, centred, with a dimmed
// barrier that closes it on a click. Pushed on the nearest navigator of the caller.
[[nodiscard]] Route *makeDesktopPageSheetRoute(QWidget *page, const AppTheme &theme,
                                               const QString &routeName, QSize size);

// The route of a page dialog: `content` at most 520 by 760 and 32 px clear of the window
// edges, shrinking to its own size; it gets its own snack-bar host.
[[nodiscard]] Route *makeDesktopPageDialogRoute(QWidget *content, const AppTheme &theme,
                                                const QString &routeName);

inline constexpr int kDesktopPageSheetDefaultWidth = 480;
inline constexpr QSize kDesktopPageDialogMaxSize{520, 760};
inline constexpr int kDesktopPageDialogMargin = 32;

// Shows a whole page as a sheet of exactly that width and height; completes with what the page
// closes its route with.
template <class T>
QCoro::Task<std::optional<T>> showDesktopPageSheet(QWidget *caller, QWidget *page,
                                                   const AppTheme &theme, int height,
                                                   const QString &routeName,
                                                   int width = kDesktopPageSheetDefaultWidth)
{
    Navigator *navigator = Navigator::of(caller);
    co_return co_await navigator->push<T>(
        makeDesktopPageSheetRoute(page, theme, routeName, QSize(width, height)));
}

template <class T>
QCoro::Task<std::optional<T>> showDesktopPageDialog(QWidget *caller, QWidget *content,
                                                    const AppTheme &theme,
                                                    const QString &routeName)
{
    Navigator *navigator = Navigator::of(caller);
    co_return co_await navigator->push<T>(makeDesktopPageDialogRoute(content, theme, routeName));
}

} // namespace mosalo
