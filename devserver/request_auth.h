#pragma once

#include <QString>

#include <optional>

class QHttpServerRequest;

namespace mosalo::devserver {

// Says which account a request to the stand-in speaks for. Every route that serves one account's
// data asks it first.
class RequestAuth {
public:
    RequestAuth() = default;

    // The account a bearer token proves, or absent when it proves none.
    [[nodiscard]] std::optional<QString> userIdForToken(const QString &token) const;
    // The account of the request's "authorization" header ("Bearer <token>" or "Token <token>").
    [[nodiscard]] std::optional<QString> userIdOf(const QHttpServerRequest &request) const;
    // A token this stand-in accepts for `uid`, for tests and tools.
    [[nodiscard]] QString tokenFor(const QString &uid) const;
};

} // namespace mosalo::devserver
