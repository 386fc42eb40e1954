#pragma once

#include "utils/stored_name.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace mosalo {

// The ten colours a tag can be shown in, in the order the colour choosers list them.
enum class TagColor { gray, yellow, orange, red, pink, purple, blue, marineBlue, limeGreen, green };

// The ten colours in the order the editors offer them.
inline constexpr std::array kTagColors { TagColor::gray,
    TagColor::yellow,
    TagColor::orange,
    TagColor::red,
    TagColor::pink,
    TagColor::purple,
    TagColor::blue,
    TagColor::marineBlue,
    TagColor::limeGreen,
    TagColor::green };

// The name the `tags` table keeps in its `color` column. Changing it breaks stored tags.
[[nodiscard]] QString toStoredName(TagColor color);

// Lenient: a name that matches no colour exactly (other case, empty) gives gray, unlogged, so
// that a tag written by a newer version still shows.
template <>
[[nodiscard]] TagColor fromStoredName<TagColor>(const QString &name);

// A user-made label that kits carry by id. The label is already normalised
// (normalizedTagLabel); an empty description is held as null by whoever builds the tag.
struct Tag {
    QString id;
    QString label;
    TagColor color = TagColor::gray;
    std::optional<QString> description;
    // Sort key of the user's tag list, smaller first; may be fractional, zero or negative.
    double position = 0.0;

    bool operator==(const Tag &) const = default;
    [[nodiscard]] QString toString() const;
};

[[nodiscard]] size_t qHash(const Tag &tag, size_t seed = 0) noexcept;

// The form a label is stored in: white space trimmed, inner runs of it turned into one space;
// null when nothing is left or when it is longer than 40 code points.
[[nodiscard]] std::optional<QString> normalizedTagLabel(const QString &text);

// Case-insensitive equality only: callers normalise both labels first.
[[nodiscard]] bool isSameTagLabel(const QString &a, const QString &b);

// The tags whose id is among `ids`, in the order of `tags`, each once; unknown ids are ignored.
[[nodiscard]] QList<Tag> kitTagsInOrder(const QList<Tag> &tags, const QStringList &ids);

} // namespace mosalo
