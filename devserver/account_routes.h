#pragma once

#include <memory>

class QHttpServer;

namespace mosalo::devserver {
class AuthService;
class RequestAuth;

// The maker's account endpoint: DELETE /api/account removes the account of the bearer token.
void addAccountRoutes(
    QHttpServer &http, const RequestAuth &auth, std::shared_ptr<AuthService> accounts);

} // namespace mosalo::devserver
