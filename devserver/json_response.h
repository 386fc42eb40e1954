#pragma once

#include "utils/json_fwd.h"

#include <QHttpServerResponder>

class QHttpServerResponse;

namespace mosalo::devserver {

// A response whose body is the JSON text of `body`.
QHttpServerResponse jsonResponse(const Json &body,
    QHttpServerResponder::StatusCode status = QHttpServerResponder::StatusCode::Ok);

// The same answer written through a responder, for routes that take one.
void writeJson(
    QHttpServerResponder &responder, const Json &body, QHttpServerResponder::StatusCode status);

} // namespace mosalo::devserver
