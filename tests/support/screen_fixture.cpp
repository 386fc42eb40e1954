#include "support/screen_fixture.h"

#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "utils/clock.h"
#include "utils/locator.h"

#include <QStandardPaths>

namespace mosalo::test {

ScreenFixture::ScreenFixture(ScreenOptions options)
    : screenViews_(std::make_shared<QStringList>())
{
    QStandardPaths::setTestModeEnabled(true);
    locator().reset();
    // A clock a test put in lives as long as its screen.
    setAppClock(nullptr);
    theme_ = &locator().emplace<AppTheme>(options.themeMode);
    theme_->apply();
    localization_ = &locator().emplace<LocalizationScope>();
    localization_->install(lookupAppLocalizations(options.language));
    window_ = std::make_unique<NavigatorWindow>(options.windowSize,
        options.firstRouteName,
        [views = screenViews_](const QString &routeName) { views->append(routeName); });
}

ScreenFixture::~ScreenFixture()
{
    // The window and its routes go first: their views may still ask for the theme and texts.
    window_.reset();
    locator().reset();
    setAppClock(nullptr);
}

void ScreenFixture::setLanguage(const QString &code)
{
    localization_->install(lookupAppLocalizations(code));
}

} // namespace mosalo::test
