#pragma once

#include <QString>

namespace mosalo {

// One ISO 4217 currency: its code and English name, with the symbol and number of decimals
// that amounts in it are written with.
class Currency final {
public:
    // True for exactly three capital letters A to Z, listed in the table or not.
    [[nodiscard]] static bool isCode(const QString &value);
};

} // namespace mosalo
