#pragma once

namespace mosalo::devserver {
class DevServer;

// The photo API ("/api/photos/uploads" hands out one-time upload addresses, "/api/photos"
// releases a photo) and the photo storage under "/photos/<uid>/<file>" that those addresses
// point to. Files are kept in the "photos" folder of the server's data folder; names are
// checked so that nothing outside it is ever read or written.
void addPhotoRoutes(DevServer &server);

} // namespace mosalo::devserver
