/*
 * Turns the error text of the sign-in service into an exception with a stable client code and a
 * sentence fit for display. fromServiceError cuts the text into a code and an optional
 * explanation, and knownError looks the code up, first as the key check's sentence and then in a
 * fixed table. A hit supplies both code and sentence. A miss falls back to codeForServiceError,
 * which derives a code from the service's spelling, and to the service's own explanation. On
 * either path the constructor replaces a blank message, so message() and what() hold text.
 */
#include "platform/auth/auth_exception.h"

#include <QHash>

#include <optional>

namespace mosalo {

namespace {

// The pair a lookup yields: `code` ends up in AuthException::code(), `sentence` in message() and
// what().
struct KnownError {
    QString code;
    QString sentence;
};

QString refusedSentence()
{
    return QStringLiteral("The sign-in service refused the request.");
}

// The service codes the client knows, with the client code callers branch on and the sentence
// a person reads. The sentences never name the service's codes.
const QHash<QString, KnownError> &knownErrors()
{
    // USER_NOT_FOUND maps to "user-not-found" (not to an expired token) because the account
    // check after start-up signs out exactly on that code. Under the service's protection
    // against e-mail enumeration a wrong password and an unknown address both answer
    // INVALID_LOGIN_CREDENTIALS, so its sentence must not say which of the two it was.
    static const QHash<QString, KnownError> errors = {
        { QStringLiteral("EMAIL_EXISTS"),
            { QStringLiteral("email-already-in-use"),
                QStringLiteral("An account with this email address exists already.") } },
        { QStringLiteral("EMAIL_NOT_FOUND"),
            { QStringLiteral("user-not-found"),
                QStringLiteral("No account was found for this email address.") } },
        { QStringLiteral("USER_NOT_FOUND"),
            { QStringLiteral("user-not-found"),
                QStringLiteral("This account no longer exists.") } },
        { QStringLiteral("INVALID_PASSWORD"),
            { QStringLiteral("wrong-password"), QStringLiteral("The password is wrong.") } },
        { QStringLiteral("INVALID_LOGIN_CREDENTIALS"),
            { QStringLiteral("invalid-credential"),
                QStringLiteral("No account was found for this email address and password.") } },
        { QStringLiteral("INVALID_EMAIL"),
            { QStringLiteral("invalid-email"),
                QStringLiteral("The email address is not valid.") } },
        { QStringLiteral("MISSING_EMAIL"),
            { QStringLiteral("missing-email"), QStringLiteral("An email address is needed.") } },
        { QStringLiteral("MISSING_PASSWORD"),
            { QStringLiteral("missing-password"), QStringLiteral("A password is needed.") } },
        { QStringLiteral("WEAK_PASSWORD"),
            { QStringLiteral("weak-password"),
                QStringLiteral("The password is too weak. Use at least 6 characters.") } },
        { QStringLiteral("USER_DISABLED"),
            { QStringLiteral("user-disabled"),
                QStringLiteral("This account has been disabled.") } },
        { QStringLiteral("TOO_MANY_ATTEMPTS_TRY_LATER"),
            { QStringLiteral("too-many-requests"),
                QStringLiteral("There were too many attempts. Please wait a while and try "
                               "again.") } },
        { QStringLiteral("RESET_PASSWORD_EXCEED_LIMIT"),
            { QStringLiteral("too-many-requests"),
                QStringLiteral("Too many password reset emails were asked for. Please try again "
                               "later.") } },
        { QStringLiteral("QUOTA_EXCEEDED"),
            { QStringLiteral("quota-exceeded"),
                QStringLiteral("The sign-in service is busy. Please try again later.") } },
        { QStringLiteral("OPERATION_NOT_ALLOWED"),
            { auth_codes::operationNotAllowed,
                QStringLiteral("This way of signing in is not available.") } },
        { QStringLiteral("PASSWORD_LOGIN_DISABLED"),
            { auth_codes::operationNotAllowed,
                QStringLiteral("Signing in with email and password is not available.") } },
        { QStringLiteral("INVALID_ID_TOKEN"),
            { QStringLiteral("invalid-user-token"),
                QStringLiteral("Your sign-in is no longer valid. Please log in again.") } },
        { QStringLiteral("INVALID_REFRESH_TOKEN"),
            { QStringLiteral("invalid-user-token"),
                QStringLiteral("Your sign-in is no longer valid. Please log in again.") } },
        { QStringLiteral("TOKEN_EXPIRED"),
            { QStringLiteral("user-token-expired"),
                QStringLiteral("Your sign-in has expired. Please log in again.") } },
        { QStringLiteral("CREDENTIAL_TOO_OLD_LOGIN_AGAIN"),
            { QStringLiteral("requires-recent-login"),
                QStringLiteral("Please log in again before making this change.") } },
        { QStringLiteral("INVALID_CUSTOM_TOKEN"),
            { QStringLiteral("invalid-custom-token"),
                QStringLiteral("The sign-in token is not valid.") } },
        // Answers to a request the client formed wrongly.
        { QStringLiteral("MISSING_ID_TOKEN"),
            { QStringLiteral("missing-id-token"),
                QStringLiteral("The sign-in service was asked without a sign-in token.") } },
        { QStringLiteral("MISSING_REFRESH_TOKEN"),
            { QStringLiteral("missing-refresh-token"),
                QStringLiteral("The sign-in service was asked to renew a sign-in without its "
                               "token.") } },
        { QStringLiteral("MISSING_GRANT_TYPE"),
            { QStringLiteral("missing-grant-type"),
                QStringLiteral("The sign-in service could not tell what was asked of it.") } },
        { QStringLiteral("INVALID_GRANT_TYPE"),
            { QStringLiteral("invalid-grant-type"),
                QStringLiteral("The sign-in service could not tell what was asked of it.") } },
        { QStringLiteral("INVALID_JSON_PAYLOAD"),
            { QStringLiteral("invalid-json-payload"),
                QStringLiteral("The sign-in service could not read the request.") } },
        { QStringLiteral("INVALID_REQ_TYPE"),
            { QStringLiteral("invalid-req-type"),
                QStringLiteral("The sign-in service does not send this kind of email.") } },
    };
    // The table is built once, on the first call, and the reference stays valid for later lookups.
    return errors;
}

// Expects a code that is already trimmed and cut off from its explanation. The match is exact and
// case-sensitive, so "email_exists" finds nothing. The key check is matched by its opening words,
// which leaves the rest of that sentence free to vary; without this branch the whole sentence
// would be lower-cased into a code.
std::optional<KnownError> knownError(const QString &serviceCode)
{
    // The key check answers a sentence where every other answer has a code.
    if (serviceCode.startsWith(QLatin1String("API key not valid")))
        return KnownError { QStringLiteral("invalid-api-key"),
            QStringLiteral("The sign-in service did not accept this program's key.") };
    if (const auto found = knownErrors().constFind(serviceCode); found != knownErrors().cend())
        return found.value();
    return std::nullopt;
}

// Trimming serves only the test for blankness; a message with text in it is returned unchanged,
// outer spaces included.
QString readable(const QString &message)
{
    return message.trimmed().isEmpty() ? refusedSentence() : message;
}

} // namespace

// The base class is initialised before the members, so the sentence is worked out twice from the
// same argument. `message` must therefore not be moved from here, while `code` is used once and
// can be.
AuthException::AuthException(QString code, QString message)
    : std::runtime_error(readable(message).toStdString())
    , code_(std::move(code))
    , message_(readable(message))
{
}

// Splits at the first " : ", so a later one stays inside the explanation. For "WEAK_PASSWORD :
// Password should be at least 6 characters" the split is at 13: the first 13 characters are the
// code and the explanation starts at 16. Text without the separator is taken as a code alone.
AuthException AuthException::fromServiceError(const QString &serviceMessage)
{
    // "WEAK_PASSWORD : Password should be at least 6 characters": the code is the left part.
    const qsizetype split = serviceMessage.indexOf(QLatin1String(" : "));
    const QString serviceCode = (split < 0 ? serviceMessage : serviceMessage.left(split)).trimmed();
    const QString detail = split < 0 ? QString() : serviceMessage.mid(split + 3).trimmed();
    // For a known code the table's sentence wins and the service's explanation is dropped. An
    // unknown "NEW_RULE : Ask an admin" gives the code "new-rule" with the message "Ask an admin";
    // a bare "NEW_RULE" has an empty detail, which the constructor replaces with the general
    // refusal.
    if (const auto known = knownError(serviceCode))
        return AuthException(known->code, known->sentence);
    // A code from a later version of the service: its own explanation, when it gave one, is
    // the best sentence there is.
    return AuthException(codeForServiceError(serviceCode), detail);
}

// Trims for itself because it is public and can be called without fromServiceError. It does not
// split off an explanation, so the argument must be the code alone.
QString AuthException::codeForServiceError(const QString &serviceCode)
{
    const QString trimmed = serviceCode.trimmed();
    if (const auto known = knownError(trimmed))
        return known->code;
    // A blank code would otherwise leave callers an empty string to branch on.
    if (trimmed.isEmpty())
        return auth_codes::internalError;
    return trimmed.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
}

} // namespace mosalo
