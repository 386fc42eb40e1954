#pragma once

#include <QString>

#include <exception>

namespace mosalo {

// What a caught failure says, for a log line: the exception's own text, or "an unknown error"
// when something other than a std::exception was thrown.
[[nodiscard]] QString failureText(const std::exception_ptr &failure);

} // namespace mosalo
