/*
 * Takes a downloaded archive to an installed program in two separate stages. stageRelease() checks
 * the signature, unpacks into a ".partial" folder, checks the program and marker there, and
 * renames the folder to its final name as the last step. installStagedRelease() then exchanges
 * that folder with the program folder, or, where this fails or is not wanted, moves it beside the
 * program and repoints the launcher link. Old files are deleted after the new ones are in place.
 * The steps depend on renames, so source and destination must share a file system.
 */
#include "release_installer.h"

#include "platform/updater/appcast.h"
#include "platform/updater/linux_update_engine.h"
#include "platform/updater/release_archive.h"
#include "platform/updater/release_signature.h"
#include "utils/logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace mosalo {

namespace {

// A marker is a few dozen bytes; anything far larger is not one.
constexpr qint64 kMarkerLimit = 64 * 1024;

// Reads errno as it stands, so call it before any cleanup that could change it.
QString installerSystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Gives an empty text for a valid signature; stageRelease() asks for one only after another
// result.
QString signatureProblem(ReleaseSignatureCheck check)
{
    switch (check) {
    case ReleaseSignatureCheck::valid:
        break;
    case ReleaseSignatureCheck::badKey:
        return QStringLiteral("The program's update key is not usable");
    case ReleaseSignatureCheck::badSignature:
        return QStringLiteral("The download has no valid signature");
    case ReleaseSignatureCheck::mismatch:
        return QStringLiteral("The download's signature does not match");
    case ReleaseSignatureCheck::unreadable:
        return QStringLiteral("The download could not be read");
    }
    return {};
}

// The marker's problem for a release of `version` on `platform`, or none.
std::optional<QString> markerProblem(
    const QString &folder, const QString &version, const QString &platform)
{
    // The size is checked before readAll(), so a huge file is not loaded into memory.
    QFile marker(folder + QLatin1Char('/') + kInstalledReleaseMarker);
    if (!marker.open(QIODevice::ReadOnly) || marker.size() > kMarkerLimit)
        return QStringLiteral("The release has no readable marker");
    // Text that is not a JSON object gives an empty object here. The version is then empty and the
    // check below refuses it, so parsing needs no error path.
    const QJsonObject object = QJsonDocument::fromJson(marker.readAll()).object();
    const QString markedVersion = object.value(QLatin1String("version")).toString();
    const QString markedPlatform = object.value(QLatin1String("platform")).toString();
    if (markedVersion.isEmpty() || compareVersions(markedVersion, version) != 0)
        return QStringLiteral("The release's marker names version \"%1\", not \"%2\"")
            .arg(markedVersion, version);
    // The platform must match to the letter, unlike the version, which goes through
    // compareVersions().
    if (markedPlatform != platform)
        return QStringLiteral("The release's marker names platform \"%1\", not \"%2\"")
            .arg(markedPlatform, platform);
    return std::nullopt;
}

// Both names must exist. The kernel swaps them in one step, so neither is missing at any moment; a
// file system without support for this makes the call fail and changes nothing.
bool exchangeNames(const QString &a, const QString &b)
{
    const QByteArray first = QFile::encodeName(a);
    const QByteArray second = QFile::encodeName(b);
    return ::renameat2(AT_FDCWD, first.constData(), AT_FDCWD, second.constData(), RENAME_EXCHANGE)
        == 0;
}

// std::rename() replaces an existing file or link in one step, which the launcher swap relies on;
// QFile::rename() would refuse. A folder can be replaced this way only if it is empty.
bool renameName(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

UpdateEngineError linuxUpdateError(LinuxUpdateErrorCode code, const QString &description)
{
    return UpdateEngineError {
        .description = description,
        .domain = QStringLiteral("MosaloUpdater"),
        .code = static_cast<int>(code),
        .underlying = nullptr,
    };
}

// QFileInfo looks through links, so the program may itself be a link to an executable file.
bool holdsRelease(const QString &folder, const QString &programName)
{
    const QFileInfo program(folder + QLatin1Char('/') + programName);
    return program.isFile() && program.isExecutable()
        && QFileInfo(folder + QLatin1Char('/') + kInstalledReleaseMarker).isFile();
}

std::optional<UpdateEngineError> stageRelease(const QString &archivePath,
    const QString &signatureBase64,
    const QString &publicKeyBase64,
    const QString &folder,
    const QString &programName,
    const QString &version,
    const QString &platform)
{
    // A sibling of the final folder, so the closing rename normally stays within one file system.
    const QString partial = folder + QStringLiteral(".partial");
    // Shared way out for refusals: removes the archive and the partial folder, then wraps the
    // reason. The description is built before the call, so errno is read before this cleanup can
    // change it.
    const auto refuse = [&](LinuxUpdateErrorCode code, const QString &description) {
        QFile::remove(archivePath);
        QDir(partial).removeRecursively();
        return std::optional(linuxUpdateError(code, description));
    };

    // Comes before the archive is opened as a zip, so data with a bad signature never reaches the
    // unpacker.
    const ReleaseSignatureCheck signature
        = checkReleaseSignature(archivePath, signatureBase64, publicKeyBase64);
    if (signature != ReleaseSignatureCheck::valid)
        return refuse(LinuxUpdateErrorCode::signatureRefused, signatureProblem(signature));

    QDir(partial).removeRecursively();
    // The partial folder must be gone by now, because unpackReleaseArchive() refuses an existing
    // one.
    if (const auto problem = unpackReleaseArchive(archivePath, partial))
        return refuse(LinuxUpdateErrorCode::archiveRefused,
            QStringLiteral("The release could not be unpacked: ") + *problem);
    if (!holdsRelease(partial, programName))
        return refuse(LinuxUpdateErrorCode::badRelease,
            QStringLiteral("The release does not hold the program \"%1\"").arg(programName));
    // Checks the marker in the partial folder, so a release for another version or platform never
    // gets the final name.
    if (const auto problem = markerProblem(partial, version, platform))
        return refuse(LinuxUpdateErrorCode::badRelease, *problem);

    // An older folder of this name would block the rename unless it were empty.
    QDir(folder).removeRecursively();
    if (!renameName(partial, folder))
        return refuse(LinuxUpdateErrorCode::writeFailed,
            QStringLiteral("The release could not be staged: ") + installerSystemError());
    QFile::remove(archivePath);
    return std::nullopt;
}

namespace {

// The fallback: the release goes beside the program folder as <program>-<version>, then the
// launcher link is pointed at it in one rename, and only then the old folder goes.
ReleaseInstall installBesideAndRelink(const QString &stagedFolder,
    const QString &programFolder,
    const ReleaseInstallOptions &options,
    const std::function<void(const char *)> &step)
{
    const auto refuse = [](const QString &problem) { return ReleaseInstall { problem, {} }; };
    const QString link = options.launcherLink;
    const QFileInfo launcher(link);
    // The program's file name comes from the link's target and is used again below to name the new
    // folder and to build the new target.
    const QString programFile = QFileInfo(launcher.symLinkTarget()).fileName();
    const QString current = QFileInfo(programFolder).canonicalFilePath();
    // The link must lead straight into the program folder. Both sides are compared as canonical
    // paths, so other links along the way do not matter. This is settled before anything is moved.
    if (link.isEmpty() || !launcher.isSymLink() || programFile.isEmpty()
        || QFileInfo(QFileInfo(launcher.symLinkTarget()).absolutePath()).canonicalFilePath()
            != current)
        return refuse(QStringLiteral("The file system cannot exchange the program folder, and "
                                     "no launcher link points into it (%1)")
                          .arg(link));
    const QString parent = QFileInfo(current).absolutePath();
    // With a link to "mosalo" and a staged folder named "1.2.0", the new folder is "mosalo-1.2.0"
    // next to the current one.
    const QString next = parent + QLatin1Char('/') + programFile + QLatin1Char('-')
        + QFileInfo(stagedFolder).fileName();
    // Must come before the removal below, which would otherwise delete the current program. A
    // folder that does not exist has an empty canonical path and so does not match.
    if (QFileInfo(next).canonicalFilePath() == current)
        return refuse(QStringLiteral("The release would replace the running program's folder"));
    // What an install stopped before its link swap left behind.
    QDir(next).removeRecursively();
    if (!renameName(stagedFolder, next))
        return refuse(QStringLiteral("The release could not be moved beside the program: ")
            + installerSystemError());
    step("placed");

    // Relative to the link's folder: from "/opt/bin", the target becomes "../mosalo-1.2.0/mosalo".
    // The link keeps working if the whole tree is moved.
    const QString target
        = QFileInfo(link).dir().relativeFilePath(next + QLatin1Char('/') + programFile);
    // symlink() cannot replace an existing name, so the link is made under a temporary name and
    // renamed over the old one. The launcher thus leads to the old or the new program at every
    // moment.
    const QString newLink = link + QStringLiteral(".new");
    QFile::remove(newLink);
    if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(newLink).constData())
            != 0
        || !renameName(newLink, link)) {
        // Read first, because the removals below may change errno. They delete the release too,
        // which has already left the staging folder, so another attempt has to stage it again.
        const QString reason = installerSystemError();
        QFile::remove(newLink);
        QDir(next).removeRecursively();
        return refuse(
            QStringLiteral("The launcher could not be pointed at the release: ") + reason);
    }
    step("linked");

    // The launcher already leads to the new program, so leftovers of the old one are logged and
    // the install still counts as done.
    if (!QDir(current).removeRecursively())
        logger().w(QStringLiteral("The previous program folder could not be deleted: ") + current);
    step("oldRemoved");
    return ReleaseInstall { std::nullopt, next };
}

} // namespace

// The permission bits are copied before the exchange, so the new folder has them from the moment
// it takes the program folder's name. A launcher link needs no change after an exchange, since the
// path stays the same.
ReleaseInstall installStagedRelease(
    const QString &stagedFolder, const QString &programFolder, const ReleaseInstallOptions &options)
{
    // The callback is optional; an empty std::function must not be called.
    const auto step = [&](const char *name) {
        if (options.afterStep)
            options.afterStep(QString::fromLatin1(name));
    };
    // The new folder gets the program folder's permission bits (the staging area is private).
    QFile::setPermissions(stagedFolder, QFile::permissions(programFolder));

    // The exchange is tried only when the options ask for it. A failed try leaves both folders as
    // they were, so the fallback starts from the same state as when it is chosen directly.
    if (options.swap != FolderSwap::exchange || !exchangeNames(stagedFolder, programFolder)) {
        if (options.swap == FolderSwap::exchange)
            logger().i(QStringLiteral("Exchanging the program folder failed, moving the release "
                                      "beside it instead: ")
                + installerSystemError());
        return installBesideAndRelink(stagedFolder, programFolder, options, step);
    }
    // `stagedFolder` now holds the previous program.
    step("exchanged");
    // After the exchange this name belongs to the old program, so the call deletes the old files,
    // not the release.
    if (!QDir(stagedFolder).removeRecursively())
        logger().w(
            QStringLiteral("The previous program folder could not be deleted: ") + stagedFolder);
    step("oldRemoved");
    return ReleaseInstall { std::nullopt, programFolder };
}

} // namespace mosalo
