#pragma once

#include "utils/json.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>
#include <stdexcept>

class QNetworkReply;

namespace mosalo {

// An answer whose body is not the JSON the caller expects: wrong content type, truncated or
// malformed body. The message names what was wrong.
class MalformedAnswer final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Owns a network reply and hands it to deleteLater(): a reply that ends by a time-out is still
// inside its own signal emission when the awaiting coroutine resumes.
struct DeleteLater {
    void operator()(QObject *object) const
    {
        if (object)
            object->deleteLater();
    }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, DeleteLater>;

// Aborts a reply that has not finished within `limit` of being made. The limit covers the whole
// request, so an answer that keeps trickling in ends too; QNetworkRequest's transfer time-out
// counts only time without any data. Lives as long as the wait for the reply.
class ReplyDeadline final {
public:
    ReplyDeadline(QNetworkReply &reply, std::chrono::milliseconds limit);
    // Whether the reply was aborted for taking too long.
    [[nodiscard]] bool passed() const { return passed_; }

private:
    QTimer timer_;
    bool passed_ = false;
};

// The HTTP status of a finished reply; 0 when no answer arrived.
[[nodiscard]] int httpStatusOf(const QNetworkReply &reply);

// The JSON body of a finished reply that declares a JSON content type; MalformedAnswer otherwise.
[[nodiscard]] Json readJsonBody(QNetworkReply &reply);

// The member `key` of `object` when it has the wanted type; MalformedAnswer naming the key
// otherwise.
[[nodiscard]] const Json &requireMember(const Json &object, const char *key, Json::value_t type);

} // namespace mosalo
