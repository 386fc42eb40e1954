#pragma once

class QHttpServer;

namespace mosalo::devserver {

// The features document of the feature-flag service at "/flags/api/features/<client key>",
// with every flag of the application on, so that one machine shows every feature.
void addFeaturesRoute(QHttpServer &http);

} // namespace mosalo::devserver
