/*
 * Wraps a ready-made line edit in a painted box: the input draws only its characters, while the
 * box draws fill and border around it. Theme values reach the children through restyle, run once
 * at construction and again on theme changes, whereas paintEvent reads the theme afresh at each
 * repaint. Focus lives in the input, so an event filter on it tells the box when its border is out
 * of date.
 */
#include "desktop/projects/editor/desktop_editor_text_box.h"

#include "styles/app_theme.h"
#include "styles/roles_of.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace mosalo {

namespace {

constexpr int kSideSpace = 10;
constexpr int kPrefixGap = 4;

} // namespace

DesktopEditorTextBox::DesktopEditorTextBox(QLineEdit *input, QWidget *parent)
    : QWidget(parent)
    , input_(input)
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::IBeamCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kSideSpace, 0, kSideSpace, 0);
    row->setSpacing(kPrefixGap);
    prefix_ = new QLabel(this);
    prefix_->setObjectName(QStringLiteral("editorTextPrefix"));
    prefix_->hide();
    row->addWidget(prefix_, 0, Qt::AlignVCenter);
    input_->setParent(this);
    input_->setFrame(false);
    input_->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The box is painted here; the input draws only its text.
    input_->setStyleSheet(
        QStringLiteral("QLineEdit { border: none; background: transparent; padding: 0; }"));
    input_->setMinimumWidth(0);
    input_->installEventFilter(this);
    // Changing a widget's parent hides it in Qt, so the input has to be shown again explicitly.
    input_->show();
    row->addWidget(input_, 1);
    // Giving focus to the box from code lands in the input, which is where paintEvent looks for
    // it.
    setFocusProxy(input_);
    restyle();
}

void DesktopEditorTextBox::setPrefix(const QString &prefix)
{
    prefix_->setText(prefix);
    // The layout skips a hidden label together with its gap: without a prefix the input starts at
    // 10, with one 20 wide at 10 + 20 + 4 = 34.
    prefix_->setVisible(!prefix.isEmpty());
}

QString DesktopEditorTextBox::prefix() const
{
    return prefix_->text();
}

void DesktopEditorTextBox::setError(bool error)
{
    if (error_ == error)
        return;
    error_ = error;
    update();
}

void DesktopEditorTextBox::restyle()
{
    const ThemeData &theme = rolesOf(this);
    input_->setFont(theme.text.bodySmall.font());
    // Starts from the input's present palette so that roles not set here keep their colours.
    QPalette palette = input_->palette();
    palette.setColor(QPalette::Text, theme.scheme.onSurface);
    palette.setColor(QPalette::PlaceholderText, theme.field.hint.color);
    palette.setColor(QPalette::Highlight, theme.scheme.primary);
    palette.setColor(QPalette::HighlightedText, theme.scheme.onPrimary);
    input_->setPalette(palette);
    prefix_->setFont(theme.field.prefix.font());
    // A style sheet colour: the application's QLabel rule would win over a palette.
    const QString prefixSheet
        = QStringLiteral("color: %1;").arg(theme.field.prefix.color.name(QColor::HexArgb));
    // Only a new colour: setting a sheet re-polishes the label.
    if (prefix_->styleSheet() != prefixSheet)
        prefix_->setStyleSheet(prefixSheet);
    update();
}

void DesktopEditorTextBox::paintEvent(QPaintEvent *)
{
    const ThemeData &theme = rolesOf(this);
    const FieldTheme &field = theme.field;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor border = field.border;
    // An error outranks focus, so a faulty field keeps its error border while being edited.
    if (error_)
        border = field.borderError.isValid() ? field.borderError : theme.scheme.error;
    else if (input_->hasFocus())
        border = field.borderFocused;
    painter.setPen(QPen(border, field.borderWidth));
    painter.setBrush(field.fill.isValid() ? field.fill : theme.scheme.surfaceContainer);
    // The half-pixel inset keeps a 1-wide pen inside the widget: at height 38 the outline runs
    // from 0.5 to 37.5 and covers 0 to 38.
    painter.drawRoundedRect(
        QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), field.radius, field.radius);
}

void DesktopEditorTextBox::changeEvent(QEvent *event)
{
    // restyle alters only the children's fonts and palettes, so it doesn't trigger another change
    // event on this box.
    if (isThemeChange(event))
        restyle();
    QWidget::changeEvent(event);
}

void DesktopEditorTextBox::mousePressEvent(QMouseEvent *event)
{
    // A click on the padding or the prefix puts the caret in the text.
    input_->setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

bool DesktopEditorTextBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == input_
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update(); // the border follows the focus
    // The base filter returns false, so the input still receives its focus events and handles the
    // caret itself.
    return QWidget::eventFilter(watched, event);
}

} // namespace mosalo
