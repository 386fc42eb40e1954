/*
 * Shortens typed text to the tag limits without leaving half a surrogate pair at the cut; the two
 * cut functions are also wrapped as limits for input fields.
 */
#include "pages/tags/tag_input_limits.h"

namespace mosalo {

QString cutTagLabel(const QString &text)
{
    qsizetype end = 0;
    for (int codePoints = 0; end < text.size() && codePoints < kTagLabelMaxCodePoints;
         ++codePoints) {
        // A lone surrogate counts as one code point, so the loop always advances; 40 paired emoji
        // end at unit 80.
        const bool pair = text.at(end).isHighSurrogate() && end + 1 < text.size()
            && text.at(end + 1).isLowSurrogate();
        end += pair ? 2 : 1;
    }
    return end == text.size() ? text : text.left(end);
}

QString cutTagNote(const QString &text)
{
    if (text.size() <= kTagNoteMaxUnits)
        return text;
    // Index 499 is the last unit kept.
    const bool splitsPair = text.at(kTagNoteMaxUnits - 1).isHighSurrogate();
    return text.left(splitsPair ? kTagNoteMaxUnits - 1 : kTagNoteMaxUnits);
}

TextInputLimit tagLabelInputLimit()
{
    return TextInputLimit(cutTagLabel);
}

TextInputLimit tagNoteInputLimit()
{
    return TextInputLimit(cutTagNote);
}

} // namespace mosalo
