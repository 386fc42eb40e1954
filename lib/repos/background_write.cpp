/*
 * Rethrows a stored exception to get its type back, so that its message, where it has one, can
 * follow the prefix in the log.
 */
#include "repos/background_write.h"

#include "utils/logger.h"

#include <stdexcept>

namespace mosalo::detail {

void logBackgroundFailure(const QString &failurePrefix, const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        logger().e(failurePrefix + QString::fromUtf8(error.what()));
    } catch (...) {
        logger().e(failurePrefix + QStringLiteral("unknown error"));
    }
}

} // namespace mosalo::detail
