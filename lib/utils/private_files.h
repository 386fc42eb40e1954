#pragma once

#include <QFileDevice>
#include <QString>

namespace mosalo {

// Read and write for the owner alone (0600): files of the person's pictures and photos.
inline constexpr QFileDevice::Permissions kPrivateFilePermissions = QFileDevice::ReadOwner
    | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
// Everything for the owner alone (0700): the folders that hold them.
inline constexpr QFileDevice::Permissions kPrivateFolderPermissions
    = kPrivateFilePermissions | QFileDevice::ExeOwner | QFileDevice::ExeUser;

// Makes `folder` and any missing folder above it, each new one for the owner alone, and gives
// `folder` itself owner-only permissions also when it was already there. False when it is not a
// folder afterwards or its permissions could not be set; a link in its place is refused.
[[nodiscard]] bool makePrivateFolder(const QString &folder);

} // namespace mosalo
