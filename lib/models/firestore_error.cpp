/*
 * Builds the printable text of a store failure, reading a carried exception's message at
 * construction and choosing the case's wording by visiting the variant.
 */
#include "models/firestore_error.h"

#include <utility>

namespace mosalo {

namespace {
QString describe(const std::exception_ptr &error)
{
    // Rethrowing a null pointer is undefined behaviour, so this test must come first.
    if (!error)
        return QStringLiteral("null");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
} // namespace

QString FirestoreInsufficientPermissions::toString() const
{
    return QStringLiteral("FirestoreError.insufficientPermissions()");
}

// `describe` reads the member because `error` is already moved from; `exception` must stay
// declared before `description`.
FirestoreUnexpected::FirestoreUnexpected(std::exception_ptr error)
    : exception(std::move(error))
    , description(describe(exception))
{
}

QString FirestoreUnexpected::toString() const
{
    return QStringLiteral("FirestoreError.unexpected(exception: ") + description + QLatin1Char(')');
}

QString firestoreErrorToString(const FirestoreError &error)
{
    return std::visit([](const auto &value) { return value.toString(); }, error);
}

} // namespace mosalo
