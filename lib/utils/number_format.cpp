/*
 * Writes numbers and durations as short text. formattedBags hands all but exact halves to
 * formattedDouble, which chooses between whole-number and one-decimal text;
 * removeDecimalZeroFormat takes its own path through QLocale. Non-finite values go to doubleToText
 * before any integer conversion.
 */
#include "utils/number_format.h"

#include "utils/number_text.h"
#include "utils/rounding.h"

#include <QLocale>

#include <cmath>

namespace mosalo {

namespace {

// Beyond 2^53 every double is a whole number, and the integer conversions below stay exact.
constexpr double kExactIntegerLimit = 9007199254740992.0;

QString wholeNumberText(double value)
{
    if (value == 0.0)
        return QStringLiteral("0"); // also for -0.0
    if (std::fabs(value) < kExactIntegerLimit)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'f', 0); // exact: the value has no fraction to round
}

// One decimal from the value's tenths, computed as an integer so that no printf rounding
// happens on top of truncatedDouble's.
QString oneDecimalText(double value)
{
    const double tenths = std::round(value * 10.0);
    if (std::fabs(tenths) >= kExactIntegerLimit)
        return wholeNumberText(value);
    const auto scaled = static_cast<qint64>(tenths);
    // The sign is written apart because the whole part may be 0 and would lose it: -0.25 gives -3
    // tenths, so "-", "0" and ".3". For -0.04 the tenths are 0 and the text is "0.0".
    const qint64 magnitude = scaled < 0 ? -scaled : scaled;
    const QString sign = scaled < 0 ? QStringLiteral("-") : QString();
    return sign + QString::number(magnitude / 10) + QLatin1Char('.')
        + QString::number(magnitude % 10);
}

} // namespace

std::optional<QString> formattedDouble(std::optional<double> value)
{
    if (!value)
        return std::nullopt;
    const double v = *value;
    // Must come first: NaN is unequal to itself and would reach the integer cast in
    // oneDecimalText, where the result is undefined.
    if (!std::isfinite(v))
        return doubleToText(v);
    if (v == std::trunc(v))
        return wholeNumberText(v);
    return oneDecimalText(v);
}

QString formattedBags(double value)
{
    if (std::isfinite(value)) {
        double whole = 0.0;
        const double fraction = std::modf(value, &whole);
        // Halves are exact in binary, so == is reliable. -2.5 splits into -2 and -0.5 and gives
        // "-2½"; -0.5 has no whole part and gives "-½".
        if (std::fabs(fraction) == 0.5) {
            const QString sign = value < 0 ? QStringLiteral("-") : QString();
            const QString wholeText = whole == 0.0 ? QString() : wholeNumberText(std::fabs(whole));
            return sign + wholeText + QChar(0x00BD);
        }
    }
    return *formattedDouble(value);
}

QString removeDecimalZeroFormat(std::optional<double> value)
{
    return removeDecimalZeroFormat(value, QLocale());
}

QString removeDecimalZeroFormat(std::optional<double> value, QLocale locale)
{
    if (!value)
        return {};
    if (!std::isfinite(*value))
        return doubleToText(*value);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = locale.toString(truncatedDouble(*value, 2), 'f', 2);
    const QString point = locale.decimalPoint();
    const qsizetype pointAt = text.lastIndexOf(point);
    if (pointAt >= 0) {
        // Only reached with a decimal point in the text, so zeros of the whole part stay: "100.00"
        // becomes "100." and then "100".
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    if (text == QLatin1String("-0"))
        return QStringLiteral("0");
    return text;
}

HoursAndMinutes splitHoursAndMinutes(std::chrono::microseconds duration)
{
    const qint64 hours = std::chrono::duration_cast<std::chrono::hours>(duration).count();
    const qint64 minutes = std::chrono::duration_cast<std::chrono::minutes>(duration).count();
    // 90 minutes give 1 hour and 90 - 60 = 30 minutes.
    return { hours, minutes - 60 * hours };
}

QString formattedHoursDuration(std::chrono::microseconds duration)
{
    const auto [hours, minutes] = splitHoursAndMinutes(duration);
    QString text;
    // A negative duration fails this test and the one for minutes, so it gives the empty text.
    if (hours >= 1) {
        text = QString::number(hours) + QStringLiteral(" Hour");
        if (hours >= 2)
            text += QLatin1Char('s');
    }
    if (minutes >= 1) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += QString::number(minutes) + QStringLiteral(" Minute");
        if (minutes >= 2)
            text += QLatin1Char('s');
    }
    return text;
}

} // namespace mosalo
