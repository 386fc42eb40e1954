/*
 * Lets a caller delete their own account: the bearer token alone decides which uid goes, and
 * without an accepted one the answer is 401 and nothing is touched.
 */
#include "account_routes.h"

#include "auth_service.h"
#include "request_auth.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonObject>

namespace mosalo::devserver {

void addAccountRoutes(
    QHttpServer &http, const RequestAuth &auth, std::shared_ptr<AuthService> accounts)
{
    // The handler keeps its own copy of auth and a share of the service, so both outlast this
    // call.
    http.route(QStringLiteral("/api/account"),
        QHttpServerRequest::Method::Delete,
        [auth, accounts](const QHttpServerRequest &request) {
            const auto uid = auth.userIdOf(request);
            if (!uid)
                return QHttpServerResponse(
                    QJsonObject { { QStringLiteral("error"), QStringLiteral("unauthorized") } },
                    QHttpServerResponse::StatusCode::Unauthorized);
            // Deleting an account that is already gone succeeds too: the caller's
            // goal, no account, holds.
            accounts->deleteAccount(*uid);
            // deleteAccount's result is ignored on purpose.
            return QHttpServerResponse(QJsonObject { { QStringLiteral("deleted"), true } },
                QHttpServerResponse::StatusCode::Ok);
        });
}

} // namespace mosalo::devserver
