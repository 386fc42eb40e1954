/*
 * Checks the text and the equality of the two kinds of FirestoreError used here, denied access and
 * an unexpected error that carries a std::exception_ptr. The text comes from the carried
 * exception's message, with fixed wording where there is none, while equality goes by the identity
 * of the exception object. Two errors can therefore print alike and still differ.
 */
#include "models/firestore_error.h"
#include "support/test_registry.h"

#include <QTest>

#include <stdexcept>

using namespace mosalo;

class FirestoreErrorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void printsEachCase()
    {
        QCOMPARE(firestoreErrorToString(FirestoreError(FirestoreInsufficientPermissions {})),
            QStringLiteral("FirestoreError.insufficientPermissions()"));
        const FirestoreError unexpected = FirestoreUnexpected(std::make_exception_ptr(
            std::runtime_error("[cloud_firestore/unavailable] The service is unavailable.")));
        QCOMPARE(firestoreErrorToString(unexpected),
            QStringLiteral("FirestoreError.unexpected(exception: [cloud_firestore/"
                           "unavailable] The service is unavailable.)"));
    }

    void printsErrorsThatAreNotStandardExceptions()
    {
        // A thrown int has no what(), so fixed text stands in for the message.
        QCOMPARE(FirestoreUnexpected(std::make_exception_ptr(42)).toString(),
            QStringLiteral("FirestoreError.unexpected(exception: unknown error)"));
        // A null pointer holds nothing to rethrow and gets its own wording.
        QCOMPARE(FirestoreUnexpected(nullptr).toString(),
            QStringLiteral("FirestoreError.unexpected(exception: null)"));
    }

    void unexpectedErrorsAreEqualOnlyForTheSameErrorObject()
    {
        const auto error = std::make_exception_ptr(std::runtime_error("offline"));
        const FirestoreError first = FirestoreUnexpected(error);
        const FirestoreError again = FirestoreUnexpected(error);
        // Same type and message, but a second make_exception_ptr call creates a separate object,
        // and exception_ptr compares by object.
        const FirestoreError lookalike
            = FirestoreUnexpected(std::make_exception_ptr(std::runtime_error("offline")));
        QVERIFY(first == again);
        QCOMPARE(firestoreErrorToString(first), firestoreErrorToString(lookalike));
        QVERIFY(first != lookalike);
    }

    void casesDifferFromEachOther()
    {
        const FirestoreError denied = FirestoreInsufficientPermissions {};
        QVERIFY(denied == FirestoreError(FirestoreInsufficientPermissions {}));
        QVERIFY(denied
            != FirestoreError(FirestoreUnexpected(
                std::make_exception_ptr(std::runtime_error("permission-denied")))));
    }
};

MOSALO_TEST(FirestoreErrorTest)
#include "firestore_error_test.moc"
