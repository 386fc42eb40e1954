#pragma once

#include <QString>

#include <optional>

namespace mosalo::devserver {
class DevServer;

// The photo API ("/api/photos/uploads" hands out one-time upload addresses, "/api/photos"
// releases a photo) and the photo storage under "/photos/<uid>/<file>" that those addresses
// point to. Files are kept in the "photos" folder of the server's data folder; names are
// checked so that nothing outside it is ever read or written.
void addPhotoRoutes(DevServer &server);

// Where the storage under `dataFolder` keeps the photo that `photoUrl` names, when the address
// is one of its photo addresses ("…/photos/<uid>/<file>", any host) and the photo is one of
// account `uid`'s; absent for any other address. The file need not exist (yet).
[[nodiscard]] std::optional<QString> storedPhotoPath(
    const QString &dataFolder, const QString &uid, const QString &photoUrl);

} // namespace mosalo::devserver
