#pragma once

#include <QString>
#include <QStringView>

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <optional>

// The rules every message of the catalogue shares: plural and select choice and how numbers are
// written into a text. The generated language classes call these; nothing here reads files.

namespace mosalo {

// The catalogue's languages, in the order of the supported locales.
enum class Language { en, de, es, fr, nl, uk };

// "en", "de", …
[[nodiscard]] QString languageCode(Language language);
// The language of a bare language code, absent for a code the catalogue does not have.
[[nodiscard]] std::optional<Language> languageFromCode(QStringView code);

enum class PluralForm : std::uint8_t { zero = 1, one = 2, two = 4, few = 8, many = 16, other = 32 };

// The forms a plural message defines, as a set of PluralForm bits. `other` is always there.
using PluralForms = std::uint8_t;
constexpr PluralForms operator|(PluralForm a, PluralForm b)
{
    return static_cast<PluralForms>(static_cast<PluralForms>(a) | static_cast<PluralForms>(b));
}
constexpr PluralForms operator|(PluralForms a, PluralForm b)
{
    return static_cast<PluralForms>(a | static_cast<PluralForms>(b));
}

// The language's plural category of `count`, with i the count rounded half away from zero and
// v its count of visible fraction digits.
[[nodiscard]] PluralForm pluralCategory(Language language, double count);
[[nodiscard]] PluralForm pluralCategory(Language language, qint64 count);

// The form a plural message with the forms `defined` shows for `count`: an exact zero, one or
// two form first, then the language's category, falling back to other.
[[nodiscard]] PluralForm choosePluralForm(Language language, double count, PluralForms defined);
[[nodiscard]] PluralForm choosePluralForm(Language language, qint64 count, PluralForms defined);

// The index in `cases` of the case a select message shows for `choice`: the case named exactly
// so, else the case named as the part after the choice's last full stop; -1 for other.
[[nodiscard]] int selectCase(QStringView choice, std::initializer_list<QStringView> cases);

// A quantity in its plain form: "2", "1.5", always with a full stop.
[[nodiscard]] QString plainNumber(double value);

// A number in the decimal pattern of the language: its grouping separator between groups of
// three digits and its decimal sign, at most three fraction digits.
[[nodiscard]] QString decimalPatternNumber(Language language, qint64 value);
[[nodiscard]] QString decimalPatternNumber(Language language, double value);

// A parameter that a message only inserts: a text, or a number written in its plain form.
// Its constructors are implicit on purpose: a caller passes a text or a number straight on.
class MessageValue final {
public:
    MessageValue(const QString &text)
        : text_(text)
    {
    }
    MessageValue(const char *text)
        : text_(QString::fromUtf8(text))
    {
    }
    template <std::integral T>
    requires(!std::same_as<T, bool>) MessageValue(T number)
        : text_(std::signed_integral<T> ? QString::number(static_cast<qint64>(number))
                                        : QString::number(static_cast<quint64>(number)))
    {
    }
    MessageValue(double number)
        : text_(plainNumber(number))
    {
    }

    [[nodiscard]] const QString &text() const { return text_; }

private:
    QString text_;
};

} // namespace mosalo
