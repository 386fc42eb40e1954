/*
 * Builds the panels, options, button styles and routes that desktop dialogs and page sheets share.
 * Both route makers wrap the widget in desktopDialogPanel(), take their options from
 * desktopDialogOptions() and hand the two to a CenteredRoute; they differ in how the size is
 * given. The templates in the header wrap the resulting route in a typed RouteHandle.
 */
#include "desktop/widgets/desktop_page_routes.h"

#include "styles/app_theme.h"
#include "styles/theme_style_sheet.h"
#include "widgets/rounded_frame.h"
#include "widgets/snack_bar.h"

#include <algorithm>

namespace mosalo {

namespace {

constexpr int kPanelRadius = 12;
constexpr auto kCompactButton = "padding: 6px 14px; border-radius: 8px;";

} // namespace

RoundedFrame *desktopDialogPanel(QWidget *content, const QString &objectName)
{
    // The look is given as a function of the roles, not as fixed colours, so that the frame can
    // ask again after a theme change.
    auto *frame = new RoundedFrame(content, [](const ThemeData &roles) {
        return RoundedFrame::Look {
            roles.scheme.surface, roles.scheme.outlineVariant, kPanelRadius, false
        };
    });
    frame->setObjectName(objectName);
    return frame;
}

Route::Options desktopDialogOptions(
    const QString &routeName, bool barrierDismissible, bool escapeDismisses)
{
    Route::Options options;
    options.name = routeName;
    // Read from the theme when the options are made, before any widget of the route exists to ask
    // for it.
    options.barrierColor = AppTheme::of().desktop().barrier;
    options.barrierDismissible = barrierDismissible;
    options.escapeDismisses = escapeDismisses;
    return options;
}

QRect roomFillingGeometry(const QSize &overlay, const QSize &maxSize, int margin)
{
    // The room is what the overlay leaves after both margins, cut to maxSize and never below 0. An
    // overlay of 800 by 600 with a maximum of 520 by 760 and a margin of 32 gives 520 by 536 at
    // (140, 32). maxSize must not be negative, or the clamp's bounds would cross.
    const QSize size(std::clamp(overlay.width() - 2 * margin, 0, maxSize.width()),
        std::clamp(overlay.height() - 2 * margin, 0, maxSize.height()));
    return { QPoint((overlay.width() - size.width()) / 2, (overlay.height() - size.height()) / 2),
        size };
}

QString desktopOutlinedButtonStyle(const ColorScheme &s)
{
    // One arg() call fills all the places in a single pass, so a percent sign within a filled-in
    // piece is not taken for a place marker.
    return QStringLiteral("QPushButton { background: transparent; color: %1; "
                          "border: 1px solid %2; %3 }"
                          "QPushButton:hover { background: %4; }")
        .arg(cssColor(s.onSurface),
            cssColor(s.outlineVariant),
            QLatin1String(kCompactButton),
            cssColor(withOpacity(s.onSurface, 0.06)));
}

QString desktopFilledButtonStyle(const ColorScheme &s)
{
    // The disabled rule stands after the hover rule because the later of two equally specific
    // rules wins.
    return QStringLiteral("QPushButton { background: %1; color: %2; %3 }"
                          "QPushButton:hover { background: %4; }"
                          "QPushButton:disabled { background: %5; color: %6; }")
        .arg(cssColor(s.primary),
            cssColor(s.onPrimary),
            QLatin1String(kCompactButton),
            cssColor(s.primary.lighter(110)),
            cssColor(withOpacity(s.onSurface, 0.12)),
            cssColor(withOpacity(s.onSurface, 0.38)));
}

ThemeData pageSheetThemeFrom(const ThemeData &desktopTheme)
{
    // Works on a copy: just the app bar's roles change, and they are derived from the theme's own
    // scheme and text roles.
    ThemeData t = desktopTheme;
    t.appBarBackground = t.scheme.surfaceContainerLow;
    t.appBarIcons = t.scheme.onSurface;
    t.appBarTitle = t.text.titleMedium.withWeight(QFont::DemiBold).withColor(t.scheme.onSurface);
    return t;
}

namespace detail {

Route *makeDesktopPageSheetRoute(QWidget *page, const QString &routeName, QSize size)
{
    RoundedFrame *frame = desktopDialogPanel(page, QStringLiteral("desktopPageSheet"));
    // The 0 stands where the dialog route passes its margin: a sheet is given its size outright,
    // without a distance to keep from the edges.
    return new CenteredRoute(frame, desktopDialogOptions(routeName, true, true), size, 0, true);
}

Route *makeDesktopPageDialogRoute(QWidget *content, const QString &routeName)
{
    RoundedFrame *frame = desktopDialogPanel(content, QStringLiteral("desktopPageDialog"));
    // Messages the dialog raises show inside it, not behind the barrier.
    new SnackBarHost(content);
    return new CenteredRoute(frame,
        desktopDialogOptions(routeName, true, true),
        kDesktopPageDialogMaxSize,
        kDesktopPageDialogMargin);
}

} // namespace detail

} // namespace mosalo
