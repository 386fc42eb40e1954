/*
 * Paints a cell whose colours follow three states: chosen, hovered and focused. paintEvent() reads
 * them afresh each time, so setSelected() only stores the flag and asks for a repaint. sizeHint()
 * and the painting share titleFont(), so the measured width belongs to the text as drawn.
 */
#include "desktop/projects/editor/desktop_editor_choice_button.h"

#include "styles/app_theme.h"
#include "styles/roles_of.h"

#include <QEvent>
#include <QPainter>

namespace mosalo {

namespace {

constexpr int kSideSpace = 8;
constexpr qreal kRadius = 7.0;

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(alpha);
    return color;
}

} // namespace

DesktopEditorChoiceButton::DesktopEditorChoiceButton(LocalizedText title, QWidget *parent)
    : QAbstractButton(parent)
    , title_(std::move(title))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Makes Qt repaint as the pointer enters and leaves, which the underMouse() branch of
    // paintEvent() relies on.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    retranslate();
}

void DesktopEditorChoiceButton::setSelected(bool selected)
{
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
}

QSize DesktopEditorChoiceButton::sizeHint() const
{
    const QFontMetrics metrics(titleFont());
    return { kSideSpace * 2 + metrics.horizontalAdvance(text()), kHeight };
}

QSize DesktopEditorChoiceButton::minimumSizeHint() const
{
    // The title gives way to the ellipsis before the row overflows.
    return { kSideSpace * 2, kHeight };
}

void DesktopEditorChoiceButton::paintEvent(QPaintEvent *)
{
    const ThemeData &theme = rolesOf(this);
    const ColorScheme &scheme = theme.scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = scheme.surfaceContainer;
    QColor border = scheme.outlineVariant;
    QColor ink = scheme.onSurfaceVariant;
    // Chosen wins over hovered, so a chosen cell looks the same under the pointer.
    if (selected_) {
        fill = withAlpha(scheme.primary, 0.12);
        border = scheme.primary;
        ink = scheme.primary;
    } else if (underMouse()) {
        fill = scheme.surfaceContainerHigh;
    }
    // Focus changes only the border; the fill and the title colour still tell whether the cell is
    // chosen.
    painter.setPen(QPen(hasFocus() ? scheme.primary : border, 1));
    painter.setBrush(fill);
    // The half-pixel inset keeps the 1-pixel outline inside the widget: at a width of 100 it is
    // centred on 0.5 and 99.5.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    painter.setFont(titleFont());
    painter.setPen(ink);
    const QRect textBox = rect().adjusted(kSideSpace, 0, -kSideSpace, 0);
    const QString shown = painter.fontMetrics().elidedText(text(), Qt::ElideRight, textBox.width());
    painter.drawText(textBox, Qt::AlignCenter, shown);
}

void DesktopEditorChoiceButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (isThemeChange(event))
        updateGeometry();
    QAbstractButton::changeEvent(event);
}

void DesktopEditorChoiceButton::retranslate()
{
    setText(title_.text(this));
    updateGeometry();
}

QFont DesktopEditorChoiceButton::titleFont() const
{
    return rolesOf(this).text.bodySmall.withWeight(QFont::Medium).font();
}

} // namespace mosalo
