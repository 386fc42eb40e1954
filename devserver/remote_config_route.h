#pragma once

class QHttpServer;

namespace mosalo::devserver {

// The remote configuration at "/remote-config": every key with its default value, as the
// application's client reads it ({"entries": {key: text}, "state": "UPDATE"}).
void addRemoteConfigRoute(QHttpServer &http);

} // namespace mosalo::devserver
