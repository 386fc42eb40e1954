#pragma once

#include <QColor>

class QWidget;

namespace mosalo {

// The fourteen colours every screen of a kit's colours paints with: one fixed set for light
// themes and one for dark themes.
struct ProjectColorsPalette {
    QColor text; // primary text
    QColor mutedText; // secondary text and icons
    QColor divider; // lines between rows
    QColor subtleFill; // quiet buttons, tips and cards
    QColor outline; // control outlines, sheet handles
    QColor swatchBorder; // hairline around colour squares
    QColor surface; // fields, chips and cards
    QColor highlightFill; // highlighted cards and chosen options
    QColor accent; // accent text and icons
    QColor accentFill; // accent banner (spares review)
    QColor attention; // colour-issue text, icons and outlines
    QColor attentionFill; // colour-issue chips and headers
    QColor success; // covered and resolved marks
    QColor successFill; // covered and resolved cards

    [[nodiscard]] static const ProjectColorsPalette &light();
    [[nodiscard]] static const ProjectColorsPalette &dark();
    // The dark set while the theme in effect for the view is dark, else the light one.
    [[nodiscard]] static const ProjectColorsPalette &of(const QWidget *view);

    bool operator==(const ProjectColorsPalette &) const = default;
};

} // namespace mosalo
