#pragma once

#include <QString>

#include <exception>
#include <variant>

namespace mosalo {

// The document store refused the operation.
struct FirestoreInsufficientPermissions {
    bool operator==(const FirestoreInsufficientPermissions &) const = default;
    [[nodiscard]] QString toString() const;
};

// Any other failure of the document store, carrying the error it raised.
struct FirestoreUnexpected {
    explicit FirestoreUnexpected(std::exception_ptr error);

    std::exception_ptr exception;
    // The error's own text, taken once so that printing never has to rethrow it.
    QString description;

    // Two failures are the same only when they carry the very same error object.
    bool operator==(const FirestoreUnexpected &other) const { return exception == other.exception; }
    [[nodiscard]] QString toString() const;
};

// The failure the document-store repositories hand back instead of throwing.
using FirestoreError = std::variant<FirestoreInsufficientPermissions, FirestoreUnexpected>;

// The text form of whichever case `error` holds. Not an overload of toString: QtTest looks up
// free toString functions of a compared type by argument and expects them to give char *.
[[nodiscard]] QString firestoreErrorToString(const FirestoreError &error);

} // namespace mosalo
