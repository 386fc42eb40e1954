#pragma once

#include "widgets/text_input_limit.h"

#include <QString>

namespace mosalo {

// The longest tag label, in code points: an emoji of one code point counts once.
inline constexpr int kTagLabelMaxCodePoints = 40;
// The longest tag note, in UTF-16 units.
inline constexpr int kTagNoteMaxUnits = 500;

// The first 40 code points of the text; a surrogate pair is never split.
[[nodiscard]] QString cutTagLabel(const QString &text);
// The first 500 UTF-16 units of the text, or 499 when the 500th opens a surrogate pair.
[[nodiscard]] QString cutTagNote(const QString &text);

// The limits every tag label field and every tag note field carries.
[[nodiscard]] TextInputLimit tagLabelInputLimit();
[[nodiscard]] TextInputLimit tagNoteInputLimit();

} // namespace mosalo
