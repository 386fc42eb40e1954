/*
 * Checks the colours, text styles and fonts of the application, and how a theme reaches open
 * views. The desktop theme is derived from an application theme by desktopThemeFrom, so one table
 * can test both with the same row format. An AppTheme holds the two side by side, picks light or
 * dark from its mode and the system, and answers each view with one of them. Two tests change
 * state shared by the whole program, the locator and the application's palette and style sheet,
 * and both put it back.
 */
#include "styles/app_fonts.h"
#include "styles/app_theme.h"
#include "styles/status_colors.h"
#include "support/test_registry.h"
#include "utils/locator.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QRawFont>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>
#include <stdexcept>

using namespace mosalo;

namespace {
using Role = std::function<QColor(const ThemeData &)>;
} // namespace
// A table column holds the function that reads a colour, so a row can test a plain field, a
// computed colour or a derived theme alike.
Q_DECLARE_METATYPE(Role)

class AppThemeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One table for the application themes and the desktop theme derived from each.
    void themesFillTheirRoles_data()
    {
        // Colours are written 0xAARRGGBB, with the alpha first.
        QTest::addColumn<Role>("role");
        QTest::addColumn<QRgb>("light");
        QTest::addColumn<QRgb>("dark");
        const auto app = [](Role r) { return r; };
        // QTest takes a value's type from the argument and wants it to match the column. The Role
        // parameter turns a bare lambda into that type before it is added.
        auto row = [](const char *name, Role role, QRgb light, QRgb dark) {
            QTest::newRow(name) << role << light << dark;
        };
        row("app primary",
            app([](const ThemeData &t) { return t.scheme.primary; }),
            0xFFEC00BE,
            0xFFF54BC7);
        row(
            "app secondary",
            [](const ThemeData &t) { return t.scheme.secondary; },
            0xFFEC00BE,
            0xFFF54BC7);
        row(
            "app error", [](const ThemeData &t) { return t.scheme.error; }, 0xFFFF5252, 0xFFFF5252);
        row(
            "app surface",
            [](const ThemeData &t) { return t.scheme.surface; },
            0xFFFFFFFF,
            0xFF1E1E1E);
        row(
            "app background",
            [](const ThemeData &t) { return t.scaffoldBackground; },
            0xFFFFFFFF,
            0xFF121212);
        row(
            "app bar",
            [](const ThemeData &t) { return t.appBarBackground; },
            0xFFEC00BE,
            0xFF2D1F2B);
        row(
            "app bar icons",
            [](const ThemeData &t) { return t.appBarIcons; },
            0xFFFFFFFF,
            0xFFFF79C6);
        row(
            "dividers", [](const ThemeData &t) { return t.divider; }, 0xFFBDBDBD, 0xFF616161);
        row(
            "field label",
            [](const ThemeData &t) { return t.field.label; },
            0xFF616161,
            0xFFB0B0B0);
        row(
            "field underline focused",
            [](const ThemeData &t) { return t.field.borderFocused; },
            0xFFEC00BE,
            0xFFF54BC7);
        // In the light theme this differs from the scheme's error colour, 0xFFFF5252; in the dark
        // theme the two are the same.
        row(
            "field underline error",
            [](const ThemeData &t) { return t.field.borderError; },
            0xFFF44336,
            0xFFFF5252);
        row(
            "raised button disabled text",
            [](const ThemeData &t) { return t.raisedButton.disabledForeground; },
            0xFFE0E0E0,
            0xFF757575);
        row(
            "headline large",
            [](const ThemeData &t) { return t.text.headlineLarge.color; },
            0xFF303133,
            0xFFE0E0E0);
        row(
            "body small",
            [](const ThemeData &t) { return t.text.bodySmall.color; },
            0xFF848485,
            0xFFB0B0B0);
        // A computed colour, not a field: in the light theme it equals the primary, in the dark
        // theme the app bar's icons, 0xFFFF79C6, and not the primary, 0xFFF54BC7.
        row(
            "picker accent",
            [](const ThemeData &t) { return currencyAccentOf(t); },
            0xFFEC00BE,
            0xFFFF79C6);

        // Derives the desktop theme first and reads the role from the result. The role is captured
        // by value because the returned function outlives this call, and it returns its colour by
        // value, so nothing points into the temporary theme.
        const auto desk = [](Role r) -> Role {
            return [r](const ThemeData &t) { return r(desktopThemeFrom(t)); };
        };
        row("desktop surface",
            desk([](const ThemeData &t) { return t.scheme.surface; }),
            0xFFF7F7F9,
            0xFF0A0A0B);
        row("desktop page background",
            desk([](const ThemeData &t) { return t.scaffoldBackground; }),
            0xFFF7F7F9,
            0xFF0A0A0B);
        // The containers grow lighter step by step only in the dark theme. In the light one low is
        // darker than the surface, the next two are white and the highest is the darkest, so a
        // container's name does not tell its brightness.
        row("desktop container low",
            desk([](const ThemeData &t) { return t.scheme.surfaceContainerLow; }),
            0xFFEFEFF3,
            0xFF121216);
        row("desktop container",
            desk([](const ThemeData &t) { return t.scheme.surfaceContainer; }),
            0xFFFFFFFF,
            0xFF15151A);
        // Canvas, field fill and menu share the colour of the plain container, in both themes.
        row("desktop canvas",
            desk([](const ThemeData &t) { return t.canvas; }),
            0xFFFFFFFF,
            0xFF15151A);
        row("desktop container high",
            desk([](const ThemeData &t) { return t.scheme.surfaceContainerHigh; }),
            0xFFFFFFFF,
            0xFF1A1A20);
        row("desktop container highest",
            desk([](const ThemeData &t) { return t.scheme.surfaceContainerHighest; }),
            0xFFE3E3E9,
            0xFF2C2C34);
        row("desktop divider",
            desk([](const ThemeData &t) { return t.divider; }),
            0xFFE6E6EA,
            0xFF1C1C22);
        row("desktop outline variant",
            desk([](const ThemeData &t) { return t.scheme.outlineVariant; }),
            0xFFD9D9DF,
            0xFF26262D);
        row("desktop on-surface",
            desk([](const ThemeData &t) { return t.scheme.onSurface; }),
            0xFF1A1A1F,
            0xFFF2F2F4);
        row("desktop on-surface variant",
            desk([](const ThemeData &t) { return t.scheme.onSurfaceVariant; }),
            0xFF5F5F68,
            0xFFA5A5AE);
        row("desktop outline",
            desk([](const ThemeData &t) { return t.scheme.outline; }),
            0xFF8E8E97,
            0xFF6E6E77);
        // The accent passes through the derivation unchanged, while the surfaces are replaced: the
        // dark surface goes from 0xFF1E1E1E to 0xFF0A0A0B.
        row("desktop keeps primary",
            desk([](const ThemeData &t) { return t.scheme.primary; }),
            0xFFEC00BE,
            0xFFF54BC7);
        row("desktop field fill",
            desk([](const ThemeData &t) { return t.field.fill; }),
            0xFFFFFFFF,
            0xFF15151A);
        row("desktop focused field",
            desk([](const ThemeData &t) { return t.field.borderFocused; }),
            0xFFEC00BE,
            0xFFF54BC7);
        // A focused field with an error shows the error colour, not the primary.
        row("desktop field error",
            desk([](const ThemeData &t) { return t.field.borderError; }),
            0xFFFF5252,
            0xFFFF5252);
        // The hint has the colour of the desktop outline, not the application's label colour.
        row("desktop hint",
            desk([](const ThemeData &t) { return t.field.hint.color; }),
            0xFF8E8E97,
            0xFF6E6E77);
        // A selected segment stands on the highest container's colour, and its text below has the
        // on-surface variant's.
        row("desktop selected segment",
            desk([](const ThemeData &t) { return t.segment.selectedBackground; }),
            0xFFE3E3E9,
            0xFF2C2C34);
        row("desktop segment text",
            desk([](const ThemeData &t) { return t.segment.foreground; }),
            0xFF5F5F68,
            0xFFA5A5AE);
        row("desktop menu",
            desk([](const ThemeData &t) { return t.menu.background; }),
            0xFFFFFFFF,
            0xFF15151A);
    }
    void themesFillTheirRoles()
    {
        QFETCH(Role, role);
        QFETCH(QRgb, light);
        QFETCH(QRgb, dark);
        // Each row runs its function on both themes. Comparing rgba() includes the alpha, so a
        // translucent colour fails even when its red, green and blue are right.
        QCOMPARE(role(appThemeLight()).rgba(), light);
        QCOMPARE(role(appThemeDark()).rgba(), dark);
    }

    void desktopThemeKeepsTextStylesAndShapesFields()
    {
        const ThemeData desk = desktopThemeFrom(appThemeDark());
        // Text styles are carried over although the desktop has its own on-surface colour: the
        // dark large headline stays 0xFFE0E0E0 beside an on-surface of 0xFFF2F2F4.
        QCOMPARE(desk.text, appThemeDark().text);
        QVERIFY(desk.isDark());
        QVERIFY(desk.field.outlined);
        QCOMPARE(desk.field.radius, 7);
        QCOMPARE(desk.field.padding, 10);
        QCOMPARE(desk.menu.radius, 8);
        QCOMPARE(desk.segment.label.weight, QFont::Medium);
        // Deriving twice must change nothing, so a derived value may not depend on one that the
        // derivation itself replaces with something else.
        QCOMPARE(desktopThemeFrom(desk), desk);
    }

    void textRolesHaveTheirSizes()
    {
        // Binding to a member keeps a temporary theme alive for the whole test, should the
        // function return one by value.
        const TextTheme &t = appThemeLight().text;
        // The headline sizes run against their names: large is the smallest at 16 pixels and small
        // the largest at 20.
        QCOMPARE(t.headlineLarge.pixelSize, 16);
        QCOMPARE(t.headlineMedium.pixelSize, 18);
        QCOMPARE(t.headlineSmall.pixelSize, 20);
        QCOMPARE(t.headlineSmall.lineHeight, 1.0);
        QCOMPARE(t.titleMedium.pixelSize, 16);
        QCOMPARE(t.titleSmall.pixelSize, 14);
        QCOMPARE(t.bodySmall.pixelSize, 12);
        // The style's own size and the program's font family must both arrive in the QFont built
        // from it.
        QCOMPARE(t.bodySmall.font().pixelSize(), 12);
        QCOMPARE(t.bodySmall.font().family(), uiFontFamily());
    }

    void followsTheModeAndTheSystem()
    {
        // In the system mode the second argument decides, so the theme starts light and turns dark
        // with the system below.
        AppTheme theme(ThemeMode::system, false);
        QSignalSpy changed(&theme, &AppTheme::changed);
        QVERIFY(!theme.isDark());
        theme.setSystemDark(true);
        QVERIFY(theme.isDark());
        // Both sets of roles follow the same switch, so neither may stay light when the other
        // turns dark.
        QCOMPARE(theme.desktop().scheme.surface.rgba(), 0xFF0A0A0Bu);
        QCOMPARE(theme.app().scheme.primary.rgba(), 0xFFF54BC7u);
        theme.setMode(ThemeMode::light);
        QVERIFY(!theme.isDark());
        theme.setSystemDark(false); // no change in the light mode
        theme.setMode(ThemeMode::dark);
        // Four setters have run but only three count: the system turning dark, the light mode and
        // the dark mode. The system turning light again was hidden by the light mode.
        QCOMPARE(changed.count(), 3);
    }

    void ofAnswersWithTheRegisteredThemeAndRefusesWithoutOne()
    {
        // The name and class of this view are expected in the error text, which tells a maintainer
        // where the theme was asked for.
        QWidget view;
        view.setObjectName(QStringLiteral("statsPage"));
        // This holds only while the locator has no theme, so no earlier test may leave one
        // registered.
        try {
            (void)AppTheme::of(&view);
            QFAIL("a theme was found before one was registered");
        } catch (const std::logic_error &error) {
            QVERIFY2(
                QString::fromUtf8(error.what()).contains(u"QWidget \"statsPage\""), error.what());
        }
        auto &theme = locator().emplace<AppTheme>(ThemeMode::dark);
        // Addresses are compared, so an equal copy of the theme would not pass.
        QCOMPARE(&AppTheme::of(&view), &theme);
        QCOMPARE(&AppTheme::of(), &theme);
        // The locator outlives this test, and a theme left in it would be found by the tests that
        // follow. The reference above is not to be used after this.
        locator().unregister<AppTheme>();
    }

    // A mark for the application roles holds for the marked view and everything inside it.
    void viewsInsideAMarkPaintWithTheApplicationRoles()
    {
        const AppTheme theme(ThemeMode::dark);
        QWidget window;
        auto *sheet = new QWidget(&window);
        auto *row = new QWidget(sheet);
        // The same view is asked before and after the mark, so an answer remembered from the first
        // call would fail the later check.
        QCOMPARE(&theme.rolesFor(row), &theme.desktop());
        QCOMPARE(&theme.rolesFor(nullptr), &theme.desktop());
        // Only the sheet is marked. The row finds the mark through its parent, while the window
        // above the sheet keeps the desktop roles.
        useAppRoles(sheet);
        QCOMPARE(&theme.rolesFor(row), &theme.app());
        QCOMPARE(&theme.rolesFor(sheet), &theme.app());
        QCOMPARE(&theme.rolesFor(&window), &theme.desktop());
    }

    // The application's palette and style sheet follow every change of the applied theme, in
    // the roles of each view, and go back to what they were when the theme goes.
    void appliedThemeRestylesOpenViewsAtOnce()
    {
        // Taken before the theme exists, as the last two checks need the state from before
        // apply().
        const QString sheetBefore = qApp->styleSheet();
        const QRgb windowBefore = QApplication::palette().color(QPalette::Window).rgba();
        // Held by pointer so that it can be destroyed while the window is still open. If a check
        // fails midway, leaving the function destroys it as well.
        auto theme = std::make_unique<AppTheme>(ThemeMode::light);
        QWidget window;
        auto *desk = new QLabel(QStringLiteral("desktop"), &window);
        auto *sheet = new QWidget(&window);
        useAppRoles(sheet);
        auto *inSheet = new QLabel(QStringLiteral("sheet"), sheet);
        // Shown before the theme is applied, so the new colours have to reach views that are
        // already open.
        window.show();
        // Reads the colour the label would paint its text with, after palette and style sheet have
        // both had their say.
        const auto text = [](const QLabel *label) {
            return label->palette().color(label->foregroundRole()).rgba();
        };

        theme->apply();
        QVERIFY(theme->isApplied());
        QCOMPARE(QApplication::palette().color(QPalette::Window).rgba(), 0xFFF7F7F9u);
        QCOMPARE(text(desk), 0xFF1A1A1Fu); // desktop on-surface
        // Both labels live in one window under one application palette; the mark on the sheet
        // alone makes this one black instead of 0xFF1A1A1F.
        QCOMPARE(text(inSheet), 0xFF000000u); // application on-surface
        theme->setMode(ThemeMode::dark);
        QCOMPARE(QApplication::palette().color(QPalette::Window).rgba(), 0xFF0A0A0Bu);
        QCOMPARE(text(desk), 0xFFF2F2F4u);
        QCOMPARE(text(inSheet), 0xFFFFFFFFu);

        // Destroying the theme is what restores the application; no other call is needed.
        theme.reset();
        QCOMPARE(qApp->styleSheet(), sheetBefore);
        QCOMPARE(QApplication::palette().color(QPalette::Window).rgba(), windowBefore);
    }

    void colorsEveryStatus()
    {
        QCOMPARE(getStatusColor(ProjectStatusTypes::wishList).rgba(), 0xFF9C27B0u);
        QCOMPARE(getStatusColor(ProjectStatusTypes::onHold).rgba(), 0xFFFFA000u);
        QCOMPARE(getStatusColor(ProjectStatusTypes::completedGifted).rgba(), 0xFFEC00BEu);
        QCOMPARE(getStatusColor(ProjectStatusTypes::abandoned).rgba(), 0xFF607D8Bu);
        QSet<QRgb> distinct;
        for (ProjectStatusTypes status : enumValues<ProjectStatusTypes>())
            distinct.insert(getStatusColor(status).rgba());
        // Nine statuses must give nine colours, so a new status needs a colour of its own and a
        // higher number here.
        QCOMPARE(distinct.size(), 9);
    }

    void storesThemeModesByName()
    {
        QCOMPARE(toStoredName(ThemeMode::dark), QStringLiteral("dark"));
        QCOMPARE(themeModeFromStoredName(QStringLiteral("light")), ThemeMode::light);
        // Names match by exact case, and an unknown one gives no mode rather than a default.
        QCOMPARE(themeModeFromStoredName(QStringLiteral("Dark")), std::nullopt);
    }

    void shipsAUiFontWithTabularDigitsAndTheIconFont()
    {
        QVERIFY(uiFontFamily().contains(QStringLiteral("Noto Sans")));
        QFont font(uiFontFamily());
        font.setPixelSize(20);
        const QFontMetrics metrics(font);
        // QFontInfo reports the font that was really matched, while QFont repeats the family asked
        // for even when it is not there.
        QVERIFY(QFontInfo(font).family().contains(QStringLiteral("Noto Sans")));
        // Equal widths keep columns of figures aligned and stop a changing number from shifting
        // the text beside it.
        const int width = metrics.horizontalAdvance(QLatin1Char('0'));
        for (char digit = '1'; digit <= '9'; ++digit)
            QCOMPARE(metrics.horizontalAdvance(QLatin1Char(digit)), width);

        QFont icons(iconFontFamily());
        icons.setPixelSize(24);
        // QRawFont looks at this one font without fallback, so a glyph from another installed font
        // cannot make the check pass.
        QVERIFY(QRawFont::fromFont(icons).supportsCharacter(QChar(0xE87D))); // favorite
    }

    // An emoji in a kit's name is drawn in colour from the system's emoji font, reached by the
    // fallback from the program's text font, not as an empty box in the text colour.
    void emojiInTextAreDrawnInColour()
    {
        QFont font(uiFontFamily());
        font.setPixelSize(32);
        QImage image(96, 64, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so the fill must come before the drawing and the
        // count.
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("\U0001F338")); // 🌸
        painter.end();
        int coloured = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                coloured += image.pixelColor(x, y).hsvSaturation() > 40 ? 1 : 0;
        }
        QVERIFY2(coloured > 200, qPrintable(QString::number(coloured)));
    }
};

MOSALO_TEST(AppThemeTest)
#include "app_theme_test.moc"
