#include "utils/color_text.h"

#include "utils/logger.h"

#include <QRegularExpression>

namespace mosalo {

namespace {
constexpr quint32 kOpaque = 0xFF000000u;
constexpr quint32 kLargestRgb = 0x00FFFFFFu;
} // namespace

std::optional<QColor> hexToColor(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed == QLatin1String("N/A"))
        return std::nullopt;
    // Everything after the first character (normally "#") is the number; a sign, a "0x" prefix
    // or more than six digits would give a different colour than the one written, so they fail.
    const QString digits = trimmed.mid(1);
    static const QRegularExpression hexDigits(QStringLiteral("^[0-9A-Fa-f]{1,6}$"));
    bool ok = false;
    const quint32 value = hexDigits.match(digits).hasMatch() ? digits.toUInt(&ok, 16) : 0;
    if (!ok || value > kLargestRgb) {
        logger().e(QStringLiteral("Could not read a colour from hex text: ") + text);
        return std::nullopt;
    }
    return QColor::fromRgba(kOpaque | value);
}

bool isColorIdForCustomColor(const QString &colorId)
{
    return colorId.contains(QLatin1String("custom_"));
}

const QRegularExpression &regExpNonDigits()
{
    static const QRegularExpression pattern(QStringLiteral("[^0-9]"));
    return pattern;
}

} // namespace mosalo
