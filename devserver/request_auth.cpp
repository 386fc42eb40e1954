#include "request_auth.h"

#include <QHttpServerRequest>
#include <QRegularExpression>

namespace mosalo::devserver {

namespace {
// Until the stand-in signs real ID tokens, a token is this prefix and the user id.
const QString kDevTokenPrefix = QStringLiteral("dev-token:");
} // namespace

std::optional<QString> RequestAuth::userIdForToken(const QString &token) const
{
    static const QRegularExpression uidPattern(QStringLiteral("^[A-Za-z0-9_-]{1,128}$"));
    if (!token.startsWith(kDevTokenPrefix))
        return std::nullopt;
    const QString uid = token.mid(kDevTokenPrefix.size());
    if (!uidPattern.match(uid).hasMatch())
        return std::nullopt;
    return uid;
}

std::optional<QString> RequestAuth::userIdOf(const QHttpServerRequest &request) const
{
    static const QRegularExpression headerPattern(QStringLiteral("^(?:Token|Bearer) (\\S+)$"));
    const QString header = QString::fromUtf8(request.value("authorization"));
    const auto match = headerPattern.match(header);
    if (!match.hasMatch())
        return std::nullopt;
    return userIdForToken(match.captured(1));
}

QString RequestAuth::tokenFor(const QString &uid) const { return kDevTokenPrefix + uid; }

} // namespace mosalo::devserver
