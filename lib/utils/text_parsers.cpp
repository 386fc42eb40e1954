/*
 * Reads numbers in two steps: a regular expression decides which shapes are accepted, then Qt's
 * conversion gives the value and reports overflow. drillCountParser tries the grouped shape before
 * it hands over to doubleParser; the other way round, "12,345" would be read as 12.345.
 */
#include "utils/text_parsers.h"

#include <QRegularExpression>
#include <QVariant>

#include <cmath>
#include <stdexcept>
#include <string>

namespace mosalo {

namespace {

// A digit is needed on at least one side of the point: "5." and ".5" match, "." does not.
const QRegularExpression &decimalNumber()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?\s*$)"));
    return pattern;
}

// The separator is captured once and must repeat unchanged between every group of three.
const QRegularExpression &thousandsGroupedNumber()
{
    // The first digit cannot be 0, so "0.125" stays a decimal fraction, while "1.234" counts as
    // grouped and gives 1234.
    static const QRegularExpression pattern(
        QString::fromUtf8("^[1-9]\\d{0,2}([,. '\u00A0\u202F\u2019])\\d{3}(?:\\1\\d{3})*$"));
    return pattern;
}

const QRegularExpression &integerNumber()
{
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*[+-]?\d+\s*$)"));
    return pattern;
}

// "1e400" has the right shape but is too large for a double, so it ends here as none.
std::optional<double> finiteDouble(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

std::optional<double> doubleParser(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString normalised = *text;
    // Text with both signs becomes "1.234.5" from "1,234.5", which the pattern then refuses.
    normalised.replace(QLatin1Char(','), QLatin1Char('.'));
    if (!decimalNumber().match(normalised).hasMatch())
        return std::nullopt;
    return finiteDouble(normalised);
}

std::optional<double> drillCountParser(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (thousandsGroupedNumber().match(trimmed).hasMatch()) {
        QString digits = trimmed;
        digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
        return finiteDouble(digits);
    }
    return doubleParser(trimmed);
}

std::optional<qint64> stringOrIntToInt(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::QString: {
        const QString text = value.toString();
        // Keeps out empty text and "1.0"; digits beyond 64 bits pass here but fail in toLongLong,
        // which also gives none.
        if (!integerNumber().match(text).hasMatch())
            return std::nullopt;
        bool ok = false;
        const qint64 parsed = text.trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(parsed) : std::nullopt;
    }
    // Each type listed fits into qint64 without loss. An unsigned 64-bit value might not, so it
    // throws, as doubles do.
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toLongLong();
    default:
        throw std::invalid_argument(
            std::string("stringOrIntToInt: expected a text or an integer, got ")
            + value.typeName());
    }
}

std::optional<QString> capturedRegExpGroup(const QString &text, const QRegularExpression &pattern)
{
    if (!pattern.isValid() || pattern.captureCount() < 1)
        return std::nullopt;
    const QRegularExpressionMatch match = pattern.match(text);
    // A group that took no part differs from one that matched nothing: on "a", the pattern "a(b)?"
    // gives none and "a(b*)" gives empty text.
    if (!match.hasMatch() || !match.hasCaptured(1))
        return std::nullopt;
    return match.captured(1);
}

} // namespace mosalo
