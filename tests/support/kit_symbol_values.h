#pragma once

#include "services/kit_symbols.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>

namespace mosalo::test {

// A kit symbol made of the given parts, in the order of its fields; the parts left out are absent.
inline KitSymbol makeKitSymbol(std::optional<int> number,
    std::optional<QString> character = {},
    std::optional<QString> outline = {},
    std::optional<QByteArray> picture = {})
{
    KitSymbol symbol;
    symbol.number = number;
    symbol.character = std::move(character);
    symbol.outline = std::move(outline);
    symbol.picture = std::move(picture);
    return symbol;
}

} // namespace mosalo::test
