/*
 * Builds the light and dark application themes from fixed colours, derives a desktop theme from
 * each, and keeps the running QApplication in step with the one in effect. buildAppTheme supplies
 * the base that desktopThemeFrom copies and overrides, and AppTheme holds both desktop results. A
 * change of mode or system appearance goes through update, which acts further when the effective
 * brightness flips: it refreshes the application if apply was called, then emits changed. Views
 * find the theme through a process-wide pointer that the constructor sets, so an AppTheme must
 * exist before the first AppTheme::of.
 */
#include "styles/app_theme.h"

#include "styles/app_fonts.h"
#include "styles/theme_style_sheet.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

#include <stdexcept>

namespace mosalo {

namespace {

// Colours here are written 0xAARRGGBB; the leading FF makes them opaque.
constexpr QRgb kBrandLight = 0xFFEC00BE;
constexpr QRgb kBrandDark = 0xFFF54BC7;
constexpr QRgb kPinkAccent = 0xFFFF79C6;
constexpr QRgb kRedAccent = 0xFFFF5252;

// fromRgba keeps the alpha byte, whereas constructing a QColor directly from a QRgb ignores it.
QColor argb(QRgb value)
{
    return QColor::fromRgba(value);
}

TextStyle style(int size, QFont::Weight weight, QRgb color, double lineHeight = 0.0)
{
    return TextStyle { size, weight, argb(color), lineHeight, 0.0 };
}

// The text roles the themes name; the others keep Material 3's sizes in the scheme's colours.
TextTheme textTheme(bool dark)
{
    // Sizes do not follow the role names: headlineLarge is 16 pixels, headlineMedium 18 and
    // headlineSmall 20.
    const QRgb strong = dark ? 0xFFE0E0E0 : 0xFF303133;
    const QRgb muted = dark ? 0xFFB0B0B0 : 0xFF848485;
    const QRgb onSurface = dark ? 0xFFFFFFFF : 0xFF000000;
    const QRgb onSurfaceVariant = dark ? 0xFFCAC4D0 : 0xFF49454F;
    TextTheme text;
    text.headlineLarge = style(16, QFont::Medium, strong);
    text.headlineMedium = style(18, QFont::Medium, muted);
    text.headlineSmall = style(20, QFont::Medium, strong, 1.0);
    text.titleLarge = style(22, QFont::Normal, onSurface);
    text.titleMedium = style(16, QFont::Normal, strong);
    text.titleSmall = style(14, QFont::Normal, strong);
    text.bodyLarge = style(16, QFont::Normal, onSurface);
    text.bodyMedium = style(14, QFont::Normal, onSurface);
    text.bodySmall = style(12, QFont::Normal, muted);
    text.labelLarge = style(14, QFont::Medium, onSurface);
    text.labelMedium = style(12, QFont::Medium, onSurfaceVariant);
    text.labelSmall = style(11, QFont::Medium, onSurfaceVariant);
    return text;
}

ThemeData buildAppTheme(bool dark)
{
    using namespace Greys;
    const QRgb brand = dark ? kBrandDark : kBrandLight;
    ThemeData t;
    // A reference into t, so writes to s fill the theme itself. The scheme comes first because
    // later roles read it.
    ColorScheme &s = t.scheme;
    s.brightness = dark ? Brightness::dark : Brightness::light;
    s.primary = s.secondary = argb(brand);
    s.onPrimary = s.onSecondary = Qt::white;
    // Material 3's inverse primary of a light magenta scheme; the dark theme names its own.
    s.inversePrimary = dark ? argb(kBrandLight) : argb(0xFFFFAEE4);
    s.error = argb(kRedAccent);
    s.onError = Qt::white;
    s.surface = dark ? argb(0xFF1E1E1E) : QColor(Qt::white);
    s.onSurface = dark ? QColor(Qt::white) : QColor(Qt::black);
    // All the container levels share the surface colour here, 0xFF1E1E1E in the dark theme;
    // desktopThemeFrom is what tells them apart.
    s.surfaceContainerLowest = s.surfaceContainerLow = s.surfaceContainer = s.surface;
    s.surfaceContainerHigh = s.surfaceContainerHighest = s.surface;
    s.onSurfaceVariant = argb(dark ? 0xFFCAC4D0 : 0xFF49454F);
    s.outline = argb(dark ? 0xFF938F99 : 0xFF79747E);
    s.outlineVariant = argb(dark ? 0xFF49454F : 0xFFCAC4D0);

    t.text = textTheme(dark);
    t.scaffoldBackground = dark ? argb(0xFF121212) : QColor(Qt::white);
    t.canvas = t.scaffoldBackground;
    t.onBackground = s.onSurface;
    t.divider = argb(dark ? grey700 : grey400);
    t.dividerThickness = 1;
    t.progressTrack
        = dark ? withOpacity(argb(0xFFFFFFFF), 0.14) : withOpacity(argb(0xFF000000), 0.10);
    t.textSelection = argb(dark ? grey800 : grey50);
    t.fabBackground = argb(brand);
    t.fabForeground = Qt::white;
    t.appBarBackground = argb(dark ? 0xFF2D1F2B : kBrandLight);
    t.appBarIcons = dark ? argb(kPinkAccent) : QColor(Qt::white);
    t.appBarTitle = style(20, QFont::Medium, 0xFFFFFFFF);
    t.tabLabel = Qt::white;
    t.card = s.surface;
    t.bottomSheet = dark ? argb(0xFF1E1E1E) : QColor(Qt::white);
    // The dark accent is the lighter pink 0xFFFF79C6, not the dark primary 0xFFF54BC7; in the
    // light theme accent and primary are the same.
    t.accent = dark ? argb(kPinkAccent) : s.primary;
    t.barrier = withOpacity(argb(0xFF000000), 0.54);
    t.shadow = dark ? withOpacity(argb(0xFF000000), 0.6) : withOpacity(argb(0xFF1A1A1F), 0.18);
    // Snack bars invert the surface so that they stand out on either theme.
    t.snackBarBackground = argb(dark ? 0xFFE6E6EA : 0xFF303133);
    t.snackBarText = argb(dark ? 0xFF1A1A1F : 0xFFFFFFFF);
    t.snackBarAction = argb(dark ? kBrandLight : 0xFFFFB8EE);
    t.hintBubbleBackground = argb(0xFF303133);
    t.hintBubbleTitle = Qt::white;
    t.hintBubbleBody = argb(0xFFECECEF);
    t.hintBubbleAction = argb(0xFFFFB8EE);
    t.badgeBackground = argb(0xFFFFAB40);
    t.badgeText = Qt::white;

    FieldTheme &f = t.field;
    f.outlined = false;
    f.dense = false;
    f.radius = 4;
    f.padding = 12;
    f.label = argb(dark ? 0xFFB0B0B0 : 0xFF616161);
    f.hint = style(16, QFont::Normal, dark ? grey500 : grey600);
    f.prefix = style(16, QFont::Normal, dark ? 0xFFB0B0B0 : 0xFF616161);
    f.border = argb(dark ? grey600 : grey500);
    f.borderFocused = argb(brand);
    f.borderError = argb(dark ? kRedAccent : 0xFFF44336);
    f.borderWidth = 1;

    ButtonTheme &b = t.raisedButton;
    b.background = argb(brand);
    b.foreground = Qt::white;
    b.disabledBackground = argb(dark ? grey800 : grey500);
    b.disabledForeground = argb(dark ? grey600 : grey300);
    b.radius = 8;
    b.label = style(16, QFont::Medium, 0xFFFFFFFF);

    // The menu and segment themes read the scheme and t.text, so they must be built after both are
    // filled.
    t.menu = MenuTheme { s.surface, s.outlineVariant, 4, t.text.bodyMedium };
    t.segment = SegmentTheme {
        s.primary, s.surface, s.onPrimary, s.onSurface, s.outline, t.text.labelLarge
    };
    return t;
}

// The desktop's neutral palette, by role.
struct DesktopPalette {
    QRgb surface;
    QRgb containerLow;
    QRgb container;
    QRgb containerHigh;
    QRgb containerHighest;
    QRgb divider;
    QRgb outlineVariant;
    QRgb onSurface;
    QRgb onSurfaceVariant;
    QRgb outline;
};

// The values are positional and all of type QRgb, so swapping two compiles without complaint. The
// third, 0xFFFFFFFF, is container; the fifth, 0xFFE3E3E9, is containerHighest.
constexpr DesktopPalette kDesktopLight { 0xFFF7F7F9,
    0xFFEFEFF3,
    0xFFFFFFFF,
    0xFFFFFFFF,
    0xFFE3E3E9,
    0xFFE6E6EA,
    0xFFD9D9DF,
    0xFF1A1A1F,
    0xFF5F5F68,
    0xFF8E8E97 };
// The five surface levels get lighter step by step here, from 0xFF0A0A0B to 0xFF2C2C34. The light
// palette has no such order: its containerLow is darker than its surface, while container is
// white.
constexpr DesktopPalette kDesktopDark { 0xFF0A0A0B,
    0xFF121216,
    0xFF15151A,
    0xFF1A1A20,
    0xFF2C2C34,
    0xFF1C1C22,
    0xFF26262D,
    0xFFF2F2F4,
    0xFFA5A5AE,
    0xFF6E6E77 };

} // namespace

QString toStoredName(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::light:
        return QStringLiteral("light");
    case ThemeMode::dark:
        return QStringLiteral("dark");
    // Leaves the switch for the final return, which also answers for a value outside the
    // enumeration.
    case ThemeMode::system:
        break;
    }
    return QStringLiteral("system");
}

std::optional<ThemeMode> themeModeFromStoredName(const QString &name)
{
    // Inverts toStoredName by trying each mode, so the two cannot disagree on spelling. The
    // comparison is exact: "dark" gives ThemeMode::dark, "Dark" gives none. A new mode must be
    // added to this list to be readable again.
    for (ThemeMode mode : { ThemeMode::system, ThemeMode::light, ThemeMode::dark }) {
        if (toStoredName(mode) == name)
            return mode;
    }
    return std::nullopt;
}

// Carries size, weight and letter spacing only; a QFont has no colour or line height, so whoever
// draws the text has to apply those. The size is in pixels, not points.
QFont TextStyle::font() const
{
    QFont f(uiFontFamily());
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    if (letterSpacing != 0.0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

// Like withColor and withSize, this changes a copy, so a style taken from a shared theme stays as
// it was and calls can be chained.
TextStyle TextStyle::withWeight(QFont::Weight w) const
{
    TextStyle next = *this;
    next.weight = w;
    return next;
}

TextStyle TextStyle::withColor(const QColor &c) const
{
    TextStyle next = *this;
    next.color = c;
    return next;
}

TextStyle TextStyle::withSize(int size) const
{
    TextStyle next = *this;
    next.pixelSize = size;
    return next;
}

// The static local is initialised once, even if first calls coincide, and the returned reference
// stays valid until the program's statics are destroyed.
const ThemeData &appThemeLight()
{
    static const ThemeData theme = buildAppTheme(false);
    return theme;
}

const ThemeData &appThemeDark()
{
    static const ThemeData theme = buildAppTheme(true);
    return theme;
}

// Starts from a full copy, so whatever is not overwritten below, such as primary, error, the badge
// and the app bar colours, keeps its application value. The brightness is kept too, so isDark
// answers the same for the result.
ThemeData desktopThemeFrom(const ThemeData &theme)
{
    const DesktopPalette &p = theme.isDark() ? kDesktopDark : kDesktopLight;
    ThemeData t = theme;
    ColorScheme &s = t.scheme;
    s.surface = s.surfaceContainerLowest = argb(p.surface);
    s.surfaceContainerLow = argb(p.containerLow);
    s.surfaceContainer = argb(p.container);
    s.surfaceContainerHigh = argb(p.containerHigh);
    s.surfaceContainerHighest = argb(p.containerHighest);
    s.onSurface = argb(p.onSurface);
    s.onSurfaceVariant = argb(p.onSurfaceVariant);
    s.outline = argb(p.outline);
    s.outlineVariant = argb(p.outlineVariant);

    // The window background and the canvas part ways here: in the light theme 0xFFF7F7F9 against
    // the white of container. The palette roles above must already be set.
    t.scaffoldBackground = s.surface;
    t.canvas = s.surfaceContainer;
    t.divider = argb(p.divider);
    t.dividerThickness = 1;

    FieldTheme &f = t.field;
    f.outlined = true;
    f.dense = true;
    f.padding = 10;
    f.radius = 7;
    f.fill = s.surfaceContainer;
    // Takes size and weight from bodySmall and replaces the colour: the light hint is 12 pixels,
    // normal weight, in 0xFF8E8E97.
    f.hint = theme.text.bodySmall.withColor(s.outline);
    f.prefix = theme.text.bodySmall.withColor(s.onSurfaceVariant);
    f.border = s.outlineVariant;
    f.borderFocused = s.primary;
    f.borderError = s.error;
    f.borderWidth = 1;

    t.menu = MenuTheme {
        s.surfaceContainer, s.outlineVariant, 8, theme.text.bodySmall.withColor(s.onSurface)
    };
    t.segment = SegmentTheme { s.surfaceContainerHighest,
        s.surfaceContainer,
        s.onSurface,
        s.onSurfaceVariant,
        s.outlineVariant,
        theme.text.bodySmall.withWeight(QFont::Medium) };
    return t;
}

QColor currencyAccentOf(const ThemeData &theme)
{
    return theme.isDark() ? argb(kPinkAccent) : theme.scheme.primary;
}

// Qt does not re-evaluate a style sheet just because a dynamic property changed, so mark a view
// before it is first shown. Painting through rolesFor looks the mark up at each call.
void useAppRoles(QWidget *widget)
{
    widget->setProperty(kThemeRolesProperty, QString::fromLatin1(kAppRoles));
}

namespace {

// The theme AppTheme::of answers with.
AppTheme *&programTheme()
{
    // The pointer is returned by reference so that the constructor and destructor can assign to
    // it.
    static AppTheme *theme = nullptr;
    return theme;
}

} // namespace

bool usesAppRoles(const QWidget *widget)
{
    // The walk starts at the widget itself and follows parentWidget, which also crosses window
    // borders: a dialog with a marked parent counts as marked. Null gives false.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->property(kThemeRolesProperty).toString() == QLatin1String(kAppRoles))
            return true;
    }
    return false;
}

// Both desktop themes are derived up front, so a later change of mode merely selects the other
// one. The newest AppTheme takes over as the program's theme.
AppTheme::AppTheme(ThemeMode mode, bool systemIsDark, QObject *parent)
    : QObject(parent)
    , mode_(mode)
    , systemIsDark_(systemIsDark)
    , desktopLight_(desktopThemeFrom(appThemeLight()))
    , desktopDark_(desktopThemeFrom(appThemeDark()))
{
    programTheme() = this;
}

AppTheme::~AppTheme()
{
    // Clears the pointer only if it is still this object's. If theme A is made, then B, destroying
    // A must leave B in place.
    if (programTheme() == this)
        programTheme() = nullptr;
    // Without an earlier apply there is nothing to give back, and the saved palette and font are
    // null. The cast also yields null once the QApplication is gone.
    if (!applied_ || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    qApp->setStyleSheet(previousStyleSheet_);
    QApplication::setPalette(*previousPalette_);
    QApplication::setFont(*previousFont_);
}

const AppTheme &AppTheme::of(const QWidget *widget)
{
    if (const AppTheme *theme = programTheme())
        return *theme;
    // Names the asker for the message, for example: asked by QLabel "title". Without an object
    // name the class stands alone.
    QString asker = QStringLiteral("no view");
    if (widget) {
        asker = QString::fromLatin1(widget->metaObject()->className());
        if (!widget->objectName().isEmpty())
            asker += QStringLiteral(" \"%1\"").arg(widget->objectName());
    }
    throw std::logic_error(
        "AppTheme.of was asked before a theme was made (asked by " + asker.toStdString() + ")");
}

const ThemeData &AppTheme::rolesFor(const QWidget *widget) const
{
    return widget && usesAppRoles(widget) ? app() : desktop();
}

void AppTheme::apply()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // The former look is saved on the first call only; a second save would record the theme's own
    // look, and the destructor would then restore that.
    if (!applied_) {
        previousPalette_ = std::make_unique<QPalette>(QApplication::palette());
        previousFont_ = std::make_unique<QFont>(QApplication::font());
        previousStyleSheet_ = qApp->styleSheet();
        applied_ = true;
    }
    applyToApplication();
}

namespace {

#ifndef NDEBUG
// Where a widget sits: its class and name, then those of the widgets that hold it.
QString widgetPath(const QWidget *widget)
{
    QStringList path;
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        // Gives, for example: QLabel"title" in QDialog"login".
        path << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('"')
                + w->objectName() + QLatin1Char('"');
    }
    return path.join(QStringLiteral(" in "));
}

// Stops a build with checks at once when a widget is deleted while a new palette and style
// sheet are handed out: Qt walks lists of widgets made beforehand and would reach it after its
// end, which crashes an optimised build (views use retireWidget instead).
class LookChangeWatch {
public:
    LookChangeWatch()
    {
        for (QWidget *widget : QApplication::allWidgets()) {
            // The path is worked out now because, by the time destroyed is emitted, the derived
            // part of the widget is gone and its class name with it.
            watches_ << QObject::connect(widget, &QObject::destroyed, [path = widgetPath(widget)] {
                qFatal("A widget was deleted while the theme changed: %s", qPrintable(path));
            });
        }
    }
    ~LookChangeWatch()
    {
        // Ends the watch, so that ordinary deletions after the theme change do not abort the
        // program.
        for (const QMetaObject::Connection &watch : std::as_const(watches_))
            QObject::disconnect(watch);
    }
    // A copy would cut the same connections when it ended, stopping the watch early.
    LookChangeWatch(const LookChangeWatch &) = delete;
    LookChangeWatch &operator=(const LookChangeWatch &) = delete;

private:
    QList<QMetaObject::Connection> watches_;
};
#endif

} // namespace

void AppTheme::applyToApplication()
{
#ifndef NDEBUG
    // Lives until the function returns, so it covers all three calls below.
    const LookChangeWatch watch;
#endif
    // The palette first: the style sheet's repolish then reads the new one.
    QApplication::setPalette(paletteFor(desktop()));
    QApplication::setFont(desktop().text.bodyMedium.font());
    // One sheet is built from both themes, since marked and unmarked views can be open side by
    // side.
    qApp->setStyleSheet(themeStyleSheet(desktop(), app()));
}

bool AppTheme::isDark() const
{
    // The system's appearance counts in system mode only: light mode on a dark system gives false.
    return mode_ == ThemeMode::dark || (mode_ == ThemeMode::system && systemIsDark_);
}

void AppTheme::setMode(ThemeMode mode)
{
    update(mode, systemIsDark_);
}

void AppTheme::setSystemDark(bool dark)
{
    update(mode_, dark);
}

void AppTheme::update(ThemeMode mode, bool systemIsDark)
{
    const bool wasDark = isDark();
    mode_ = mode;
    systemIsDark_ = systemIsDark;
    // Compares the effective brightness, not the mode. Going from system to dark on a dark system
    // stores the new mode but restyles nothing and emits nothing.
    if (isDark() == wasDark)
        return;
    // The application is restyled before the signal, so slots on changed already find the new
    // palette and font.
    if (applied_)
        applyToApplication();
    Q_EMIT changed();
}

} // namespace mosalo
