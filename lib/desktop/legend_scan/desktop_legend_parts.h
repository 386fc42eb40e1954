#pragma once

#include <QList>
#include <QMargins>

class QColor;
class QHBoxLayout;
class QPushButton;
class QString;
class QWidget;

namespace mosalo {

// The pieces the legend scan dialog and its check table build their rows from.

// Sets the text colour of a label or button.
void setLegendTextColor(QWidget *label, const QColor &color);

// A push button named `name` for tests and styles, with the pointing cursor; the caller sets its
// text and style.
[[nodiscard]] QPushButton *legendButton(const QString &name, QWidget *parent);

// A row of buttons: `leading` (when given) at the start, `trailing` at the end, the free space
// between them. A negative spacing keeps the style's.
[[nodiscard]] QHBoxLayout *legendButtonRow(
    QWidget *leading, const QList<QWidget *> &trailing, QMargins margins = {}, int spacing = -1);

} // namespace mosalo
