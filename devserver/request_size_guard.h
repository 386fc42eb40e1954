#pragma once

#include <QtGlobal>

class QHttpServer;
class QHttpServerRequest;

namespace mosalo::devserver {

// The largest request body a route of the stand-in reads. Its JSON requests are small; only the
// photo storage takes more, a photo of up to kMaxPhotoBodyBytes.
inline constexpr qint64 kMaxJsonBodyBytes = 1024 * 1024;
inline constexpr qint64 kMaxPhotoBodyBytes = 8 * 1024 * 1024;

// The largest body the route of `request` takes.
[[nodiscard]] qint64 maxBodyBytes(const QHttpServerRequest &request);

// Answers every request whose body, or announced Content-Length, is larger than its route takes
// with 413 and {"error": {"status": 413, "message": …}}, before any route sees it: it is the
// first rule of the router, which tries its rules in the order they were added, so it must be
// added before every route. QHttpServer 6.4 hands a request to its router only once the whole
// body has arrived, so this bounds what the routes parse and store, not what is received.
void addRequestSizeGuard(QHttpServer &http);

} // namespace mosalo::devserver
