#pragma once

class QWidget;

namespace mosalo {

// Takes `widget` out of its window at once and deletes it once the event loop is back. A view
// that drops or rebuilds widgets on a change of theme or language uses it instead of delete: Qt
// hands such a change to a list of widgets it made beforehand (every widget for the palette,
// those with a style sheet of their own and their children for the style sheet), and a widget
// deleted while that list is being walked would be reached after its end.
void retireWidget(QWidget *widget);

} // namespace mosalo
