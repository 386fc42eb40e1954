/*
 * Keeps a list of screenshot scenes and runs each as a test in every variant of theme and
 * language. Registering a scene stores its builder, and the first registration also registers the
 * test class. For each data row the test makes a screen fixture for the variant and passes a
 * ScreenshotScene to the builder, whose saves write PNG files and note those that failed. The row
 * fails at the end if any were noted.
 */
#include "support/screenshots.h"

#include "support/screen_fixture.h"
#include "support/test_registry.h"

#include <QDir>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <utility>
#include <vector>

namespace mosalo::test {

namespace {

struct RegisteredScene {
    // Only the pointer is kept, so the text must live until the data rows are made, as a string
    // literal does.
    const char *name;
    ScreenshotSceneBuilder build;
};

std::vector<RegisteredScene> &registeredScenes()
{
    // Made on the first call, so the list is ready even for a scene registered during static
    // initialization.
    static std::vector<RegisteredScene> scenes;
    return scenes;
}

// Writes the picture and says whether it could.
bool writeScreenshot(QWidget *widget, const QString &name)
{
    const QString folder = screenshotFolder();
    // With no folder set nothing is written and this counts as success, so tests can save pictures
    // unconditionally.
    if (folder.isEmpty())
        return true;
    if (!QDir().mkpath(folder)) {
        qWarning("Could not make the screenshot folder %s", qPrintable(folder));
        return false;
    }
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!widget->grab().save(path)) {
        qWarning("Could not write the screenshot %s", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

QString screenshotFolder()
{
    return qEnvironmentVariable("MOSALO_SCREENSHOT_DIR");
}

// Drops the result: a failed write leaves a warning but does not fail the calling test.
void saveScreenshot(QWidget *widget, const QString &name)
{
    writeScreenshot(widget, name);
}

const QList<ScreenshotVariant> &screenshotVariants()
{
    // Data rows refer to these by index, and the names end up in row and file names. German is
    // taken in the light theme only, so a scene gives three rows.
    static const QList<ScreenshotVariant> variants {
        { QStringLiteral("light"), ThemeMode::light, QStringLiteral("en") },
        { QStringLiteral("dark"), ThemeMode::dark, QStringLiteral("en") },
        { QStringLiteral("de"), ThemeMode::light, QStringLiteral("de") },
    };
    return variants;
}

ScreenshotScene::ScreenshotScene(ScreenFixture &screen, ScreenshotVariant variant)
    : screen_(screen)
    , variant_(std::move(variant))
{
}

void ScreenshotScene::save(QWidget *widget, const QString &shot)
{
    // Let layouts, style changes and entry animations (a popover's fade) finish first.
    QEventLoop settle;
    QTimer::singleShot(250, &settle, &QEventLoop::quit);
    settle.exec();
    // The shot "list" in the dark variant becomes "list_dark", written as list_dark.png. Reusing a
    // shot name within a variant overwrites the earlier picture.
    const QString name = shot + QLatin1Char('_') + variant_.name;
    // A failure is only noted here, so the scene's remaining shots are still taken.
    if (!writeScreenshot(widget, name))
        failures_ << name;
}

// Builds every scene of the program in every variant, as one data row each; run with
// "-class ScreenshotScenes" and MOSALO_SCREENSHOT_DIR set (scripts/screenshots does both).
class ScreenshotScenes final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase skips the whole class, so no scene is built in an ordinary run.
        if (screenshotFolder().isEmpty())
            QSKIP("MOSALO_SCREENSHOT_DIR is not set: no screenshots asked for");
    }

    void scene_data()
    {
        QTest::addColumn<int>("scene");
        QTest::addColumn<int>("variant");
        const auto &scenes = registeredScenes();
        for (int s = 0; s < static_cast<int>(scenes.size()); ++s) {
            for (int v = 0; v < screenshotVariants().size(); ++v) {
                // Two scenes give six rows; s = 1, v = 2 is the second scene in German, tagged
                // with its name and "/de".
                const QByteArray row
                    = QByteArray(scenes[s].name) + '/' + screenshotVariants()[v].name.toUtf8();
                QTest::newRow(row.constData()) << s << v;
            }
        }
    }

    void scene()
    {
        QFETCH(int, scene);
        QFETCH(int, variant);
        const ScreenshotVariant &chosen = screenshotVariants()[variant];
        ScreenOptions options;
        options.themeMode = chosen.mode;
        options.language = chosen.language;
        // A new fixture for each row resets the locator, so singletons registered there by one
        // scene do not reach the next.
        ScreenFixture screen(options);
        ScreenshotScene shots(screen, chosen);
        registeredScenes()[static_cast<std::size_t>(scene)].build(shots);
        QVERIFY2(shots.failures().isEmpty(),
            qPrintable(QStringLiteral("not written: ") + shots.failures().join(u", ")));
    }
};

bool registerScreenshotScene(const char *name, ScreenshotSceneBuilder builder)
{
    // The class that runs the scenes is registered with the first scene, so that a program
    // without scenes has none.
    if (registeredScenes().empty())
        registerTest(
            "ScreenshotScenes", [] { return std::unique_ptr<QObject>(new ScreenshotScenes); });
    // Must come after the empty check above, which would otherwise never see the first scene.
    registeredScenes().push_back({ name, std::move(builder) });
    return true;
}

} // namespace mosalo::test

#include "screenshots.moc"
