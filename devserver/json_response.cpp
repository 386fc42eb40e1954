/*
 * Serialises a Json value to compact text and sends it as application/json, either as a returned
 * response or through a responder; both forms give the same body for the same value.
 */
#include "json_response.h"

#include "utils/json.h"

#include <QHttpServerResponse>

namespace mosalo::devserver {

namespace {
const QByteArray kJsonType = QByteArrayLiteral("application/json");
}

QHttpServerResponse jsonResponse(const Json &body, QHttpServerResponder::StatusCode status)
{
    return QHttpServerResponse(kJsonType, QByteArray::fromStdString(body.dump()), status);
}

void writeJson(
    QHttpServerResponder &responder, const Json &body, QHttpServerResponder::StatusCode status)
{
    responder.write(QByteArray::fromStdString(body.dump()), kJsonType, status);
}

} // namespace mosalo::devserver
