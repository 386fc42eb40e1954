#pragma once

#include "widgets/navigator.h"

#include <QSize>

namespace mosalo {

struct ThemeData;

// The desktop theme with page-sheet app bars: surface-container-low background, on-surface
// text, the medium title at weight 600.
[[nodiscard]] ThemeData pageSheetThemeFrom(const ThemeData &desktopTheme);

inline constexpr int kDesktopPageSheetDefaultWidth = 480;
inline constexpr QSize kDesktopPageDialogMaxSize { 520, 760 };
inline constexpr int kDesktopPageDialogMargin = 32;

namespace detail {
[[nodiscard]] Route *makeDesktopPageSheetRoute(QWidget *page, const QString &routeName, QSize size);
[[nodiscard]] Route *makeDesktopPageDialogRoute(QWidget *content, const QString &routeName);
} // namespace detail

// The route of a page sheet: a whole `page` in a panel of exactly `height` and `width`,
// centred, with a dimmed barrier that closes it on a click. Push it on the caller's navigator
// (Navigator::of); it completes with what the page closes it with
// (RouteHandle<R>::of(view).close(value)). The panel follows the theme in effect.
template <class R = void>
[[nodiscard]] RouteHandle<R> desktopPageSheetRoute(
    QWidget *page, const QString &routeName, int height, int width = kDesktopPageSheetDefaultWidth)
{
    return RouteHandle<R>(detail::makeDesktopPageSheetRoute(page, routeName, QSize(width, height)));
}

// The route of a page dialog: `content` at most 520 by 760 and 32 px clear of the window
// edges, shrinking to its own size; it gets its own snack-bar host.
template <class R = void>
[[nodiscard]] RouteHandle<R> desktopPageDialogRoute(QWidget *content, const QString &routeName)
{
    return RouteHandle<R>(detail::makeDesktopPageDialogRoute(content, routeName));
}

} // namespace mosalo
