#pragma once

#include <nlohmann/json_fwd.hpp>

namespace mosalo {
// The same alias as in utils/json.h, for headers that only name the type: the full JSON header
// stays out of widely included headers.
using Json = nlohmann::ordered_json;
} // namespace mosalo
