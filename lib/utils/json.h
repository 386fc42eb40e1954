#pragma once

#include <nlohmann/json.hpp>

namespace mosalo {
// Every JSON form of the program keeps its keys in the order they were written.
using Json = nlohmann::ordered_json;
} // namespace mosalo
