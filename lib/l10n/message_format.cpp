/*
 * Chooses plural forms and named cases for messages, and writes numbers the way each catalogue
 * language does. A count first becomes PluralOperands, to which categoryOf applies the language's
 * rule; chooseForm puts a message's own zero, one and two forms before that rule and ends at a
 * form the message can use. Decimal numbers are rounded to thousandths, split into whole and
 * fraction digits, and joined with the language's symbols.
 */
#include "l10n/message_format.h"

#include "utils/number_text.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace mosalo {

namespace {

// The position of a code is the numeric value of its Language, because both conversions cast
// between the two; the order must match the enum.
constexpr std::array kLanguageCodes = { u"en", u"de", u"es", u"fr", u"nl", u"uk" };

// What the plural rules look at: the value, i (rounded half away from zero, without sign) and
// v (visible fraction digits, at most three).
struct PluralOperands {
    double n = 0;
    qint64 i = 0;
    int v = 0;
    // False for infinity, NaN and magnitudes from 2^63 up; such counts take the `other` form.
    bool finite = true;
};

PluralOperands operandsOf(qint64 count)
{
    // The smallest qint64 has no positive counterpart, so std::abs would overflow. The clamped
    // value ends in 7 instead of 8, which leads to the same plural form in each language here.
    const qint64 magnitude = count == std::numeric_limits<qint64>::min()
        ? std::numeric_limits<qint64>::max()
        : std::abs(count);
    return { static_cast<double>(count), magnitude, 0, true };
}

int visibleFractionDigits(double value)
{
    const QString text = plainNumber(std::abs(value));
    const auto point = text.indexOf(u'.');
    // Without a point, or with an exponent, the digits cannot be counted and the maximum is
    // assumed. The text "1.5" gives 1 and "0.12345" gives 3.
    if (point < 0 || text.contains(u'e'))
        return 3;
    return std::min(3, static_cast<int>(text.size() - point - 1));
}

PluralOperands operandsOf(double count)
{
    // 2^63: beyond it the count no longer fits the integer operand.
    constexpr double kLargest = 9223372036854775808.0;
    // Tested before the cast below, since converting a double outside the range of qint64 is
    // undefined behaviour.
    if (!std::isfinite(count) || std::abs(count) >= kLargest)
        return { count, 0, 0, false };
    const double rounded = std::round(std::abs(count));
    const bool whole = count == std::trunc(count);
    return { count, static_cast<qint64>(rounded), whole ? 0 : visibleFractionDigits(count), true };
}

PluralForm categoryOf(Language language, const PluralOperands &op)
{
    if (!op.finite)
        return PluralForm::other;
    const qint64 i = op.i;
    switch (language) {
    case Language::en:
    case Language::de:
    case Language::nl:
        // 1 gives `one`; 1.2 also rounds to i = 1, but its v of 1 makes it `other`.
        return i == 1 && op.v == 0 ? PluralForm::one : PluralForm::other;
    case Language::es:
    case Language::fr: {
        // Spanish compares the value itself, so 1.2 is not `one`. French looks at the rounded i,
        // so 1.2 is `one` while 1.5, rounded to 2, is not.
        const bool one = language == Language::es ? op.n == 1 : i == 0 || i == 1;
        if (one)
            return PluralForm::one;
        // Whole millions only: 2000000 gives `many`, 2500000 gives `other`.
        if (op.v == 0 && i != 0 && i % 1000000 == 0)
            return PluralForm::many;
        return PluralForm::other;
    }
    case Language::uk: {
        if (op.v != 0)
            return PluralForm::other;
        // 21 gives `one` and 22 gives `few`, while 11 to 14 are exceptions and end as `many`, like
        // 0 and 5.
        const qint64 mod10 = i % 10;
        const qint64 mod100 = i % 100;
        if (mod10 == 1 && mod100 != 11)
            return PluralForm::one;
        if (mod10 >= 2 && mod10 <= 4 && (mod100 < 12 || mod100 > 14))
            return PluralForm::few;
        return PluralForm::many;
    }
    }
    return PluralForm::other;
}

bool defines(PluralForms defined, PluralForm form)
{
    return (defined & static_cast<PluralForms>(form)) != 0;
}

PluralForm chooseForm(Language language, const PluralOperands &op, PluralForms defined)
{
    // A form defined for exactly 0, 1 or 2 beats the language's rule: in English, 0 takes `zero`
    // if the message has it, although its category is `other`.
    if (op.finite && op.v == 0) {
        if (op.n == 0 && defines(defined, PluralForm::zero))
            return PluralForm::zero;
        if (op.n == 1 && defines(defined, PluralForm::one))
            return PluralForm::one;
        if (op.n == 2 && defines(defined, PluralForm::two))
            return PluralForm::two;
    }
    const PluralForm category = categoryOf(language, op);
    if (defines(defined, category))
        return category;
    if (category == PluralForm::two && defines(defined, PluralForm::few))
        return PluralForm::few;
    // Returned without checking `defined`, so callers must be able to handle `other`.
    return PluralForm::other;
}

struct NumberSymbols {
    QStringView group;
    QStringView decimal;
    // Fewest digits before the first group separator may appear: Spanish writes 1234 ungrouped
    // but 12.345 grouped.
    int minimumGroupingDigits = 1;
};

NumberSymbols symbolsOf(Language language)
{
    switch (language) {
    case Language::en:
        return { u",", u".", 1 };
    case Language::de:
    case Language::nl:
        return { u".", u",", 1 };
    case Language::es:
        return { u".", u",", 2 };
    case Language::fr:
        // A narrow no-break space, which keeps a number from being split at a line end.
        return { u"\u202F", u",", 1 };
    case Language::uk:
        return { u"\u00A0", u",", 1 };
    }
    return { u",", u".", 1 };
}

QString groupDigits(const QString &digits, const NumberSymbols &symbols)
{
    // Grouping starts at 4 digits, or at 5 for Spanish (4 + 2 - 1).
    if (digits.size() < 4 + symbols.minimumGroupingDigits - 1)
        return digits;
    QString grouped;
    // The first group takes what is left over from the groups of three: "12345" has a lead of 2
    // and splits into "12" and "345".
    const auto lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    grouped += QStringView(digits).left(lead);
    for (auto at = lead; at < digits.size(); at += 3) {
        grouped += symbols.group;
        grouped += QStringView(digits).mid(at, 3);
    }
    return grouped;
}

} // namespace

QString languageCode(Language language)
{
    return QString::fromUtf16(kLanguageCodes[static_cast<std::size_t>(language)]);
}

std::optional<Language> languageFromCode(QStringView code)
{
    for (std::size_t at = 0; at < kLanguageCodes.size(); ++at) {
        if (code == QStringView(kLanguageCodes[at]))
            return static_cast<Language>(at);
    }
    return std::nullopt;
}

PluralForm pluralCategory(Language language, double count)
{
    return categoryOf(language, operandsOf(count));
}

// Keeps the integer exact for the modulo rules; a double could lose the last digits above 2^53.
PluralForm pluralCategory(Language language, qint64 count)
{
    return categoryOf(language, operandsOf(count));
}

PluralForm choosePluralForm(Language language, double count, PluralForms defined)
{
    return chooseForm(language, operandsOf(count), defined);
}

PluralForm choosePluralForm(Language language, qint64 count, PluralForms defined)
{
    return chooseForm(language, operandsOf(count), defined);
}

int selectCase(QStringView choice, std::initializer_list<QStringView> cases)
{
    const auto indexOf = [&cases](QStringView name) {
        int at = 0;
        for (const auto &candidate : cases) {
            if (candidate == name)
                return at;
            ++at;
        }
        return -1;
    };
    if (const int exact = indexOf(choice); exact >= 0)
        return exact;
    // A qualified name is tried whole first and then by its last part, so "Color.red" matches the
    // case "red". -1 means that neither matched.
    const auto dot = choice.lastIndexOf(u'.');
    return dot < 0 ? -1 : indexOf(choice.mid(dot + 1));
}

QString plainNumber(double value)
{
    QString text = doubleToText(value);
    if (text.endsWith(QLatin1String(".0")))
        text.chop(2);
    return text;
}

QString decimalPatternNumber(Language language, qint64 value)
{
    // The sign is cut from the text because negating the smallest qint64 would overflow, and it
    // must not count as a digit when grouping.
    const QString digits = value < 0 ? QString::number(value).mid(1) : QString::number(value);
    const QString grouped = groupDigits(digits, symbolsOf(language));
    return value < 0 ? u'-' + grouped : grouped;
}

QString decimalPatternNumber(Language language, double value)
{
    if (!std::isfinite(value))
        return plainNumber(value);
    // Three fraction digits, halves away from zero, trailing zeros dropped.
    const double scaled = std::round(std::abs(value) * 1000.0);
    // Close to the limit of qint64 the cast below would not fit, so magnitudes from 9.0e15 up are
    // written plainly, without grouping.
    if (scaled >= 9.0e18)
        return plainNumber(value);
    const auto thousandths = static_cast<qint64>(scaled);
    const NumberSymbols symbols = symbolsOf(language);
    QString text = groupDigits(QString::number(thousandths / 1000), symbols);
    if (const qint64 fraction = thousandths % 1000; fraction != 0) {
        // For 0.05 the fraction is 50, padded to "050" and trimmed to "05"; without the padding it
        // would read as 0.5.
        QString fractionDigits = QString::number(fraction).rightJustified(3, u'0');
        while (fractionDigits.endsWith(u'0'))
            fractionDigits.chop(1);
        text += symbols.decimal;
        text += fractionDigits;
    }
    // -0.0001 rounds to zero thousandths and is written "0", not "-0".
    return value < 0 && thousandths != 0 ? u'-' + text : text;
}

} // namespace mosalo
