/*
 * Answers GET requests with one fixed JSON object: the handler captures nothing, looks at neither
 * the request nor any stored state, and asks for no token.
 */
#include "remote_config_route.h"

#include <QHttpServer>
#include <QHttpServerResponse>
#include <QJsonObject>

namespace mosalo::devserver {

void addRemoteConfigRoute(QHttpServer &http)
{
    http.route(QStringLiteral("/remote-config"), QHttpServerRequest::Method::Get, [] {
        // Each value is text, so the flag is the string "false" and not a JSON boolean.
        const QJsonObject entries { { QStringLiteral("version_nudge_update"),
                                        QStringLiteral("1.0.0") },
            { QStringLiteral("version_force_update"), QStringLiteral("1.0.0") },
            { QStringLiteral("promotions_repo"), QString() },
            { QStringLiteral("current_promotion"), QString() },
            { QStringLiteral("photos_on_hetzner"), QStringLiteral("false") } };
        return QHttpServerResponse(QJsonObject { { QStringLiteral("entries"), entries },
            { QStringLiteral("state"), QStringLiteral("UPDATE") } });
    });
}

} // namespace mosalo::devserver
