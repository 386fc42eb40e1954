/*
 * Turns dates into text with two fixed patterns; the locale is looked up at each call, so a
 * changed default takes effect.
 */
#include "utils/date_formats.h"

#include <QDate>
#include <QLocale>

namespace mosalo {

QString DateFormat::format(const QDate &date) const
{
    return QLocale().toString(date, pattern_);
}

const DateFormat &dateFormatter()
{
    static const DateFormat format(QStringLiteral("MMMM dd, yyyy"));
    return format;
}

const DateFormat &shortDateFormatter()
{
    static const DateFormat format(QStringLiteral("MMM dd, yyyy"));
    return format;
}

} // namespace mosalo
