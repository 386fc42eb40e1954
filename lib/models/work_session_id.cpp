/*
 * Holds a session id in one of three forms chosen from its text alone: a UUID, a short ASCII text
 * or a QString. Both ways in, from UTF-16 and from UTF-8, go through held, which tries the forms
 * in that order. Because the same text always lands in the same form, comparing and hashing can
 * work on the held value without rebuilding the text.
 */
#include "models/work_session_id.h"

#include <QByteArray>
#include <QHashFunctions>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <type_traits>

namespace mosalo {

namespace {

constexpr qsizetype kUuidTextLength = 36;

constexpr bool isHyphenAt(qsizetype position)
{
    return position == 8 || position == 13 || position == 18 || position == 23;
}

int lowerHexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

char16_t codeUnit(QChar c)
{
    return c.unicode();
}

// Going through unsigned char keeps a non-ASCII byte in the range 0x80 to 0xFF even where char is
// signed.
char16_t codeUnit(char c)
{
    return static_cast<unsigned char>(c);
}

// The UUID whose lower-case text with hyphens `text` is; nothing for any other text (upper case
// and braces included, so that the text written back is always the one read).
template <class Text>
std::optional<QUuid> canonicalUuid(const Text &text)
{
    // Units are counted here, not characters; an accepted text is pure ASCII, so UTF-8 and UTF-16
    // give the same count.
    if (static_cast<qsizetype>(text.size()) != kUuidTextLength)
        return std::nullopt;
    std::array<uint8_t, 16> bytes {};
    size_t nibble = 0;
    for (qsizetype i = 0; i < kUuidTextLength; ++i) {
        const char16_t c = codeUnit(*(text.begin() + i));
        if (isHyphenAt(i)) {
            if (c != u'-')
                return std::nullopt;
            continue;
        }
        const int digit = lowerHexDigit(c);
        if (digit < 0)
            return std::nullopt;
        // Two digits fill one byte, high half first: 'a' makes it 0x0a, then '3' makes it 0xa3.
        // Hyphens do not advance nibble, so the 32 digits fill exactly 16 bytes.
        bytes[nibble / 2] = static_cast<uint8_t>(bytes[nibble / 2] << 4 | digit);
        ++nibble;
    }
    return QUuid::fromRfc4122(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

} // namespace

template <class Text>
std::variant<QUuid, WorkSessionId::ShortText, QString> WorkSessionId::held(const Text &text)
{
    if (const auto uuid = canonicalUuid(text))
        return *uuid;
    const auto length = static_cast<size_t>(text.size());
    // The limit to ASCII lets toString and toStdString copy the characters without decoding. An
    // empty text passes too and becomes a ShortText of length 0.
    if (length <= kMaxShortText
        && std::all_of(text.begin(), text.end(), [](auto c) { return codeUnit(c) < 0x80; })) {
        ShortText shortText;
        std::transform(text.begin(), text.end(), shortText.characters.begin(), [](auto c) {
            return static_cast<char>(codeUnit(c));
        });
        shortText.length = static_cast<uint8_t>(length);
        return shortText;
    }
    // The choice is made at compile time because each branch uses calls that suit only its own
    // text type.
    if constexpr (std::is_same_v<Text, QStringView>)
        return text.toString();
    else
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

WorkSessionId::WorkSessionId(const QString &text)
    : value_(held(QStringView(text)))
{
}

WorkSessionId WorkSessionId::fromUtf8(std::string_view text)
{
    WorkSessionId id;
    id.value_ = held(text);
    return id;
}

QString WorkSessionId::toString() const
{
    if (const auto *uuid = std::get_if<QUuid>(&value_))
        return uuid->toString(QUuid::WithoutBraces);
    if (const auto *shortText = std::get_if<ShortText>(&value_))
        return QString::fromLatin1(shortText->characters.data(), shortText->length);
    return std::get<QString>(value_);
}

std::string WorkSessionId::toStdString() const
{
    if (const auto *uuid = std::get_if<QUuid>(&value_))
        return uuid->toByteArray(QUuid::WithoutBraces).toStdString();
    if (const auto *shortText = std::get_if<ShortText>(&value_))
        return std::string(shortText->characters.data(), shortText->length);
    return std::get<QString>(value_).toStdString();
}

bool WorkSessionId::isEmpty() const
{
    // Checking this one form is enough, since held never stores an empty text as a UUID or a
    // QString.
    const auto *shortText = std::get_if<ShortText>(&value_);
    return shortText && shortText->length == 0;
}

bool operator==(const WorkSessionId &id, const QString &text)
{
    // The text is put into its held form first, so an upper-case UUID text does not equal an id
    // made from the lower-case one.
    return id.value_ == WorkSessionId::held(QStringView(text));
}

// Each form has its own hash, so the result need not match qHash of the same text as a QString;
// look ids up by WorkSessionId.
size_t qHash(const WorkSessionId &id, size_t seed)
{
    if (const auto *uuid = std::get_if<QUuid>(&id.value_))
        return qHash(*uuid, seed);
    if (const auto *shortText = std::get_if<WorkSessionId::ShortText>(&id.value_))
        return qHashBits(shortText->characters.data(), shortText->length, seed);
    return qHash(std::get<QString>(id.value_), seed);
}

} // namespace mosalo
