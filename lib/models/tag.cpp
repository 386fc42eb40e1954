#include "models/tag.h"

#include "utils/number_text.h"

#include <QHash>
#include <QSet>

#include <array>

namespace mosalo {

namespace {
struct TagColorNames {
    TagColor value;
    // Kept in the `color` column of the tags table; changing one breaks stored tags.
    const char *stored;
    // The declared name, as the tag's text form writes it after "TagColor.".
    const char *declared;
};

// In declaration order: the first match wins when reading a stored name.
constexpr std::array<TagColorNames, 10> kTagColorNames { {
    { TagColor::gray, "GRAY", "gray" },
    { TagColor::yellow, "YELLOW", "yellow" },
    { TagColor::orange, "ORANGE", "orange" },
    { TagColor::red, "RED", "red" },
    { TagColor::pink, "PINK", "pink" },
    { TagColor::purple, "PURPLE", "purple" },
    { TagColor::blue, "BLUE", "blue" },
    { TagColor::marineBlue, "MARINE_BLUE", "marineBlue" },
    { TagColor::limeGreen, "LIME_GREEN", "limeGreen" },
    { TagColor::green, "GREEN", "green" },
} };

const TagColorNames &namesOf(TagColor color)
{
    for (const auto &names : kTagColorNames) {
        if (names.value == color)
            return names;
    }
    return kTagColorNames.front();
}

constexpr int kMaxTagLabelCodePoints = 40;

// Unicode white space: the space separators, tabs and line breaks that QChar::isSpace knows,
// and the zero-width no-break space that pasted text often carries.
bool isLabelSpace(QChar c)
{
    return c.isSpace() || c.unicode() == 0xFEFF;
}

qsizetype codePointCount(const QString &text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}
} // namespace

QString toStoredName(TagColor color)
{
    return QString::fromLatin1(namesOf(color).stored);
}

template <>
TagColor fromStoredName<TagColor>(const QString &name)
{
    for (const auto &names : kTagColorNames) {
        if (name == QLatin1String(names.stored))
            return names.value;
    }
    return TagColor::gray;
}

QString Tag::toString() const
{
    return QStringLiteral("Tag(id: %1, label: %2, color: %3, description: %4, position: %5)")
        .arg(id,
            label,
            QStringLiteral("TagColor.") + QLatin1String(namesOf(color).declared),
            description.value_or(QStringLiteral("null")),
            doubleToText(position));
}

size_t qHash(const Tag &tag, size_t seed) noexcept
{
    return qHashMulti(seed,
        tag.id,
        tag.label,
        static_cast<int>(tag.color),
        tag.description.has_value(),
        tag.description.value_or(QString()),
        tag.position);
}

std::optional<QString> normalizedTagLabel(const QString &text)
{
    QString result;
    result.reserve(text.size());
    bool pendingSpace = false;
    for (const QChar c : text) {
        if (isLabelSpace(c)) {
            pendingSpace = !result.isEmpty(); // leading white space is dropped
            continue;
        }
        if (pendingSpace)
            result += QLatin1Char(' ');
        pendingSpace = false;
        result += c;
    }
    if (result.isEmpty() || codePointCount(result) > kMaxTagLabelCodePoints)
        return std::nullopt;
    return result;
}

bool isSameTagLabel(const QString &a, const QString &b)
{
    return a.toLower() == b.toLower();
}

QList<Tag> kitTagsInOrder(const QList<Tag> &tags, const QStringList &ids)
{
    const QSet<QString> wanted(ids.cbegin(), ids.cend());
    QList<Tag> result;
    for (const Tag &tag : tags) {
        if (wanted.contains(tag.id))
            result.append(tag);
    }
    return result;
}

} // namespace mosalo
