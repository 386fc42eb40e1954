#pragma once

#include <QString>

#include <optional>

namespace mosalo {

// Reads an enum value back from the name it is stored under: fromStoredName<TagColor>(text).
// Each enum with stored names specialises it next to its own declaration, together with a
// toStoredName(value) overload. The text is optional because stored columns and JSON keys may
// hold null; whether an unknown or null name throws or falls back is each enum's own rule.
template <class E> [[nodiscard]] E fromStoredName(const std::optional<QString> &name);

} // namespace mosalo
