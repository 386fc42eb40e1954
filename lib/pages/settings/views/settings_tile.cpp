/*
 * Paints a flat surface behind one row and fades it when the theme's colour changes. The colour on
 * screen lives in shown_: the constructor sets it directly, the animation moves it step by step,
 * and paintEvent() fills with it.
 */
#include "pages/settings/views/settings_tile.h"

#include "pages/settings/views/settings_colors.h"
#include "styles/app_theme.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace mosalo {

SettingsTile::SettingsTile(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , child_(child)
    , shown_(settingsTileColor(this))
    , fade_(new QVariantAnimation(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (child_)
        column->addWidget(child_);
    fade_->setDuration(kFadeMilliseconds);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        shown_ = value.value<QColor>();
        update();
    });
}

void SettingsTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), shown_);
}

void SettingsTile::changeEvent(QEvent *event)
{
    // A new parent may come with other theme roles, so it is treated like a theme change.
    if (isThemeChange(event) || event->type() == QEvent::ParentChange)
        followTheme();
    QWidget::changeEvent(event);
}

void SettingsTile::followTheme()
{
    const QColor target = settingsTileColor(this);
    if (target == shown_
        || (fade_->state() == QAbstractAnimation::Running
            && fade_->endValue().value<QColor>() == target))
        return;
    fade_->stop();
    // Starting from the colour on screen lets a theme switched back mid-fade turn round without a
    // jump.
    fade_->setStartValue(shown_);
    fade_->setEndValue(target);
    fade_->start();
}

} // namespace mosalo
