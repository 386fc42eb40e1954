/*
 * Hides and unparents a widget now, leaving its destruction to deleteLater().
 */
#include "widgets/retire_widget.h"

#include <QWidget>

namespace mosalo {

void retireWidget(QWidget *widget)
{
    if (!widget)
        return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

} // namespace mosalo
