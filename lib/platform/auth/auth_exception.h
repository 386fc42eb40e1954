#pragma once

#include <QString>

#include <stdexcept>

namespace mosalo {

// A failure of the sign-in service or of the way to it. code() is the client-side code the
// callers branch on ("wrong-password", "user-not-found", "network-request-failed", …); message()
// is a readable English sentence, and what() is the same sentence, so that a caller that shows
// an exception's text never shows a raw service code.
class AuthException final : public std::runtime_error {
public:
    AuthException(QString code, QString message);

    // The failure the service described with `serviceMessage`, the "message" of its error body:
    // a code, optionally followed by " : " and an explanation ("WEAK_PASSWORD : Password should
    // be at least 6 characters").
    [[nodiscard]] static AuthException fromServiceError(const QString &serviceMessage);

    [[nodiscard]] const QString &code() const { return code_; }
    [[nodiscard]] const QString &message() const { return message_; }

    // The client code of a service error code such as "EMAIL_EXISTS"; unknown codes are
    // lower-cased with "_" turned into "-".
    [[nodiscard]] static QString codeForServiceError(const QString &serviceCode);

private:
    QString code_;
    QString message_;
};

// Codes of the failures that do not come from the service's answer.
namespace auth_codes {
inline const QString networkRequestFailed = QStringLiteral("network-request-failed");
inline const QString internalError = QStringLiteral("internal-error");
inline const QString userMismatch = QStringLiteral("user-mismatch");
inline const QString noCurrentUser = QStringLiteral("no-current-user");
inline const QString operationNotAllowed = QStringLiteral("operation-not-allowed");
} // namespace auth_codes

} // namespace mosalo
