#pragma once

#include <QString>

#include <optional>

namespace mosalo {

// Reads an enum value back from the name it is stored under: fromStoredName<TagColor>(text).
// Each enum with stored names specialises it next to its own declaration, together with a
// toStoredName(value) overload. Whether an unknown name throws or falls back is each enum's own
// rule; a null column is read as the empty text.
template <class E>
[[nodiscard]] E fromStoredName(const QString &name);

} // namespace mosalo
