/*
 * Makes and colours the small pieces the scan views share: labels, push buttons and button rows.
 * Rows come back without a parent, for the caller to place.
 */
#include "desktop/legend_scan/desktop_legend_parts.h"

#include <QColor>
#include <QHBoxLayout>
#include <QPalette>
#include <QPushButton>
#include <QString>
#include <QWidget>

namespace mosalo {

void setLegendTextColor(QWidget *label, const QColor &color)
{
    // Starts from the label's own palette so that its other roles stay. Labels draw with
    // WindowText and buttons with ButtonText, hence both.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    label->setPalette(palette);
}

QPushButton *legendButton(const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QHBoxLayout *legendButtonRow(
    QWidget *leading, const QList<QWidget *> &trailing, QMargins margins, int spacing)
{
    auto *row = new QHBoxLayout();
    row->setContentsMargins(margins);
    if (spacing >= 0)
        row->setSpacing(spacing);
    if (leading)
        row->addWidget(leading);
    row->addStretch(1);
    for (QWidget *button : trailing)
        row->addWidget(button);
    return row;
}

} // namespace mosalo
