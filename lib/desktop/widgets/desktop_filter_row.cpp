#include "desktop/widgets/desktop_filter_row.h"

#include "styles/app_theme.h"
#include "styles/theme_style_sheet.h"

#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>

namespace mosalo {

namespace {
// Around the shaded box, then inside it.
constexpr QMargins kOuter { 10, 1, 10, 1 };
constexpr QMargins kInner { 10, 6, 10, 6 };
constexpr int kRadius = 7;
constexpr int kGap = 10;
constexpr int kFadeMs = 200;
constexpr qreal kSelectedOpacity = 0.06;
constexpr qreal kHoverOpacity = 0.04;
constexpr qreal kPressedOpacity = 0.09;

QColor mix(const QColor &from, const QColor &to, double amount)
{
    const auto blend = [amount](double a, double b) { return a + (b - a) * amount; };
    return QColor::fromRgbF(static_cast<float>(blend(from.redF(), to.redF())),
        static_cast<float>(blend(from.greenF(), to.greenF())),
        static_cast<float>(blend(from.blueF(), to.blueF())),
        static_cast<float>(blend(from.alphaF(), to.alphaF())));
}
} // namespace

DesktopFilterRow::DesktopFilterRow(QWidget *leading,
    LocalizedText label,
    int count,
    bool selected,
    std::function<void()> onTap,
    QWidget *parent)
    : QWidget(parent)
    , leading_(leading)
    , labelText_(std::move(label))
    , fade_(new QVariantAnimation(this))
    , onTap_(std::move(onTap))
    , count_(count)
    , selected_(selected)
    , selectedness_(selected ? 1.0 : 0.0)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    if (leading_) {
        leading_->setParent(this);
        leading_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    fade_->setDuration(kFadeMs);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        selectedness_ = value.toReal();
        update();
    });
    retranslate();
}

DesktopFilterRow::~DesktopFilterRow() = default;

void DesktopFilterRow::setLabel(LocalizedText label)
{
    labelText_ = std::move(label);
    retranslate();
}

void DesktopFilterRow::setCount(int count)
{
    if (count == count_)
        return;
    count_ = count;
    update();
}

void DesktopFilterRow::setSelected(bool selected)
{
    if (selected == selected_)
        return;
    selected_ = selected;
    fade_->stop();
    fade_->setStartValue(selectedness_);
    fade_->setEndValue(selected ? 1.0 : 0.0);
    fade_->start();
}

void DesktopFilterRow::setOnTap(std::function<void()> onTap)
{
    onTap_ = std::move(onTap);
}

QString DesktopFilterRow::label() const
{
    return shownLabel_;
}

QFont DesktopFilterRow::labelFont() const
{
    return AppTheme::of(this).rolesFor(this).text.bodyMedium.font();
}

QFont DesktopFilterRow::countFont() const
{
    // The UI font's digits are tabular, so counts of equal length line up.
    return AppTheme::of(this).rolesFor(this).text.bodySmall.font();
}

QSize DesktopFilterRow::sizeHint() const
{
    const QFontMetrics label(labelFont());
    const QFontMetrics count(countFont());
    const int leadingWidth = leading_ ? leading_->sizeHint().width() + kGap : 0;
    const int leadingHeight = leading_ ? leading_->sizeHint().height() : 0;
    const int line = std::max({ label.height(), count.height(), leadingHeight });
    return { kOuter.left() + kInner.left() + leadingWidth + label.horizontalAdvance(shownLabel_)
            + kGap + count.horizontalAdvance(QString::number(count_)) + kInner.right()
            + kOuter.right(),
        kOuter.top() + kInner.top() + line + kInner.bottom() + kOuter.bottom() };
}

void DesktopFilterRow::retranslate()
{
    shownLabel_ = labelText_.text(this);
    setAccessibleName(shownLabel_);
    updateGeometry();
    update();
}

void DesktopFilterRow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (isThemeChange(event))
        updateGeometry();
    QWidget::changeEvent(event);
}

void DesktopFilterRow::paintEvent(QPaintEvent *)
{
    const ThemeData &t = AppTheme::of(this).rolesFor(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect().marginsRemoved(kOuter));
    QPainterPath shape;
    shape.addRoundedRect(box, kRadius, kRadius);
    if (selectedness_ > 0.0)
        painter.fillPath(shape, withOpacity(t.scheme.onSurface, kSelectedOpacity * selectedness_));
    if (pressed_)
        painter.fillPath(shape, withOpacity(t.scheme.onSurface, kPressedOpacity));
    else if (hovered_ || hasFocus())
        painter.fillPath(shape, withOpacity(t.scheme.onSurface, kHoverOpacity));

    QRect content = rect().marginsRemoved(kOuter).marginsRemoved(kInner);
    if (leading_)
        content.setLeft(leading_->geometry().right() + 1 + kGap);

    const QString count = QString::number(count_);
    painter.setFont(countFont());
    const int countWidth = painter.fontMetrics().horizontalAdvance(count);
    painter.setPen(t.scheme.outline);
    painter.drawText(content, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, count);

    const QRect labelBox = content.adjusted(0, 0, -(countWidth + kGap), 0);
    painter.setFont(labelFont());
    painter.setPen(mix(t.scheme.onSurfaceVariant, t.scheme.onSurface, selectedness_));
    painter.drawText(labelBox,
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        painter.fontMetrics().elidedText(shownLabel_, Qt::ElideRight, labelBox.width()));
}

void DesktopFilterRow::resizeEvent(QResizeEvent *)
{
    if (!leading_)
        return;
    const QRect content = rect().marginsRemoved(kOuter).marginsRemoved(kInner);
    const QSize size = leading_->sizeHint();
    leading_->setGeometry(content.left(),
        content.top() + (content.height() - size.height()) / 2,
        size.width(),
        size.height());
}

void DesktopFilterRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    pressed_ = true;
    update();
}

void DesktopFilterRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    const bool wasPressed = pressed_;
    pressed_ = false;
    update();
    if (wasPressed && rect().contains(event->position().toPoint()))
        tap();
}

void DesktopFilterRow::keyPressEvent(QKeyEvent *event)
{
    if (!event->isAutoRepeat()
        && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return
            || event->key() == Qt::Key_Enter)) {
        tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DesktopFilterRow::enterEvent(QEnterEvent *event)
{
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void DesktopFilterRow::leaveEvent(QEvent *event)
{
    hovered_ = false;
    update();
    QWidget::leaveEvent(event);
}

void DesktopFilterRow::tap()
{
    // The action may rebuild the list around the row and delete it: run it from a copy and
    // touch nothing afterwards.
    if (const auto onTap = onTap_)
        onTap();
}

} // namespace mosalo
