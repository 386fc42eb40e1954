#pragma once

#include "styles/app_theme.h"

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace mosalo::test {

class ScreenFixture;

// The folder screenshots are written to: the environment variable MOSALO_SCREENSHOT_DIR, or
// the empty text when no screenshots are asked for.
[[nodiscard]] QString screenshotFolder();

// Grabs `widget` and writes <screenshotFolder()>/<name>.png when screenshots are asked for;
// does nothing otherwise, so ordinary test runs write no files. A picture that cannot be
// written is reported as a warning.
void saveScreenshot(QWidget *widget, const QString &name);

// One way of showing every scene: a theme mode and a language.
struct ScreenshotVariant {
    QString name; // "light", "dark", "de": the end of every file name
    ThemeMode mode = ThemeMode::light;
    QString language;
};

// The variants every scene is written in: light and dark in English, and light in German.
[[nodiscard]] const QList<ScreenshotVariant> &screenshotVariants();

// What a scene's builder is given: a screen fixture set to the variant (theme, language, a
// shown navigator window) and a way to save pictures. Each picture is named
// "<shot>_<variant>" ("sponsor_ruby_dark"), after the widget's animations settled.
class ScreenshotScene final {
public:
    ScreenshotScene(ScreenFixture &screen, ScreenshotVariant variant);

    [[nodiscard]] ScreenFixture &screen() const { return screen_; }
    [[nodiscard]] const ScreenshotVariant &variant() const { return variant_; }

    void save(QWidget *widget, const QString &shot);
    // The file names (without folder) of the pictures that could not be written.
    [[nodiscard]] const QStringList &failures() const { return failures_; }

private:
    ScreenFixture &screen_;
    ScreenshotVariant variant_;
    QStringList failures_;
};

using ScreenshotSceneBuilder = std::function<void(ScreenshotScene &)>;

// Registers a scene with the test program it is linked into. scripts/screenshots runs every
// test program with "-class ScreenshotScenes", which builds each scene once per variant.
bool registerScreenshotScene(const char *name, ScreenshotSceneBuilder builder);

} // namespace mosalo::test

// Registers a screenshot scene, in the test file of the screen it shows:
//   MOSALO_SCREENSHOT_SCENE(SponsorPage, [](mosalo::test::ScreenshotScene &scene) { ... })
#define MOSALO_SCREENSHOT_SCENE(Name, builder)                                                     \
    namespace {                                                                                    \
    [[maybe_unused]] const bool screenshotScene##Name                                              \
        = mosalo::test::registerScreenshotScene(#Name, builder);                                   \
    }
