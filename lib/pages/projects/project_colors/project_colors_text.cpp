/*
 * Turns a ProjectColorsPalette member pointer into a function that reads the view's current
 * colour.
 */
#include "pages/projects/project_colors/project_colors_text.h"

namespace mosalo {

ProjectColorsText::ColorOf ProjectColorsText::role(QColor ProjectColorsPalette::*role)
{
    return [role](const QWidget *view) { return ProjectColorsPalette::of(view).*role; };
}

} // namespace mosalo
