#pragma once

#include "utils/json.h"

#include <QString>

namespace mosalo::test {

// Compact JSON text, for comparing values in QCOMPARE with readable failures; key order and
// the difference between 1 and 1.0 count.
inline QString jsonText(const Json &value)
{
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

} // namespace mosalo::test
