/*
 * Rethrows the stored exception to learn its type; the pointer must not be null, as
 * std::rethrow_exception requires.
 */
#include "pages/projects/failure_text.h"

namespace mosalo {

QString failureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return QString::fromStdString(error.what());
    } catch (...) {
        return QStringLiteral("an unknown error");
    }
}

} // namespace mosalo
