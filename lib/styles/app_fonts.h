#pragma once

#include <QString>

namespace mosalo {

// The fonts compiled into the program: the UI font (digits of equal width, so that counters
// and timers do not jiggle) and the Material icons font. The first call registers them with
// the application's font database; a QGuiApplication must exist by then.
[[nodiscard]] QString uiFontFamily();
[[nodiscard]] QString iconFontFamily();

} // namespace mosalo
