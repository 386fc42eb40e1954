#pragma once

namespace mosalo::devserver {

class DevServer;

// Registers POST /api/sync/upload: the app's queued changes of the synchronised tables, applied
// to the token's account. Entries that the account may not write are answered in the response's
// "errors" list and the rest is applied.
void addSyncUploadRoute(DevServer &server);

} // namespace mosalo::devserver
