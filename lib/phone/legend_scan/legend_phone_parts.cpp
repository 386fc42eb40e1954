/*
 * Builds the shared pieces of the phone legend scan: palette colours, texts, icon buttons, sheet
 * routes and two painted boxes. The colour functions look the palette up through the view on each
 * call and store nothing, and the boxes call such functions inside their paint events, so a
 * repaint is enough to pick up another theme. A colour kept by a caller would not follow.
 */
#include "phone/legend_scan/legend_phone_parts.h"

#include "styles/app_theme.h"
#include "styles/theme_data.h"
#include "widgets/bottom_sheet_route.h"
#include "widgets/icon.h"
#include "widgets/navigator.h"
#include "widgets/project_colors_palette.h"
#include "widgets/rounded_frame.h"

#include <QEvent>
#include <QPainter>
#include <QToolButton>

#include <utility>

namespace mosalo {

QColor legendInk(const QWidget *view)
{
    return ProjectColorsPalette::of(view).text;
}

QColor legendMuted(const QWidget *view)
{
    return ProjectColorsPalette::of(view).mutedText;
}

QColor legendCard(const QWidget *view)
{
    return ProjectColorsPalette::of(view).subtleFill;
}

QColor legendWarning(const QWidget *view)
{
    return ProjectColorsPalette::of(view).attention;
}

QColor legendWarningTint(const QWidget *view)
{
    return ProjectColorsPalette::of(view).attentionFill;
}

QColor legendRowLine(const QWidget *view)
{
    return ProjectColorsPalette::of(view).divider;
}

PaletteText *legendText(
    PaletteText::ColorOf color, int size, QFont::Weight weight, bool wraps, QWidget *parent)
{
    return new PaletteText(std::move(color), PaletteText::fontOf(size, weight), wraps, parent);
}

QToolButton *legendIconButton(const QString &objectName, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setFixedSize(44, 44);
    button->setIconSize(QSize(22, 22));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    return button;
}

Route *legendSheetRoute(
    QWidget *caller, QWidget *form, const QString &name, double maxHeightFraction)
{
    // The null test comes first so that the navigator is looked up only for a real caller. On this
    // path the form is already deleted, so the caller must check for null and not touch the form
    // again.
    if (!caller || !Navigator::of(caller)) {
        delete form;
        return nullptr;
    }
    auto *frame = new RoundedFrame(form, [](const ThemeData &theme) {
        return RoundedFrame::Look { theme.bottomSheet, {}, 20, true };
    });
    useAppRoles(frame);
    Route::Options options;
    options.name = name;
    // Unlike the frame's look, which is a function of the theme, the barrier colour is read once
    // here from the caller's theme.
    options.barrierColor = AppTheme::of(caller).app().barrier;
    return new BottomSheetRoute(frame, options, maxHeightFraction);
}

LegendFilledBox::LegendFilledBox(PaletteText::ColorOf color, qreal radius, QWidget *parent)
    : QWidget(parent)
    , color_(std::move(color))
    , radius_(radius)
{
}

// Sets the geometry at once because the filter reports only later resizes. The raise also happens
// once, so siblings added afterwards stack above this box. Without a parent nothing happens.
void LegendFilledBox::followParentSize()
{
    if (QWidget *parent = parentWidget()) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
        raise();
    }
}

bool LegendFilledBox::eventFilter(QObject *watched, QEvent *event)
{
    // Qt sends the resize event after the new size is set, so the parent's rect is already current
    // here.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void LegendFilledBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_(this));
    if (radius_ > 0)
        painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
    else
        painter.drawRect(rect());
}

LegendIconBox::LegendIconBox(char16_t icon, int size, bool warn, QWidget *parent)
    : QWidget(parent)
    , icon_(icon)
    , warn_(warn)
{
    setFixedSize(size, size);
}

void LegendIconBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(warn_ ? legendWarningTint(this) : legendCard(this));
    const QRectF box(rect());
    painter.drawRoundedRect(box, box.width() * 0.28, box.height() * 0.28);
    // Corner and icon scale with the box: at size 40 the radius is 11.2 and the icon 22, leaving 9
    // pixels on each side.
    const qreal icon = box.width() * 0.55;
    Icon::paint(painter,
        QRectF(box.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)),
        icon_,
        warn_ ? legendWarning(this) : legendInk(this));
}

} // namespace mosalo
