#include "styles/theme_style_sheet.h"

#include "styles/theme_data.h"

#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace mosalo {

QString cssColor(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

void styleLabel(QLabel *label, const TextStyle &style)
{
    label->setFont(style.font());
    label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(cssColor(style.color)));
}

QPalette paletteFor(const ThemeData &theme)
{
    const ColorScheme &s = theme.scheme;
    QPalette palette;
    palette.setColor(QPalette::Window, theme.scaffoldBackground);
    palette.setColor(QPalette::WindowText, s.onSurface);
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
    const QColor disabledText = withOpacity(s.onSurface, 0.38);
    palette.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    return palette;
}

QString styleSheetFor(const ThemeData &theme)
{
    const ColorScheme &s = theme.scheme;
    const FieldTheme &f = theme.field;
    const ButtonTheme &b = theme.raisedButton;
    QString css;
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
    css += QStringLiteral("QLineEdit, QPlainTextEdit, QTextEdit { %1 background: %2; color: %3; "
                          "padding: %4px; selection-background-color: %5; }\n")
               .arg(fieldBox, cssColor(fill), cssColor(s.onSurface))
               .arg(f.dense ? f.padding / 2 : f.padding)
               .arg(cssColor(s.primary));
    const QString focusedEdge = f.outlined ? QStringLiteral("border-color") : QStringLiteral("border-bottom-color");
    css += QStringLiteral("QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus { %1: %2; }\n")
               .arg(focusedEdge, cssColor(f.borderFocused));
    css += QStringLiteral("QLineEdit[error=\"true\"], QLineEdit[error=\"true\"]:focus { %1: %2; }\n")
               .arg(focusedEdge, cssColor(f.borderError));
    css += QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: "
                          "%3px; padding: 8px 18px; font-weight: 500; }\n")
               .arg(cssColor(b.background), cssColor(b.foreground))
               .arg(b.radius);
    css += QStringLiteral("QPushButton:disabled { background: %1; color: %2; }\n")
               .arg(cssColor(b.disabledBackground), cssColor(b.disabledForeground));
    css += QStringLiteral("QPushButton:hover { background: %1; }\n").arg(cssColor(b.background.lighter(108)));
    // Text buttons: no fill, the accent colour.
    css += QStringLiteral("QPushButton[flat=\"true\"] { background: transparent; color: %1; "
                          "padding: 6px 10px; }\n"
                          "QPushButton[flat=\"true\"]:hover { background: %2; }\n")
               .arg(cssColor(s.primary), cssColor(QColor(s.primary.red(), s.primary.green(),
                                                         s.primary.blue(), 24)));
    css += QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; "
                          "border: none; }\n");
    css += QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }\n"
                          "QScrollBar::handle:vertical { background: %1; border-radius: 3px; "
                          "min-height: 24px; }\n"
                          "QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; }\n"
                          "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n")
               .arg(cssColor(s.outlineVariant));
    css += QStringLiteral("QMenu { background: %1; border: 1px solid %2; border-radius: %3px; "
                          "color: %4; }\n")
               .arg(cssColor(theme.menu.background), cssColor(theme.menu.border))
               .arg(theme.menu.radius)
               .arg(cssColor(theme.menu.text.color));
    css += QStringLiteral("QToolTip { background: %1; color: %2; border: none; padding: 4px; }\n")
               .arg(cssColor(s.onSurface), cssColor(s.surface));
    return css;
}

void applyTheme(QWidget *widget, const ThemeData &theme)
{
    widget->setPalette(paletteFor(theme));
    widget->setFont(theme.text.bodyMedium.font());
    widget->setStyleSheet(styleSheetFor(theme));
}

} // namespace mosalo
