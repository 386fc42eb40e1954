#include "desktop/widgets/desktop_page_routes.h"

#include "styles/app_theme.h"
#include "styles/theme_style_sheet.h"
#include "widgets/rounded_frame.h"
#include "widgets/snack_bar.h"

namespace mosalo {

namespace {

constexpr int kPanelRadius = 12;

// Keeps a panel's frame and content in the desktop theme across theme changes.
void styleAndFollow(RoundedFrame *frame, QWidget *content, const AppTheme &theme, bool pageSheet)
{
    auto restyle = [frame, content, &theme, pageSheet] {
        const ThemeData desk = pageSheet ? pageSheetThemeFrom(theme.desktop()) : theme.desktop();
        frame->setLook({desk.scheme.surface, desk.scheme.outlineVariant, kPanelRadius, false});
        applyTheme(content, desk);
    };
    QObject::connect(&theme, &AppTheme::changed, frame, restyle);
    restyle();
}

Route::Options dialogOptions(const QString &routeName, const AppTheme &theme)
{
    Route::Options options;
    options.name = routeName;
    options.barrierColor = theme.desktop().barrier;
    options.barrierDismissible = true;
    options.escapeDismisses = true;
    return options;
}

} // namespace

ThemeData pageSheetThemeFrom(const ThemeData &desktopTheme)
{
    ThemeData t = desktopTheme;
    t.appBarBackground = t.scheme.surfaceContainerLow;
    t.appBarIcons = t.scheme.onSurface;
    t.appBarTitle = t.text.titleMedium.withWeight(QFont::DemiBold).withColor(t.scheme.onSurface);
    return t;
}

Route *makeDesktopPageSheetRoute(QWidget *page, const AppTheme &theme, const QString &routeName,
                                 QSize size)
{
    auto *frame = new RoundedFrame(page, {});
    frame->setObjectName(QStringLiteral("desktopPageSheet"));
    styleAndFollow(frame, page, theme, true);
    return new CenteredRoute(frame, dialogOptions(routeName, theme), size, 0, true);
}

Route *makeDesktopPageDialogRoute(QWidget *content, const AppTheme &theme,
                                  const QString &routeName)
{
    auto *frame = new RoundedFrame(content, {});
    frame->setObjectName(QStringLiteral("desktopPageDialog"));
    styleAndFollow(frame, content, theme, false);
    // Messages the dialog raises show inside it, not behind the barrier.
    new SnackBarHost(content, theme);
    return new CenteredRoute(frame, dialogOptions(routeName, theme), kDesktopPageDialogMaxSize,
                             kDesktopPageDialogMargin);
}

} // namespace mosalo
