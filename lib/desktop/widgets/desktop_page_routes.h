#pragma once

#include "widgets/navigator.h"

#include <QRect>
#include <QSize>

namespace mosalo {

class RoundedFrame;
struct ColorScheme;
struct ThemeData;

// The desktop theme with page-sheet app bars: surface-container-low background, on-surface
// text, the medium title at weight 600.
[[nodiscard]] ThemeData pageSheetThemeFrom(const ThemeData &desktopTheme);

inline constexpr int kDesktopPageSheetDefaultWidth = 480;
inline constexpr QSize kDesktopPageDialogMaxSize { 520, 760 };
inline constexpr int kDesktopPageDialogMargin = 32;

// The pieces the desktop dialogs are drawn with, for a dialog with a route of its own.
// The dialogs' panel around `content`: the surface, an outline and rounded corners, following
// the theme in effect.
[[nodiscard]] RoundedFrame *desktopDialogPanel(QWidget *content, const QString &objectName);
// A dialog route's options: its name and the desktop barrier.
[[nodiscard]] Route::Options desktopDialogOptions(
    const QString &routeName, bool barrierDismissible, bool escapeDismisses);
// The place of a dialog that takes all the room it may: at most `maxSize`, `margin` clear of
// the overlay's edges, centred.
[[nodiscard]] QRect roomFillingGeometry(const QSize &overlay, const QSize &maxSize, int margin);
// The style sheets of a dialog's compact buttons: the outlined one (Cancel) and the filled,
// confirming one (Save, Apply), greyed while disabled.
[[nodiscard]] QString desktopOutlinedButtonStyle(const ColorScheme &scheme);
[[nodiscard]] QString desktopFilledButtonStyle(const ColorScheme &scheme);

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
