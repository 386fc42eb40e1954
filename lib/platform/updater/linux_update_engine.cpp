/*
 * Carries an update from the feed to an installed release as a state machine whose phase decides
 * which calls and signals count. A check goes from idle to checking, then to found or back to
 * idle; a download goes through downloading and verifying to idle. Network signals move data from
 * the reply to an ArchiveWriter, and a pool task finishes and stages the archive before its
 * watcher reports back to the engine's thread. A staged folder outlives the session that made it,
 * and the install calls work from it. start() must succeed before a check.
 */
#include "linux_update_engine.h"

#include "platform/updater/archive_writer.h"
#include "platform/updater/release_installer.h"
#include "utils/logger.h"
#include "utils/private_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <unistd.h>

namespace mosalo {

namespace {

// A feed lists a few releases; anything larger is refused while it arrives.
constexpr qint64 kFeedLimit = 4 * 1024 * 1024;
// The most read from the network at once while downloading.
constexpr qint64 kChunk = 256 * 1024;
// The most of a download held in memory before it is written.
constexpr qint64 kReadBuffer = 1024 * 1024;
// The most of a download queued for the disk before reading waits for the writer.
constexpr qint64 kWriteQueue = 4 * 1024 * 1024;
// A transfer that stalls this long fails.
constexpr int kTransferTimeoutMs = 60'000;

using Code = LinuxUpdateErrorCode;

// https anywhere, plain http only to this machine (the local stand-in of the services).
bool isAllowedAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// A release's version names its staging folder, so it must be a plain name.
bool isPlainVersion(const QString &version)
{
    // The first character rule refuses "../x" and ".hidden", and a slash is not in the set. "1..2"
    // gets through the pattern and is caught by the separate test for "..".
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._+-]{0,63}$"));
    return plain.match(version).hasMatch() && !version.contains(QLatin1String(".."));
}

bool canWrite(const QString &folder)
{
    // Creating, renaming or removing entries in a folder needs both write and search permission on
    // it.
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

QString parentOf(const QString &folder)
{
    // Without cleanPath a trailing slash would make "/opt/mosalo/" its own parent, "/opt/mosalo",
    // instead of "/opt".
    return QFileInfo(QDir::cleanPath(folder)).absolutePath();
}

} // namespace

// The state of the current check or download. stagedFolder is the exception: failed and dismissed
// sessions leave it alone, so an earlier verified release can still be installed.
struct LinuxUpdateEngine::Session {
    enum class Phase { idle, checking, found, downloading, verifying };

    Phase phase = Phase::idle;
    // Filled only when the settings bring no network access; `network` points at whichever of the
    // two is in use and owns nothing.
    std::unique_ptr<QNetworkAccessManager> ownNetwork;
    QNetworkAccessManager *network = nullptr;
    QPointer<QNetworkReply> reply;
    // Why the running request was aborted here (empty: it was not).
    std::optional<UpdateEngineError> refusal;
    QByteArray feed;
    // Set from the found phase to the end of verifying; its length and version steer the download
    // and the staging names.
    std::optional<AppcastItem> found;
    std::unique_ptr<ArchiveWriter> writer;
    // The download's reply has finished (its last data may still wait to be read).
    bool replyDone = false;
    // Bytes handed to the writer so far, held against the length the feed announces.
    qint64 received = 0;
    QPointer<QFutureWatcher<std::optional<UpdateEngineError>>> staging;
    // The verified release ready to install, when there is one.
    QString stagedFolder;
};

LinuxUpdateEngine::LinuxUpdateEngine(LinuxUpdateEngineSettings settings, QObject *parent)
    : QObject(parent)
    , settings_(std::move(settings))
    , session_(std::make_unique<Session>())
{
    // Missing callbacks get their defaults here, so the install code can call launch and quit
    // without testing them.
    if (!settings_.launch)
        settings_.launch = [](const QString &program, const QStringList &arguments) {
            return QProcess::startDetached(program, arguments);
        };
    // cleanPath resolves the dots in the text alone: "/opt/x/lib/mosalo" with the program "mosalo"
    // gives "/opt/x/bin/mosalo".
    if (settings_.launcherLink.isEmpty())
        settings_.launcherLink = QDir::cleanPath(
            settings_.programFolder + QStringLiteral("/../../bin/") + settings_.programName);
    if (!settings_.quit)
        settings_.quit = [] {
            // Queued, so the call that asked for the quit returns before the event loop ends.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        };
}

LinuxUpdateEngine::~LinuxUpdateEngine()
{
    if (session_->reply) {
        // abort() emits finished at once, so the handlers are cut off first; otherwise they would
        // run on an engine that is being destroyed.
        session_->reply->disconnect(this);
        session_->reply->abort();
        session_->reply->deleteLater();
    }
    // A writer is still here only when the download has not reached endDownload(). Its path is
    // read before the reset, which joins the thread, and the incomplete archive is removed after
    // that.
    if (session_->writer) {
        const QString path = session_->writer->path();
        session_->writer.reset();
        QFile::remove(path);
    }
}

bool LinuxUpdateEngine::start(UpdateEngineError &error)
{
    // Tested on each call, also after a successful start, so a folder that has since become
    // unwritable is reported.
    if (!isInstalledProgramFolder(settings_.programFolder)) {
        error = linuxUpdateError(Code::notInstalled,
            QStringLiteral("The program does not run from an installed folder it may replace (%1)")
                .arg(settings_.programFolder));
        return false;
    }
    if (started_)
        return true;
    session_->network = settings_.network;
    if (!session_->network) {
        session_->ownNetwork = std::make_unique<QNetworkAccessManager>();
        session_->network = session_->ownNetwork.get();
    }
    // Clears what earlier runs left before a check can begin.
    removeStaleStaging();
    started_ = true;
    return true;
}

QString LinuxUpdateEngine::productName() const
{
    return QStringLiteral("MosaloUpdateEngine");
}

std::optional<QString> LinuxUpdateEngine::currentVersion() const
{
    if (settings_.runningVersion.isEmpty())
        return std::nullopt;
    return settings_.runningVersion;
}

void LinuxUpdateEngine::setFeedUrl(const QString &feedUrl)
{
    feedUrl_ = feedUrl;
}

void LinuxUpdateEngine::setHttpHeaders(const QHash<QString, QString> &headers)
{
    // Applies to requests built from now on, for the feed and the archive alike; a running one
    // keeps its headers.
    headers_ = headers;
}

bool LinuxUpdateEngine::canCheckNow() const
{
    // Also false while a found release waits for an answer; installFoundUpdate() or
    // dismissFoundUpdate() has to move the session on.
    return started_ && session_->phase == Session::Phase::idle;
}

QString LinuxUpdateEngine::stagingFolder() const
{
    // Lies beside the program's folder, normally on the same file system, which a folder exchange
    // needs. "/opt/x/lib/mosalo" stages in "/opt/x/lib/.mosalo-update".
    return parentOf(settings_.programFolder) + QStringLiteral("/.mosalo-update");
}

QNetworkRequest LinuxUpdateEngine::request(const QUrl &url) const
{
    QNetworkRequest request(url);
    for (auto it = headers_.cbegin(); it != headers_.cend(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    // With this policy a redirect waits until redirectAllowed is emitted, which lets send() check
    // the address of each hop before it is followed.
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(kTransferTimeoutMs);
    return request;
}

QNetworkReply *LinuxUpdateEngine::send(const QNetworkRequest &request)
{
    // A refusal belongs to one request; one left from the previous request would make this one
    // fail.
    session_->refusal.reset();
    QNetworkReply *reply = session_->network->get(request);
    session_->reply = reply;
    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl &target) {
        if (isAllowedAddress(target)) {
            Q_EMIT reply->redirectAllowed();
            return;
        }
        refuse(linuxUpdateError(Code::insecureAddress,
            QStringLiteral("The update server redirected to an address that is not secure: %1")
                .arg(target.toDisplayString())));
    });
    return reply;
}

void LinuxUpdateEngine::refuse(const UpdateEngineError &error)
{
    // Stored before the abort, because abort() emits finished at once and the handlers read the
    // reason from here. On a reply that has already finished, abort() emits nothing more.
    session_->refusal = error;
    if (session_->reply)
        session_->reply->abort();
}

void LinuxUpdateEngine::checkForUpdates()
{
    if (!started_) {
        fail(linuxUpdateError(Code::notStarted, QStringLiteral("The updater has not started")));
        return;
    }
    // Only logged: going through fail() would reset the running session to idle.
    if (!canCheckNow()) {
        logger().w("An update check was asked for while an update session runs");
        return;
    }
    const QUrl url(feedUrl_);
    // The redirect check sees only later hops, so the first address is tested here.
    if (!isAllowedAddress(url)) {
        fail(linuxUpdateError(Code::insecureAddress,
            QStringLiteral("The update feed's address is not secure: %1")
                .arg(url.toDisplayString())));
        return;
    }
    session_->phase = Session::Phase::checking;
    // A failed check leaves its bytes behind, and they would end up in front of the new document.
    session_->feed.clear();
    QNetworkRequest feedRequest = request(url);
    // Set after the configured headers, so it replaces an Accept given among them.
    feedRequest.setRawHeader("Accept", "application/rss+xml,*/*;q=0.1");
    QNetworkReply *reply = send(feedRequest);
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        session_->feed += reply->readAll();
        // Tested after each append: exactly 4 MiB still passes, one byte more aborts, and
        // feedFinished() then reports the refusal.
        if (session_->feed.size() > kFeedLimit)
            refuse(linuxUpdateError(
                Code::feedUnreadable, QStringLiteral("The update feed is too large")));
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { feedFinished(reply); });
}

void LinuxUpdateEngine::feedFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    if (session_->phase != Session::Phase::checking)
        return;
    session_->reply = nullptr;
    // Idle before the listener hears anything, so that it may ask for a new check from inside its
    // callback.
    session_->phase = Session::Phase::idle;
    // Comes before the reply's own error, since an abort also leaves a cancelled error there that
    // would hide the real reason.
    if (session_->refusal) {
        fail(*session_->refusal);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        fail(linuxUpdateError(Code::feedUnreadable,
            QStringLiteral("The update feed could not be read: %1").arg(reply->errorString())));
        return;
    }
    session_->feed += reply->readAll();
    std::vector<AppcastItem> items;
    try {
        // The reply's address is the one after redirects, so relative archive links resolve
        // against the place the feed really came from.
        items = readAppcast(session_->feed, reply->url());
    } catch (const AppcastError &error) {
        fail(linuxUpdateError(Code::feedUnreadable,
            QStringLiteral("The update feed could not be read: %1")
                .arg(QString::fromUtf8(error.what()))));
        return;
    }
    session_->feed.clear();
    const auto best = bestUpdate(items, settings_.platform, settings_.runningVersion);
    if (!best) {
        if (auto *driver = listener())
            driver->updateNotFound();
        return;
    }
    // Must come before the version is used in a path, as it names both the staging folder and the
    // archive.
    if (!isPlainVersion(best->version)) {
        fail(linuxUpdateError(Code::feedUnreadable,
            QStringLiteral("The update feed names a version that is not a plain name: \"%1\"")
                .arg(best->version)));
        return;
    }
    // A release staged earlier needs no second download. The phase stays idle and stagedFolder is
    // set, so the install calls can go ahead directly.
    const QString staged = stagingFolder() + QLatin1Char('/') + best->version;
    if (holdsRelease(staged, settings_.programName)) {
        session_->stagedFolder = staged;
        if (auto *driver = listener())
            driver->updateFound(best->displayVersion, true);
        return;
    }
    session_->found = best;
    // Set before the listener is told, so it may answer with installFoundUpdate() or
    // dismissFoundUpdate() within the call.
    session_->phase = Session::Phase::found;
    if (auto *driver = listener())
        driver->updateFound(best->displayVersion, false);
}

void LinuxUpdateEngine::installFoundUpdate()
{
    if (session_->phase != Session::Phase::found || !session_->found) {
        logger().w("A download was asked for with no update found");
        return;
    }
    // A copy, because fail() resets session_->found.
    const AppcastItem item = *session_->found;
    // The feed reader also lets plain http through, so an http archive on another machine is
    // refused here.
    if (!isAllowedAddress(item.archiveUrl)) {
        fail(linuxUpdateError(Code::insecureAddress,
            QStringLiteral("The download's address is not secure: %1")
                .arg(item.archiveUrl.toDisplayString())));
        return;
    }
    // The length is the limit archiveData() holds the download to. A missing or bad one arrives as
    // 0 and would leave nothing to measure against.
    if (item.length <= 0) {
        fail(linuxUpdateError(Code::lengthMismatch,
            QStringLiteral("The update feed gives no length for the download")));
        return;
    }
    if (!makeStagingFolder()) {
        fail(linuxUpdateError(Code::writeFailed,
            QStringLiteral("The staging folder could not be made: %1").arg(stagingFolder())));
        return;
    }
    session_->writer = std::make_unique<ArchiveWriter>([this] {
        // On the writer's thread: read on once the queue has emptied.
        QMetaObject::invokeMethod(
            this, [this] { resumeDownload(); }, Qt::QueuedConnection);
    });
    if (const auto problem = session_->writer->open(
            stagingFolder() + QLatin1Char('/') + item.version + QStringLiteral(".zip"))) {
        session_->writer.reset();
        fail(linuxUpdateError(Code::writeFailed,
            QStringLiteral("The download could not be written: %1").arg(*problem)));
        return;
    }
    // The phase and counters are set before the request goes out, as archiveData() ignores data
    // that arrives in another phase.
    session_->phase = Session::Phase::downloading;
    session_->received = 0;
    session_->replyDone = false;
    if (auto *driver = listener())
        driver->expectedContentLength(static_cast<quint64>(item.length));
    QNetworkReply *reply = send(request(item.archiveUrl));
    // The network waits while this much is unread, so the download never piles up in memory.
    reply->setReadBufferSize(kReadBuffer);
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { archiveData(reply); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        // Marks the end before the last data is read; with much left, the rest follows over
        // several turns and endDownload() waits for it.
        session_->replyDone = true;
        archiveData(reply);
    });
}

void LinuxUpdateEngine::archiveData(QNetworkReply *reply)
{
    // readyRead, finished and the queued resumeDownload() all lead here. A late call, after the
    // download ended or for another reply, does nothing.
    if (session_->phase != Session::Phase::downloading || reply != session_->reply)
        return;
    const qint64 length = session_->found->length;
    // A refusal or a network error skips the unread data and goes straight to the end; the reply's
    // error counts once it has finished.
    const bool failed
        = session_->refusal || (session_->replyDone && reply->error() != QNetworkReply::NoError);
    if (!failed) {
        // After a failed write the writer drops further chunks, so reading on would only waste the
        // transfer.
        if (const auto problem = session_->writer->error()) {
            refuse(linuxUpdateError(Code::writeFailed,
                QStringLiteral("The download could not be written: %1").arg(*problem)));
            // An unfinished reply emits finished inside refuse() and reaches endDownload() that
            // way, which makes this second call a no-op. A reply that was already finished emits
            // nothing, so this call is the one that ends the download.
            if (session_->replyDone)
                endDownload(reply);
            return;
        }
        // Reads while the writer keeps up (its drained callback resumes), a bounded amount per turn
        // of the event loop.
        qint64 thisTurn = 0;
        // The queue is measured before each read, so it can pass 4 MiB by less than one 256 KiB
        // chunk. Reading then stops until the writer's drained callback queues resumeDownload().
        while (reply->bytesAvailable() > 0 && session_->writer->pending() < kWriteQueue) {
            // After 1 MiB, four full chunks, the rest is queued as a new event so that the event
            // loop can serve others in between.
            if (thisTurn >= kReadBuffer) {
                QMetaObject::invokeMethod(
                    this, [this] { resumeDownload(); }, Qt::QueuedConnection);
                return;
            }
            QByteArray chunk = reply->read(kChunk);
            // Tested before the chunk is queued, so surplus bytes never reach the file. With a
            // length of 1000 and 900 received, a chunk of 100 passes and one of 150 is refused.
            if (session_->received + chunk.size() > length) {
                refuse(linuxUpdateError(Code::lengthMismatch,
                    QStringLiteral("The download is longer than the update feed says (%1 bytes)")
                        .arg(length)));
                if (session_->replyDone)
                    endDownload(reply);
                return;
            }
            // Taken before the move, after which the chunk's size can no longer be relied on.
            const qint64 size = chunk.size();
            session_->writer->write(std::move(chunk));
            session_->received += size;
            thisTurn += size;
            if (auto *driver = listener())
                driver->dataReceived(static_cast<quint64>(size));
        }
        // The writer is behind and its drained callback will resume; ending now, even with the
        // reply finished, would cut the archive short.
        if (reply->bytesAvailable() > 0)
            return;
    }
    if (session_->replyDone)
        endDownload(reply);
}

void LinuxUpdateEngine::resumeDownload()
{
    // endDownload() clears the reply, so a resume still queued at that point finds nothing to do.
    if (session_->reply)
        archiveData(session_->reply);
}

void LinuxUpdateEngine::endDownload(QNetworkReply *reply)
{
    // Makes the end happen once, although a refusal can lead here both through the finished signal
    // and from archiveData() itself.
    if (session_->phase != Session::Phase::downloading)
        return;
    reply->deleteLater();
    session_->reply = nullptr;
    session_->phase = Session::Phase::verifying;
    const AppcastItem item = *session_->found;
    // The reasons are tried from cause to symptom: an abort also sets the reply's error, and a
    // broken transfer is also too short. Only a download without either is judged by its length.
    std::optional<UpdateEngineError> failure = session_->refusal;
    if (!failure && reply->error() != QNetworkReply::NoError)
        failure = linuxUpdateError(Code::downloadFailed,
            QStringLiteral("The download failed: %1").arg(reply->errorString()));
    if (!failure && session_->received != item.length)
        failure = linuxUpdateError(Code::lengthMismatch,
            QStringLiteral("The download is shorter than the update feed says (%1 of %2 bytes)")
                .arg(session_->received)
                .arg(item.length));

    // Finishing the file, checking and unpacking run off this thread.
    session_->writer->forgetReceiver();
    // Shared, so the task can hold the writer by itself. The destructor then finds no writer in
    // the session and leaves the file to the task.
    std::shared_ptr<ArchiveWriter> writer = std::move(session_->writer);
    const QString folder = stagingFolder() + QLatin1Char('/') + item.version;
    auto *watcher = new QFutureWatcher<std::optional<UpdateEngineError>>(this);
    session_->staging = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, folder] {
        watcher->deleteLater();
        // An empty result means that the release was verified and staged.
        const std::optional<UpdateEngineError> refused = watcher->result();
        session_->phase = Session::Phase::idle;
        session_->found.reset();
        if (refused) {
            fail(*refused);
            return;
        }
        // The order matters: the phase is already idle, as removeStaleStaging() does nothing while
        // verifying, and the new folder is recorded first so that the cleanup spares it.
        session_->stagedFolder = folder;
        removeStaleStaging();
        if (auto *driver = listener())
            driver->readyToInstall();
    });
    // Captures copies and not the engine, because the task may still run after the engine is gone.
    watcher->setFuture(QtConcurrent::run([writer,
                                             failure,
                                             signature = item.edSignature,
                                             key = settings_.publicKey,
                                             folder,
                                             programName = settings_.programName,
                                             version = item.version,
                                             platform = settings_.platform]() mutable {
        // Read now, since the writer is released before the path is used. finish() has closed the
        // file by then, so it is complete on disk.
        const QString archivePath = writer->path();
        const std::optional<QString> writeProblem = writer->finish();
        writer.reset();
        // An earlier failure is kept, as it came first and a write problem may only follow from
        // it.
        if (!failure && writeProblem)
            failure = linuxUpdateError(Code::writeFailed,
                QStringLiteral("The download could not be written: %1").arg(*writeProblem));
        if (failure) {
            QFile::remove(archivePath);
            return failure;
        }
        return stageRelease(archivePath, signature, key, folder, programName, version, platform);
    }));
}

void LinuxUpdateEngine::dismissFoundUpdate()
{
    // Applies only to a release waiting for an answer; a download or a verification under way is
    // not stopped by it.
    if (session_->phase != Session::Phase::found)
        return;
    session_->phase = Session::Phase::idle;
    session_->found.reset();
    if (auto *driver = listener())
        driver->sessionEnded();
}

void LinuxUpdateEngine::installAndRelaunch()
{
    // installStaged() has already logged or reported why it failed.
    if (!installStaged())
        return;
    // Built after the install, which may have changed programFolder to where the new release
    // lives.
    const QString program = settings_.programFolder + QLatin1Char('/') + settings_.programName;
    // The first argument is the program's own name, so the new program gets only those after it.
    // If it does not start, this one keeps running instead of quitting.
    if (!settings_.launch(program, QCoreApplication::arguments().mid(1))) {
        logger().e(QStringLiteral("The updated program could not be started: ") + program);
        fail(linuxUpdateError(Code::installFailed,
            QStringLiteral("The update was installed but the new program could not be started")));
        return;
    }
    settings_.quit();
}

void LinuxUpdateEngine::installOnQuit()
{
    // Most runs end with nothing downloaded; only a staged release is worth a word.
    if (!session_->stagedFolder.isEmpty())
        installStaged();
}

bool LinuxUpdateEngine::installStaged()
{
    const QString staged = session_->stagedFolder;
    // Looked at again because the folder may have changed on disk since it was staged.
    if (staged.isEmpty() || !holdsRelease(staged, settings_.programName)) {
        logger().w("An install was asked for with no staged release");
        return false;
    }
    // Cleared before the attempt, so that installOnQuit() neither repeats a failed install nor
    // installs a second time when the relaunch quits this program.
    session_->stagedFolder.clear();
    ReleaseInstallOptions options;
    options.launcherLink = settings_.launcherLink;
    const ReleaseInstall installed = installStagedRelease(staged, settings_.programFolder, options);
    if (installed.problem) {
        fail(linuxUpdateError(Code::installFailed,
            QStringLiteral("The update could not be installed: ") + *installed.problem));
        return false;
    }
    // The program now lives there, also for the restart.
    settings_.programFolder = installed.programFolder;
    logger().i(QStringLiteral("Installed the update from ") + staged);
    return true;
}

bool LinuxUpdateEngine::makeStagingFolder() const
{
    return makePrivateFolder(stagingFolder());
}

void LinuxUpdateEngine::removeStaleStaging()
{
    QDir staging(stagingFolder());
    // While a download or its verification runs, the archive and the folder being unpacked lie
    // here and must not be swept away.
    if (!staging.exists() || session_->phase == Session::Phase::downloading
        || session_->phase == Session::Phase::verifying)
        return;
    const auto entries
        = staging.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // The folder just staged or found by a check is spared whatever its version.
        if (entry.absoluteFilePath() == session_->stagedFolder)
            continue;
        // A verified release newer than this program stays until a newer one is staged.
        const bool keep = session_->stagedFolder.isEmpty() && entry.isDir() && !entry.isSymLink()
            && isPlainVersion(entry.fileName()) && !entry.fileName().endsWith(QLatin1String(".old"))
            && !entry.fileName().endsWith(QLatin1String(".partial"))
            && compareVersions(entry.fileName(), settings_.runningVersion) > 0
            && holdsRelease(entry.absoluteFilePath(), settings_.programName);
        // With 1.2.0 running and nothing recorded as staged, a folder "1.3.0" that holds a release
        // stays, while "1.1.0", "1.3.0.partial" and the file "1.3.0.zip" go. A kept folder is
        // picked up when a later check finds that version.
        if (keep)
            continue;
        // A link to a folder is removed as a link, so the contents of its target stay untouched.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
    }
}

void LinuxUpdateEngine::fail(const UpdateEngineError &error)
{
    logger().w(QStringLiteral("Update failed: ") + error.text());
    // The session is reset before the listener is called, so it sees an engine ready for a new
    // check. The error comes first and the end of the session after it.
    session_->phase = Session::Phase::idle;
    session_->found.reset();
    if (auto *driver = listener()) {
        driver->updaterError(error);
        driver->sessionEnded();
    }
}

bool isInstalledProgramFolder(const QString &programFolder)
{
    // An empty path would otherwise turn the marker test into a look at the root folder.
    if (programFolder.isEmpty())
        return false;
    const QString folder = QDir::cleanPath(programFolder);
    // The parent must be writable too, as the staging folder is made there and replacing the
    // program's folder changes the parent's entries.
    return QFileInfo(folder + QLatin1Char('/') + kInstalledReleaseMarker).isFile()
        && QFileInfo(folder).isDir() && canWrite(folder) && canWrite(parentOf(folder));
}

} // namespace mosalo
