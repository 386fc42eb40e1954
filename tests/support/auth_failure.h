#pragma once

#include "platform/auth/auth_exception.h"

#include <QString>

namespace mosalo::test {

// The code of the AuthException that `run` fails with, or "no failure".
template <class Run>
QString authFailureCode(Run run)
{
    try {
        run();
    } catch (const AuthException &error) {
        return error.code();
    }
    return QStringLiteral("no failure");
}

} // namespace mosalo::test
