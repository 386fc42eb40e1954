#include "desktop/widgets/desktop_page_routes.h"

#include "styles/app_theme.h"
#include "widgets/rounded_frame.h"
#include "widgets/snack_bar.h"

namespace mosalo {

namespace {

constexpr int kPanelRadius = 12;

// The panel of page sheets and page dialogs, in the roles it paints with, following the theme.
RoundedFrame *panel(QWidget *content, const QString &objectName)
{
    auto *frame = new RoundedFrame(content, [](const ThemeData &roles) {
        return RoundedFrame::Look {
            roles.scheme.surface, roles.scheme.outlineVariant, kPanelRadius, false
        };
    });
    frame->setObjectName(objectName);
    return frame;
}

Route::Options dialogOptions(const QString &routeName)
{
    Route::Options options;
    options.name = routeName;
    options.barrierColor = AppTheme::of().desktop().barrier;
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

namespace detail {

Route *makeDesktopPageSheetRoute(QWidget *page, const QString &routeName, QSize size)
{
    RoundedFrame *frame = panel(page, QStringLiteral("desktopPageSheet"));
    return new CenteredRoute(frame, dialogOptions(routeName), size, 0, true);
}

Route *makeDesktopPageDialogRoute(QWidget *content, const QString &routeName)
{
    RoundedFrame *frame = panel(content, QStringLiteral("desktopPageDialog"));
    // Messages the dialog raises show inside it, not behind the barrier.
    new SnackBarHost(content);
    return new CenteredRoute(
        frame, dialogOptions(routeName), kDesktopPageDialogMaxSize, kDesktopPageDialogMargin);
}

} // namespace detail

} // namespace mosalo
