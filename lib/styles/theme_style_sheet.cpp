/*
 * Turns themes into what Qt paints widgets with: a palette from one theme, and a single style
 * sheet text from a desktop and an application theme. For the sheet, the stock rules are written
 * twice, first for all widgets in the desktop roles and then for marked views in the application
 * roles, and the rules for named views follow. The order matters, because the later of two equally
 * specific rules wins. Colours go into the text as plain values, so a change of theme needs the
 * sheet built again.
 */
#include "styles/theme_style_sheet.h"

#include "styles/app_theme.h"
#include "styles/theme_data.h"

#include <QPalette>

namespace mosalo {

// Alpha is written as a whole number up to 255, so an opaque colour ends in 255. An invalid QColor
// would come out as opaque black, which is why a role that may be unset is tested with isValid()
// before it gets here.
QString cssColor(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

// Replaces the alpha rather than multiplying it: a half-transparent colour at 0.38 ends at 0.38,
// not 0.19. The colour is a copy, so the caller's role stays as it was.
QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

QPalette paletteFor(const ThemeData &theme)
{
    const ColorScheme &s = theme.scheme;
    QPalette palette;
    palette.setColor(QPalette::Window, theme.scaffoldBackground);
    palette.setColor(QPalette::WindowText, s.onSurface);
    // A theme whose fields are not filled still needs a solid base here, so the surface stands in;
    // the style sheet uses transparent in the same case.
    palette.setColor(QPalette::Base, theme.field.fill.isValid() ? theme.field.fill : s.surface);
    palette.setColor(QPalette::AlternateBase, s.surfaceContainerHigh);
    palette.setColor(QPalette::Text, s.onSurface);
    palette.setColor(QPalette::PlaceholderText, theme.field.hint.color);
    palette.setColor(QPalette::Button, s.surfaceContainer);
    palette.setColor(QPalette::ButtonText, s.onSurface);
    palette.setColor(QPalette::Highlight, s.primary);
    palette.setColor(QPalette::HighlightedText, s.onPrimary);
    palette.setColor(QPalette::ToolTipBase, s.onSurface);
    palette.setColor(QPalette::ToolTipText, s.surface);
    palette.setColor(QPalette::Link, s.primary);
    palette.setColor(QPalette::Mid, s.outlineVariant);
    palette.setColor(QPalette::Dark, s.outline);
    // These come after the general colours because setColor() without a group writes all groups,
    // Disabled included, and would overwrite them. At 0.38 the text has an alpha of 97 out of 255.
    const QColor disabledText = withOpacity(s.onSurface, 0.38);
    palette.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    return palette;
}

namespace {

// Writes rules; with a scope every selector applies only inside views marked with it.
class SheetWriter {
public:
    // The scope is an attribute selector such as [a="b"]; empty means that the rules apply
    // everywhere.
    explicit SheetWriter(QString scope = {})
        : scope_(std::move(scope))
    {
    }

    void rule(const QStringList &selectors, const QString &body)
    {
        // The scope goes before each selector, since the parts of a comma list match
        // independently. With the scope [a="b"], QLineEdit and QTextEdit become *[a="b"]
        // QLineEdit, *[a="b"] QTextEdit. This matches descendants of a marked view, not the marked
        // view itself.
        QStringList scoped;
        for (const QString &selector : selectors)
            scoped << (scope_.isEmpty() ? selector
                                        : QStringLiteral("*%1 %2").arg(scope_, selector));
        css_ += scoped.join(QStringLiteral(", ")) + QStringLiteral(" { ") + body
            + QStringLiteral(" }\n");
    }
    void rule(const QString &selector, const QString &body)
    {
        rule(QStringList { selector }, body);
    }
    [[nodiscard]] const QString &css() const { return css_; }

private:
    QString scope_;
    // Grows in the order of the rule() calls, which decides between equally specific rules.
    QString css_;
};

// Qt's stock widgets: fields, buttons, scroll areas and bars, menus, tool tips.
void writeStockRules(SheetWriter &w, const ThemeData &theme, bool withLabels)
{
    const ColorScheme &s = theme.scheme;
    const FieldTheme &f = theme.field;
    const ButtonTheme &b = theme.raisedButton;
    // Both forms end with a semicolon so that the field rule can append to them. In the underlined
    // form one arg() call fills both places of %3, and only the top corners are rounded.
    const QString fieldBox = f.outlined
        ? QStringLiteral("border: %1px solid %2; border-radius: %3px;")
              .arg(f.borderWidth)
              .arg(cssColor(f.border))
              .arg(f.radius)
        : QStringLiteral("border: none; border-bottom: %1px solid %2; border-top-left-radius: "
                         "%3px; border-top-right-radius: %3px;")
              .arg(f.borderWidth)
              .arg(cssColor(f.border))
              .arg(f.radius);
    const QColor fill = f.fill.isValid() ? f.fill : QColor(Qt::transparent);
    const QStringList fields {
        QStringLiteral("QLineEdit"), QStringLiteral("QPlainTextEdit"), QStringLiteral("QTextEdit")
    };
    // arg() fills the lowest numbers still open, so the calls have to follow the order of the
    // placeholders. A dense field halves its padding in whole pixels: 12 becomes 6.
    w.rule(fields,
        QStringLiteral("%1 background: %2; color: %3; padding: %4px; "
                       "selection-background-color: %5;")
            .arg(fieldBox, cssColor(fill), cssColor(s.onSurface))
            .arg(f.dense ? f.padding / 2 : f.padding)
            .arg(cssColor(s.primary)));
    // An underlined field has no border on its other sides, so only the bottom colour changes. The
    // width stays the same, so the text does not shift on focus.
    const QString focusedEdge
        = f.outlined ? QStringLiteral("border-color") : QStringLiteral("border-bottom-color");
    w.rule({ QStringLiteral("QLineEdit:focus"),
               QStringLiteral("QPlainTextEdit:focus"),
               QStringLiteral("QTextEdit:focus") },
        QStringLiteral("%1: %2;").arg(focusedEdge, cssColor(f.borderFocused)));
    // The second selector keeps the error colour while the field has the focus, over the focus
    // rule above. Qt does not restyle a widget when a dynamic property changes: it has to be
    // polished again after error is set.
    w.rule({ QStringLiteral("QLineEdit[error=\"true\"]"),
               QStringLiteral("QLineEdit[error=\"true\"]:focus") },
        QStringLiteral("%1: %2;").arg(focusedEdge, cssColor(f.borderError)));
    w.rule(QStringLiteral("QPushButton"),
        QStringLiteral("background: %1; color: %2; border: none; border-radius: %3px; "
                       "padding: 8px 18px; font-weight: 500;")
            .arg(cssColor(b.background), cssColor(b.foreground))
            .arg(b.radius));
    w.rule(QStringLiteral("QPushButton:disabled"),
        QStringLiteral("background: %1; color: %2;")
            .arg(cssColor(b.disabledBackground), cssColor(b.disabledForeground)));
    // lighter(108) multiplies the HSV value by 1.08, so a value of 200 becomes 216.
    w.rule(QStringLiteral("QPushButton:hover"),
        QStringLiteral("background: %1;").arg(cssColor(b.background.lighter(108))));
    // Text buttons: no fill, the accent colour.
    w.rule(QStringLiteral("QPushButton[flat=\"true\"]"),
        QStringLiteral("background: transparent; color: %1; padding: 6px 10px;")
            .arg(cssColor(s.primary)));
    // The flat rule is as specific as the plain hover rule and comes later, so without this one a
    // flat button would not react to the pointer. The division has to be in floating point: 24 /
    // 255 in integers would give 0.
    w.rule(QStringLiteral("QPushButton[flat=\"true\"]:hover"),
        QStringLiteral("background: %1;").arg(cssColor(withOpacity(s.primary, 24 / 255.0))));
    // The second selector reaches the content widget inside the viewport, which would otherwise
    // paint its own background over what lies behind the scroll area.
    w.rule({ QStringLiteral("QScrollArea"), QStringLiteral("QScrollArea > QWidget > QWidget") },
        QStringLiteral("background: transparent; border: none;"));
    // A width of 10 less a margin of 2 on either side leaves a handle 6 pixels wide, which its
    // radius of 3 rounds off completely.
    w.rule(QStringLiteral("QScrollBar:vertical"),
        QStringLiteral("background: transparent; width: 10px; margin: 2px;"));
    w.rule(QStringLiteral("QScrollBar::handle:vertical"),
        QStringLiteral("background: %1; border-radius: 3px; min-height: 24px;")
            .arg(cssColor(s.outlineVariant)));
    // Zero size removes the arrow buttons at the ends of the bar.
    w.rule({ QStringLiteral("QScrollBar::add-line"), QStringLiteral("QScrollBar::sub-line") },
        QStringLiteral("height: 0; width: 0;"));
    w.rule({ QStringLiteral("QScrollBar::add-page"), QStringLiteral("QScrollBar::sub-page") },
        QStringLiteral("background: none;"));
    w.rule(QStringLiteral("QMenu"),
        QStringLiteral("background: %1; border: 1px solid %2; "
                       "border-radius: %3px; color: %4;")
            .arg(cssColor(theme.menu.background), cssColor(theme.menu.border))
            .arg(theme.menu.radius)
            .arg(cssColor(theme.menu.text.color)));
    // The same inverted pair as the tool tip colours in paletteFor(); a change to one needs the
    // other changed too.
    w.rule(QStringLiteral("QToolTip"),
        QStringLiteral("background: %1; color: %2; border: none; padding: 4px;")
            .arg(cssColor(s.onSurface), cssColor(s.surface)));
    // Set for the application pass only. In the desktop pass, labels without a rule of their own
    // get no colour from this sheet.
    if (withLabels)
        w.rule(QStringLiteral("QLabel"), QStringLiteral("color: %1;").arg(cssColor(s.onSurface)));
}

// A complete declaration with its semicolon, so that more can follow it, as the snack bar's font
// size does.
QString color(const QColor &c)
{
    return QStringLiteral("color: %1;").arg(cssColor(c));
}

// The kit's own views, found by object name; in the roles each of them paints with.
void writeKitRules(SheetWriter &w, const ThemeData &desktop, const ThemeData &app)
{
    // Snack bars keep the application's snack-bar roles in the desktop theme too.
    w.rule(QStringLiteral("#snackBar"),
        QStringLiteral("background: %1; border-radius: 8px;")
            .arg(cssColor(desktop.snackBarBackground)));
    w.rule(QStringLiteral("QLabel#snackBarText"),
        color(desktop.snackBarText)
            + QStringLiteral(" font-size: %1px;").arg(desktop.text.bodyMedium.pixelSize));
    w.rule({ QStringLiteral("QPushButton#snackBarAction"),
               QStringLiteral("QPushButton#snackBarInlineAction") },
        QStringLiteral("background: transparent; color: %1; font-weight: 600; padding: 6px 10px;")
            .arg(cssColor(desktop.snackBarAction)));

    w.rule(QStringLiteral("QLabel#hintTitle"), color(app.hintBubbleTitle));
    w.rule(QStringLiteral("QLabel#hintBody"), color(app.hintBubbleBody));
    // The weight and size are repeated here: the button rules above would override the font.
    w.rule(QStringLiteral("QPushButton#hintGotIt"),
        QStringLiteral("color: %1; background: transparent; border: none; padding: 0 8px; "
                       "font-weight: 700; font-size: 14px;")
            .arg(cssColor(app.hintBubbleAction)));

    w.rule(QStringLiteral("QListWidget#currencyRows"),
        QStringLiteral("background: transparent; border: none;"));
    // The finished kit card's "Add more": an outlined button in the accent colour.
    const auto outlined = [](const ThemeData &roles) {
        // Sets neither radius nor padding: those still come from the general QPushButton rule,
        // because rules combine property by property.
        return QStringLiteral("background: transparent; color: %1; border: 1px solid %2;")
            .arg(cssColor(roles.scheme.primary), cssColor(roles.scheme.outline));
    };
    w.rule(QStringLiteral("QPushButton#finishedKitCardAddMore"), outlined(desktop));
    // Inside marked views this outweighs the desktop rule above, having an attribute on top of the
    // same id. The writer has no scope here, so the marker is spelled out and must agree with
    // kThemeRolesProperty and kAppRoles, from which themeStyleSheet() builds the scope of the
    // stock rules.
    w.rule(
        QStringLiteral("*[themeRoles=\"app\"] QPushButton#finishedKitCardAddMore"), outlined(app));
    w.rule(QStringLiteral("QLabel#currencyNoneFound"), color(desktop.scheme.onSurfaceVariant));
    w.rule(QStringLiteral("*[themeRoles=\"app\"] QLabel#currencyNoneFound"),
        color(QColor::fromRgba(app.isDark() ? Greys::grey400 : Greys::grey600)));
    w.rule(QStringLiteral("QFrame#pickerSheetDivider"),
        QStringLiteral("background: %1; border: none;").arg(cssColor(app.divider)));

    w.rule({ QStringLiteral("QLabel#toolbarTitle"), QStringLiteral("QLabel#listPaneTitle") },
        color(desktop.scheme.onSurface));
    w.rule(QStringLiteral("QLabel#toolbarSubtitle"), color(desktop.scheme.outline));
    w.rule(QStringLiteral("QLabel#sectionHeading"), color(desktop.scheme.outline));
    // The kit colours pane's count and the colours tab's bags in stock.
    w.rule(
        { QStringLiteral("QLabel#desktopColorsCount"), QStringLiteral("QLabel#bagsInStockValue") },
        color(desktop.scheme.onSurface));
    w.rule(QStringLiteral("QLabel#bagsInStockLabel"), color(desktop.scheme.onSurfaceVariant));

    // The kit editor's header, field titles, field errors, total and cover slot: rules here
    // rather than a style sheet on each view, which would be resolved separately at every
    // opening of the editor.
    const QColor muted = desktop.scheme.onSurfaceVariant.isValid() ? desktop.scheme.onSurfaceVariant
                                                                   : desktop.scheme.onSurface;
    // muted falls back to onSurface where the variant is unset, as cssColor() would otherwise
    // write black.
    w.rule({ QStringLiteral("QLabel#projectEditorLabel"),
               QStringLiteral("QLabel#projectEditorRatingLabel") },
        color(muted));
    w.rule({ QStringLiteral("QLabel#projectEditorTitle"),
               QStringLiteral("QLabel#projectEditorImageSetImage") },
        color(desktop.scheme.onSurface));
    w.rule({ QStringLiteral("QLabel#projectEditorSubtitle"),
               QStringLiteral("QLabel#projectEditorImageHint") },
        color(desktop.scheme.outline));
    w.rule(QStringLiteral("QLabel#projectEditorHeaderError"), color(desktop.scheme.error));
    w.rule(QStringLiteral("QPushButton#projectEditorDelete"),
        QStringLiteral("background: transparent; color: %1; padding: 6px 10px; border-radius: 8px;")
            .arg(cssColor(desktop.scheme.error)));
    // The id in the rule above outweighs the general hover rule, so the button needs a hover fill
    // of its own: the error colour at an alpha of 20 out of 255.
    w.rule(QStringLiteral("QPushButton#projectEditorDelete:hover"),
        QStringLiteral("background: %1;").arg(cssColor(withOpacity(desktop.scheme.error, 0.08))));
    // The prefix of the editor's text boxes (a currency symbol).
    w.rule(QStringLiteral("QLabel#editorTextPrefix"), color(desktop.field.prefix.color));
    w.rule(QStringLiteral("*[themeRoles=\"app\"] QLabel#editorTextPrefix"),
        color(app.field.prefix.color));
    // Selected by property instead of name, so one rule serves any label that is marked with it.
    w.rule(QStringLiteral("QLabel[formError=\"true\"]"), color(desktop.scheme.error));
    w.rule(QStringLiteral("QLabel#projectEditorTotalTitle"), color(desktop.scheme.onSurface));
    w.rule(QStringLiteral("QLabel#projectEditorTotalAmount"), color(desktop.scheme.primary));

    // The sponsor page and its tier card.
    w.rule(QStringLiteral("#sponsorPage"),
        QStringLiteral("background: %1;").arg(cssColor(app.scaffoldBackground)));
    w.rule(QStringLiteral("#sponsorTitleBar"),
        QStringLiteral("background: %1;").arg(cssColor(app.appBarBackground)));
    w.rule(QStringLiteral("QLabel#sponsorPageTitle"), color(app.appBarTitle.color));
    w.rule(QStringLiteral("QLabel#sponsorTitle"), color(app.text.headlineLarge.color));
    w.rule(QStringLiteral("QLabel#sponsorDescription"), color(app.text.bodySmall.color));
    // This and the tier title use fixed white instead of a theme role, so they look the same in
    // light and dark; 0.7 gives an alpha of 179.
    w.rule(QStringLiteral("QLabel#sponsorThanks"), color(withOpacity(Qt::white, 0.7)));
    w.rule(QStringLiteral("QLabel#sponsorTierTitle"), color(Qt::white));
}

} // namespace

QString themeStyleSheet(const ThemeData &desktop, const ThemeData &app)
{
    SheetWriter unscoped;
    writeStockRules(unscoped, desktop, false);
    SheetWriter appScope(QStringLiteral("[%1=\"%2\"]")
                             .arg(QLatin1String(kThemeRolesProperty), QLatin1String(kAppRoles)));
    writeStockRules(appScope, app, true);
    // Object-name rules last: an id outweighs the scoped type rules anyway.
    SheetWriter kit;
    writeKitRules(kit, desktop, app);
    // The scoped rules must follow the unscoped ones. A scoped QLineEdit and an unscoped
    // QLineEdit:focus are equally specific, so in the other order a focused field in an
    // application view would take the desktop's border colour.
    return unscoped.css() + appScope.css() + kit.css();
}

} // namespace mosalo
