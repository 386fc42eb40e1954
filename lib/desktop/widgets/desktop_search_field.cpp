#include "desktop/widgets/desktop_search_field.h"

#include "styles/app_theme.h"
#include "styles/roles_of.h"
#include "widgets/icon.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

namespace mosalo {

namespace {

constexpr int kSideSpace = 10;
constexpr int kIconGap = 8;
constexpr int kClearSide = 20;

// The close glyph that empties the search; shown only while there is text.
class ClearButton final : public QAbstractButton {
public:
    explicit ClearButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("searchClear"));
        setCursor(Qt::PointingHandCursor);
        // Repainted when the pointer comes and goes.
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(kClearSide, kClearSide);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeData &theme = rolesOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme.scheme.surfaceContainerHighest);
            painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
        const qreal inset = (kClearSide - DesktopSearchField::kClearIconSize) / 2.0;
        Icon::paint(painter,
            QRectF(inset,
                inset,
                DesktopSearchField::kClearIconSize,
                DesktopSearchField::kClearIconSize),
            Icons::close,
            theme.scheme.onSurfaceVariant);
    }
};

} // namespace

DesktopSearchField::DesktopSearchField(LocalizedText hint, int width, QWidget *parent)
    : QWidget(parent)
    , hint_(std::move(hint))
{
    setObjectName(QStringLiteral("desktopSearchField"));
    setFixedHeight(kHeight);
    if (width > 0)
        setFixedWidth(width);
    else
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::IBeamCursor);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kSideSpace, 0, kSideSpace - 4, 0);
    row->setSpacing(0);
    icon_ = new Icon(Icons::search, QColor(), kIconSize, this);
    icon_->setObjectName(QStringLiteral("searchIcon"));
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addSpacing(kIconGap);
    input_ = new QLineEdit(this);
    input_->setObjectName(QStringLiteral("searchInput"));
    input_->setFrame(false);
    input_->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The box is painted here; the input itself draws only its text.
    input_->setStyleSheet(
        QStringLiteral("QLineEdit { border: none; background: transparent; padding: 0; }"));
    input_->installEventFilter(this);
    row->addWidget(input_, 1);
    clear_ = new ClearButton(this);
    row->addWidget(clear_, 0, Qt::AlignVCenter);
    clear_->hide();

    connect(input_, &QLineEdit::textEdited, this, &DesktopSearchField::textEdited);
    connect(input_, &QLineEdit::textChanged, this, &DesktopSearchField::showClearButton);
    connect(input_, &QLineEdit::returnPressed, input_, [this] { input_->clearFocus(); });
    connect(clear_, &QAbstractButton::clicked, this, &DesktopSearchField::cleared);
    setFocusProxy(input_);
    retranslate();
    restyle();
}

void DesktopSearchField::setHint(LocalizedText hint)
{
    hint_ = std::move(hint);
    retranslate();
}

QString DesktopSearchField::hint() const
{
    return input_->placeholderText();
}

void DesktopSearchField::setText(const QString &text)
{
    if (input_->text() != text)
        input_->setText(text);
}

QString DesktopSearchField::text() const
{
    return input_->text();
}

void DesktopSearchField::setClearButtonEnabled(bool enabled)
{
    clearEnabled_ = enabled;
    showClearButton();
}

bool DesktopSearchField::isClearButtonShown() const
{
    return !clear_->isHidden();
}

void DesktopSearchField::showClearButton()
{
    clear_->setVisible(clearEnabled_ && !input_->text().isEmpty());
}

void DesktopSearchField::retranslate()
{
    input_->setPlaceholderText(hint_.text(this));
}

void DesktopSearchField::restyle()
{
    const ThemeData &theme = rolesOf(this);
    icon_->setColor(theme.scheme.outline);
    input_->setFont(theme.text.bodySmall.font());
    QPalette palette = input_->palette();
    palette.setColor(QPalette::Text, theme.scheme.onSurface);
    palette.setColor(QPalette::PlaceholderText, theme.field.hint.color);
    palette.setColor(QPalette::Highlight, theme.scheme.primary);
    palette.setColor(QPalette::HighlightedText, theme.scheme.onPrimary);
    input_->setPalette(palette);
    update();
}

void DesktopSearchField::paintEvent(QPaintEvent *)
{
    const ThemeData &theme = rolesOf(this);
    const FieldTheme &field = theme.field;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool focused = input_->hasFocus();
    painter.setPen(QPen(focused ? field.borderFocused : field.border, field.borderWidth));
    painter.setBrush(field.fill.isValid() ? field.fill : theme.scheme.surfaceContainer);
    painter.drawRoundedRect(
        QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), field.radius, field.radius);
}

void DesktopSearchField::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (isThemeChange(event))
        restyle();
    QWidget::changeEvent(event);
}

void DesktopSearchField::mousePressEvent(QMouseEvent *event)
{
    // A click on the icon or the padding puts the caret in the text.
    input_->setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

bool DesktopSearchField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == input_
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update(); // the border follows the focus
    return QWidget::eventFilter(watched, event);
}

} // namespace mosalo
