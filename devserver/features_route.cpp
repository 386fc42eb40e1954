/*
 * Answers each feature-flag request with the same JSON document, built from the fixed list of flag
 * names below.
 */
#include "features_route.h"

#include <QHttpServer>
#include <QHttpServerResponse>
#include <QJsonObject>
#include <QStringList>

namespace mosalo::devserver {

namespace {
const QStringList kFlags { QStringLiteral("mosalo-abandoned-status"),
    QStringLiteral("mosalo-canvas-sizes"),
    QStringLiteral("mosalo-catalogue"),
    QStringLiteral("mosalo-collection-export"),
    QStringLiteral("mosalo-desktop-link"),
    QStringLiteral("mosalo-kit-autofill"),
    QStringLiteral("mosalo-kit-check"),
    QStringLiteral("mosalo-legend-scan"),
    QStringLiteral("mosalo-legend-symbols"),
    QStringLiteral("mosalo-stats"),
    QStringLiteral("mosalo-sticker-sheet"),
    QStringLiteral("mosalo-tags") };

QJsonObject featuresDocument()
{
    QJsonObject features;
    // Each name becomes an entry such as "mosalo-tags": {"defaultValue": true}. A flag missing
    // from kFlags is missing from the document, not false, so a new flag has to be added to the
    // list.
    for (const QString &flag : kFlags)
        features.insert(flag, QJsonObject { { QStringLiteral("defaultValue"), true } });
    return QJsonObject { { QStringLiteral("status"), 200 },
        { QStringLiteral("features"), features },
        { QStringLiteral("dateUpdated"), QStringLiteral("2026-01-01T00:00:00.000Z") } };
}
} // namespace

void addFeaturesRoute(QHttpServer &http)
{
    // The last path segment is matched but ignored, so any client key gets the same document.
    http.route(QStringLiteral("/flags/api/features/<arg>"),
        QHttpServerRequest::Method::Get,
        [](const QString &) { return QHttpServerResponse(featuresDocument()); });
}

} // namespace mosalo::devserver
