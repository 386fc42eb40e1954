/*
 * Checks how AuthException turns raw error text from the sign-in service into a code for callers
 * and an English sentence for people. A table feeds each service message through fromServiceError
 * and compares the code, message() and what(). The part before the colon then goes to
 * codeForServiceError, which must reach the same code without the explanation. A separate case
 * builds an exception directly with a blank message and expects the general refusal sentence.
 */
#include "platform/auth/auth_exception.h"
#include "support/test_registry.h"

#include <QTest>

using namespace mosalo;

class AuthExceptionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The service's "message" of an error body, the code callers branch on, and the sentence a
    // person reads.
    void turnsServiceErrorsIntoCodesAndSentences_data()
    {
        QTest::addColumn<QString>("serviceMessage");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("sentence");
        const QString noAccount = QStringLiteral("No account was found for this email address.");
        QTest::newRow("unknown e-mail") << "EMAIL_NOT_FOUND"
                                        << "user-not-found" << noAccount;
        QTest::newRow("wrong password") << "INVALID_PASSWORD"
                                        << "wrong-password"
                                        << "The password is wrong.";
        // Under e-mail enumeration protection both of the above answer this one code.
        QTest::newRow("enumeration protection")
            << "INVALID_LOGIN_CREDENTIALS"
            << "invalid-credential"
            << "No account was found for this email address and password.";
        QTest::newRow("address taken") << "EMAIL_EXISTS"
                                       << "email-already-in-use"
                                       << "An account with this email address exists already.";
        QTest::newRow("bad address") << "INVALID_EMAIL"
                                     << "invalid-email"
                                     << "The email address is not valid.";
        // For a code with a sentence of its own, the text after " : " is dropped, so the service's
        // wording never replaces ours.
        QTest::newRow("weak password: the service's explanation gives way")
            << "WEAK_PASSWORD : Password should be at least 6 characters"
            << "weak-password"
            << "The password is too weak. Use at least 6 characters.";
        QTest::newRow("throttled with an explanation")
            << "TOO_MANY_ATTEMPTS_TRY_LATER : Access to this account has been temporarily "
               "disabled due to many failed login attempts."
            << "too-many-requests"
            << "There were too many attempts. Please wait a while and try again.";
        QTest::newRow("disabled") << "USER_DISABLED"
                                  << "user-disabled"
                                  << "This account has been disabled.";
        // Shares the code user-not-found with EMAIL_NOT_FOUND but reads differently, so the
        // sentence has to be picked from the service's message and cannot be derived from the
        // code.
        QTest::newRow("deleted meanwhile") << "USER_NOT_FOUND"
                                           << "user-not-found"
                                           << "This account no longer exists.";
        QTest::newRow("revoked") << "TOKEN_EXPIRED"
                                 << "user-token-expired"
                                 << "Your sign-in has expired. Please log in again.";
        QTest::newRow("recent login needed") << "CREDENTIAL_TOO_OLD_LOGIN_AGAIN"
                                             << "requires-recent-login"
                                             << "Please log in again before making this change.";
        // Surrounding blanks must not turn a known code into an unknown one.
        QTest::newRow("padded code") << "  INVALID_PASSWORD "
                                     << "wrong-password"
                                     << "The password is wrong.";
        QTest::newRow("key refused, a sentence instead of a code")
            << "API key not valid. Please pass a valid API key."
            << "invalid-api-key"
            << "The sign-in service did not accept this program's key.";
        // An unknown code is still passed on, in lower case with hyphens for underscores:
        // SOMETHING_NEW becomes something-new. With no sentence of our own, the explanation after
        // " : " is shown instead.
        QTest::newRow("unknown code with an explanation")
            << "SOMETHING_NEW : The project is being moved."
            << "something-new"
            << "The project is being moved.";
        // With neither a known code nor an explanation, the general refusal sentence is what
        // remains.
        QTest::newRow("unknown code alone") << "SOMETHING_NEW"
                                            << "something-new"
                                            << "The sign-in service refused the request.";
    }
    void turnsServiceErrorsIntoCodesAndSentences()
    {
        QFETCH(QString, serviceMessage);
        QFETCH(QString, code);
        QFETCH(QString, sentence);
        const AuthException error = AuthException::fromServiceError(serviceMessage);
        QCOMPARE(error.code(), code);
        QCOMPARE(error.message(), sentence);
        QCOMPARE(QString::fromUtf8(error.what()), sentence);
        // section() keeps what precedes the first " : ", so the weak password row passes just
        // WEAK_PASSWORD. Rows without that separator pass unchanged, which means
        // codeForServiceError must itself cope with the padded code and the API key sentence.
        QCOMPARE(AuthException::codeForServiceError(serviceMessage.section(" : ", 0, 0)), code);
    }

    void aFailureWithoutAMessageStillReadsAsASentence()
    {
        // Two blanks rather than an empty string: a message of whitespace must also count as
        // missing, or a person would be shown a blank error.
        const AuthException error(QStringLiteral("internal-error"), QStringLiteral("  "));
        QCOMPARE(error.code(), QStringLiteral("internal-error"));
        QCOMPARE(error.message(), QStringLiteral("The sign-in service refused the request."));
        QCOMPARE(QString::fromUtf8(error.what()), error.message());
    }
};

MOSALO_TEST(AuthExceptionTest)
#include "auth_exception_test.moc"
