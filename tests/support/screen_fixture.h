#pragma once

#include "styles/app_theme.h"
#include "support/navigator_window.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

namespace mosalo {
class LocalizationScope;
}

namespace mosalo::test {

struct ScreenOptions {
    QSize windowSize { 1100, 760 };
    ThemeMode themeMode = ThemeMode::light;
    QString language = QStringLiteral("en");
    QString firstRouteName = QStringLiteral("Home");
};

// What a screen test stands on: a clean locator holding the theme (AppTheme) and the texts
// (LocalizationScope, English unless asked otherwise), a shown window with a navigator over it
// whose screen views are recorded, and QStandardPaths in test mode so that nothing is written
// to the user's real folders. The locator is reset when the fixture is made and when it goes,
// so a test registers its own singletons (a ManualClock, preferences) after making it.
class ScreenFixture final {
public:
    explicit ScreenFixture(ScreenOptions options = {});
    ~ScreenFixture();
    ScreenFixture(const ScreenFixture &) = delete;
    ScreenFixture &operator=(const ScreenFixture &) = delete;

    [[nodiscard]] QWidget *window() const { return window_->window.get(); }
    [[nodiscard]] Navigator &navigator() const { return *window_->navigator; }
    [[nodiscard]] AppTheme &theme() const { return *theme_; }
    [[nodiscard]] LocalizationScope &localization() const { return *localization_; }

    // Installs the catalogue of another language ("de"), as the settings would.
    void setLanguage(const QString &code);

    // The route names the navigator reported as screen views, oldest first.
    [[nodiscard]] const QStringList &screenViews() const { return *screenViews_; }

private:
    std::shared_ptr<QStringList> screenViews_;
    AppTheme *theme_ = nullptr;
    LocalizationScope *localization_ = nullptr;
    std::unique_ptr<NavigatorWindow> window_;
};

} // namespace mosalo::test
