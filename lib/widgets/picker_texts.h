#pragma once

#include <QString>

namespace mosalo {

// The catalogue texts the pickers show, handed in by whoever opens them, so that the views
// themselves never look a language up and a language change only needs new texts.
struct CurrencyPickerTexts {
    QString search;      // "Search"
    QString common;      // "Common"
    QString all;         // "All currencies"
    QString noneFound;   // "No currency found"
    QString defaultMark; // "Default"
};

struct ThemePickerTexts {
    QString title;  // "Theme"
    QString system; // "System Default"
    QString light;  // "Light"
    QString dark;   // "Dark"
};

} // namespace mosalo
