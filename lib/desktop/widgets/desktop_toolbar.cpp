#include "desktop/widgets/desktop_toolbar.h"

#include "styles/app_theme.h"
#include "styles/theme_style_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace mosalo {

namespace {
constexpr int kSideSpace = 18;
constexpr int kSpacing = 10;
constexpr qreal kHeadingLetterSpacing = 1.2;
} // namespace

DesktopToolbar::DesktopToolbar(const QString &title, const QString &subtitle,
                               QList<QWidget *> actions, const AppTheme &theme, QWidget *parent)
    : QWidget(parent), theme_(theme)
{
    setObjectName(QStringLiteral("desktopToolbar"));
    setFixedHeight(kHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kSideSpace, 0, kSideSpace, 1);
    row->setSpacing(0);
    title_ = new QLabel(title, this);
    title_->setObjectName(QStringLiteral("toolbarTitle"));
    row->addWidget(title_);
    row->addSpacing(kSpacing);
    subtitle_ = new QLabel(subtitle, this);
    subtitle_->setObjectName(QStringLiteral("toolbarSubtitle"));
    subtitle_->setVisible(!subtitle.isEmpty());
    row->addWidget(subtitle_);
    row->addStretch(1);
    for (qsizetype i = 0; i < actions.size(); ++i) {
        if (i > 0)
            row->addSpacing(kSpacing);
        row->addWidget(actions[i]);
    }
    connect(&theme_, &AppTheme::changed, this, &DesktopToolbar::restyle);
    restyle();
}

void DesktopToolbar::setTitle(const QString &title)
{
    title_->setText(title);
}

void DesktopToolbar::setSubtitle(const QString &subtitle)
{
    subtitle_->setText(subtitle);
    subtitle_->setVisible(!subtitle.isEmpty());
}

void DesktopToolbar::paintEvent(QPaintEvent *)
{
    const ThemeData &t = theme_.desktop();
    QPainter painter(this);
    painter.fillRect(rect(), t.scheme.surfaceContainerLow);
    painter.fillRect(QRect(0, height() - t.dividerThickness, width(), t.dividerThickness), t.divider);
}

void DesktopToolbar::restyle()
{
    const ThemeData &t = theme_.desktop();
    styleLabel(title_, t.text.titleMedium.withWeight(QFont::DemiBold).withColor(t.scheme.onSurface));
    styleLabel(subtitle_, t.text.bodySmall.withColor(t.scheme.outline));
    update();
}

DesktopSectionHeading::DesktopSectionHeading(const QString &text, QMargins insets,
                                             const AppTheme &theme, QWidget *parent)
    : QWidget(parent), theme_(theme)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(insets);
    label_ = new QLabel(text.toUpper(), this);
    label_->setObjectName(QStringLiteral("sectionHeading"));
    layout->addWidget(label_);
    connect(&theme_, &AppTheme::changed, this, &DesktopSectionHeading::restyle);
    restyle();
}

void DesktopSectionHeading::restyle()
{
    const ThemeData &t = theme_.desktop();
    TextStyle style = t.text.labelSmall.withColor(t.scheme.outline);
    style.letterSpacing = kHeadingLetterSpacing;
    styleLabel(label_, style);
}

} // namespace mosalo
