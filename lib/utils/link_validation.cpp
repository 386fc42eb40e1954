/*
 * Accepts a link in three steps: a pattern for the overall shape, QUrl's strict parse, and a dot
 * test on the host it found.
 */
#include "utils/link_validation.h"

#include <QRegularExpression>
#include <QUrl>

namespace mosalo {

namespace {

// Without a scheme the host part may not hold "@", so that "name@example.com" is no link.
const QRegularExpression &linkShape()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(?:(https?://)[^\s/?#]+|[^\s/?#@]+)(?:[/?#]\S*)?$)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression &hostWithDot()
{
    static const QRegularExpression pattern(QStringLiteral(R"(^[^.]+(?:\.[^.]+)+$)"));
    return pattern;
}

} // namespace

bool validateUrl(const QString &text)
{
    const QRegularExpressionMatch shape = linkShape().match(text);
    if (!shape.hasMatch())
        return false;
    const QString withScheme = shape.hasCaptured(1) ? text : QStringLiteral("https://") + text;
    const QUrl url(withScheme, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    return hostWithDot().match(url.host()).hasMatch();
}

} // namespace mosalo
