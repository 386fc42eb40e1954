#pragma once

#include "platform/updater/update_engine.h"

#include <QString>

#include <functional>
#include <optional>

namespace mosalo {

// The codes of the Linux update engine's errors (domain "MosaloUpdater").
enum class LinuxUpdateErrorCode {
    notInstalled = 1,
    notStarted = 2,
    insecureAddress = 3,
    feedUnreadable = 4,
    downloadFailed = 5,
    lengthMismatch = 6,
    signatureRefused = 7,
    archiveRefused = 8,
    writeFailed = 9,
    installFailed = 10,
    badRelease = 11,
};

[[nodiscard]] UpdateEngineError linuxUpdateError(
    LinuxUpdateErrorCode code, const QString &description);

// What a staged release must hold to be installed: the program and the release marker.
[[nodiscard]] bool holdsRelease(const QString &folder, const QString &programName);

// Checks a downloaded archive's signature and unpacks it into `folder` (which must not exist),
// then checks that the folder holds the program and a marker for `version` on `platform`.
// Works in a sibling folder and renames it into place only when everything holds, so a folder of
// that name is always a verified release. Deletes the archive in every case and leaves nothing
// behind on a refusal. Reads and writes files: call it off the UI thread.
[[nodiscard]] std::optional<UpdateEngineError> stageRelease(const QString &archivePath,
    const QString &signatureBase64,
    const QString &publicKeyBase64,
    const QString &folder,
    const QString &programName,
    const QString &version,
    const QString &platform);

// How the staged folder takes the program folder's place.
enum class FolderSwap {
    // Both names exchanged in one step; the program folder's name never stops existing.
    exchange,
    // Where the file system cannot exchange: the staged folder moved in beside the program
    // folder under its own name, then the launcher link swapped to it in one rename. Every step
    // is one rename, so whenever it stops, the launcher starts a whole program, old or new.
    launcherLink,
};

struct ReleaseInstallOptions {
    // Tests force the fallback with launcherLink.
    FolderSwap swap = FolderSwap::exchange;
    // The link that starts the program (<prefix>/bin/mosalo, pointing into the program
    // folder); the fallback needs it, and refuses without it.
    QString launcherLink;
    // Called after each step ("exchanged", "placed", "linked", "oldRemoved"), for tests.
    std::function<void(const QString &step)> afterStep;
};

struct ReleaseInstall {
    // Why nothing was installed; the program folder is then as it was.
    std::optional<QString> problem;
    // Where the program now lives: the program folder after an exchange, the new folder the
    // launcher points to after the fallback.
    QString programFolder;
};

// Puts the staged release folder in place of the program folder (keeping the program folder's
// permission bits), then deletes the old program folder.
[[nodiscard]] ReleaseInstall installStagedRelease(const QString &stagedFolder,
    const QString &programFolder,
    const ReleaseInstallOptions &options = {});

} // namespace mosalo
