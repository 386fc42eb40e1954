#pragma once

#include <QString>

class QHttpServer;

namespace mosalo::devserver {

// The analytics collector: POST /api/events takes one batch of events of a session and appends
// it as one line to "events.ndjson" in the data folder; a malformed batch gets 400.
void addEventsRoute(QHttpServer &http, const QString &dataFolder);

} // namespace mosalo::devserver
