#pragma once

#include "utils/json.h"

#include <stdexcept>

class QNetworkReply;

namespace mosalo {

// An answer whose body is not the JSON the caller expects: wrong content type, truncated or
// malformed body. The message names what was wrong.
class MalformedAnswer final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The HTTP status of a finished reply; 0 when no answer arrived.
[[nodiscard]] int httpStatusOf(const QNetworkReply &reply);

// The JSON body of a finished reply that declares a JSON content type; MalformedAnswer otherwise.
[[nodiscard]] Json readJsonBody(QNetworkReply &reply);

// The member `key` of `object` when it has the wanted type; MalformedAnswer naming the key
// otherwise.
[[nodiscard]] const Json &requireMember(const Json &object, const char *key, Json::value_t type);

} // namespace mosalo
