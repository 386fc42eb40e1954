#pragma once

#include "styles/theme_data.h"

#include <QColor>

class QWidget;

namespace mosalo {

// The ten colours the session editor, its timeline and its breaks bar share. The desktop form
// takes the roles of the theme in effect; the phone form has fixed colours per brightness.
struct TimeEntryPalette {
    QColor accent; // worked time, the session block, handles, focus ring
    QColor onAccent; // text and grips on the accent
    QColor text; // main text and clocks
    QColor mutedText; // labels, hints, ticks, the "now" line
    QColor surface; // ring round the timeline's handles
    QColor field; // time boxes and the day button
    QColor outline; // borders, the divider, ring of the breaks handle
    QColor track; // the timeline's track, the breaks bar, badges
    QColor future; // stripes over the time after now
    QColor warning; // the status line's warning that the session ends in the future

    [[nodiscard]] static TimeEntryPalette desktop(const ColorScheme &scheme);
    [[nodiscard]] static TimeEntryPalette phone(Brightness brightness);
    // The form for a view: the phone form inside a view marked for the application roles
    // (useAppRoles), else the desktop form, in the theme in effect.
    [[nodiscard]] static TimeEntryPalette of(const QWidget *view);
    // Dark ink (#2B1024) on a colour that reads as light, white on any other.
    [[nodiscard]] static QColor inkOn(const QColor &background);

    bool operator==(const TimeEntryPalette &) const = default;
};

} // namespace mosalo
