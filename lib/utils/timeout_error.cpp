/*
 * Hands the message to std::runtime_error as UTF-8, which what() then returns.
 */
#include "utils/timeout_error.h"

namespace mosalo {

TimeoutError::TimeoutError(const QString &what)
    : std::runtime_error(what.toStdString())
{
}

} // namespace mosalo
