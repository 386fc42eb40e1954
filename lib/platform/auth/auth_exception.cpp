#include "platform/auth/auth_exception.h"

#include <QHash>

namespace mosalo {

AuthException::AuthException(QString code, QString message)
    : std::runtime_error(QStringLiteral("[auth/%1] %2").arg(code, message).toStdString())
    , code_(std::move(code))
    , message_(std::move(message))
{
}

QString AuthException::codeForServiceError(const QString &serviceCode)
{
    // USER_NOT_FOUND maps to "user-not-found" (not to an expired token) because the account
    // check after start-up signs out exactly on that code.
    static const QHash<QString, QString> codes = {
        { QStringLiteral("EMAIL_EXISTS"), QStringLiteral("email-already-in-use") },
        { QStringLiteral("EMAIL_NOT_FOUND"), QStringLiteral("user-not-found") },
        { QStringLiteral("USER_NOT_FOUND"), QStringLiteral("user-not-found") },
        { QStringLiteral("INVALID_PASSWORD"), QStringLiteral("wrong-password") },
        { QStringLiteral("INVALID_LOGIN_CREDENTIALS"), QStringLiteral("invalid-credential") },
        { QStringLiteral("INVALID_EMAIL"), QStringLiteral("invalid-email") },
        { QStringLiteral("MISSING_EMAIL"), QStringLiteral("missing-email") },
        { QStringLiteral("MISSING_PASSWORD"), QStringLiteral("missing-password") },
        { QStringLiteral("WEAK_PASSWORD"), QStringLiteral("weak-password") },
        { QStringLiteral("USER_DISABLED"), QStringLiteral("user-disabled") },
        { QStringLiteral("TOO_MANY_ATTEMPTS_TRY_LATER"), QStringLiteral("too-many-requests") },
        { QStringLiteral("RESET_PASSWORD_EXCEED_LIMIT"), QStringLiteral("too-many-requests") },
        { QStringLiteral("OPERATION_NOT_ALLOWED"), auth_codes::operationNotAllowed },
        { QStringLiteral("PASSWORD_LOGIN_DISABLED"), auth_codes::operationNotAllowed },
        { QStringLiteral("INVALID_ID_TOKEN"), QStringLiteral("invalid-user-token") },
        { QStringLiteral("INVALID_REFRESH_TOKEN"), QStringLiteral("invalid-user-token") },
        { QStringLiteral("TOKEN_EXPIRED"), QStringLiteral("user-token-expired") },
        { QStringLiteral("CREDENTIAL_TOO_OLD_LOGIN_AGAIN"),
            QStringLiteral("requires-recent-login") },
        { QStringLiteral("INVALID_CUSTOM_TOKEN"), QStringLiteral("invalid-custom-token") },
    };
    const QString trimmed = serviceCode.trimmed();
    if (const auto found = codes.constFind(trimmed); found != codes.cend())
        return found.value();
    if (trimmed.isEmpty())
        return auth_codes::internalError;
    return trimmed.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
}

} // namespace mosalo
