#pragma once

#include <QColor>
#include <QString>

#include <optional>

class QRegularExpression;

namespace mosalo {

// The opaque colour of a catalogue's hex text ("#RRGGBB"); none for "N/A" (a colour the maker
// does not give), and none with an error logged for text that is no colour.
[[nodiscard]] std::optional<QColor> hexToColor(const QString &text);

// True for the identifier of a colour the user defined, as opposed to a catalogue colour.
[[nodiscard]] bool isColorIdForCustomColor(const QString &colorId);

// Every character that is not an ASCII digit; colour codes are compared by their digits.
[[nodiscard]] const QRegularExpression &regExpNonDigits();

} // namespace mosalo
