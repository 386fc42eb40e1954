#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

namespace mosalo {

// An error of the update engine. Its text, as the updater channel reports it:
// "<description> [<domain> <code>]", followed by a blank and the same form of the underlying
// error when there is one.
struct UpdateEngineError {
    QString description;
    QString domain = QStringLiteral("MosaloUpdater");
    int code = 0;
    std::shared_ptr<const UpdateEngineError> underlying;

    [[nodiscard]] QString text() const;
};

// What the engine tells whoever drives it, always on the UI thread, in the order an update
// session meets them.
class UpdateEngineListener {
public:
    virtual ~UpdateEngineListener() = default;
    // A check found a release newer than the running one. `staged` when it is already downloaded,
    // verified and ready to install. The driver answers with installFoundUpdate() or
    // dismissFoundUpdate() (a staged one needs no answer before installAndRelaunch()).
    virtual void updateFound(const QString &displayVersion, bool staged) = 0;
    virtual void updateNotFound() = 0;
    // The check or the download failed; the session ends after it (sessionEnded follows).
    virtual void updaterError(const UpdateEngineError &error) = 0;
    // The size of the download in bytes, before its first data.
    virtual void expectedContentLength(quint64 bytes) = 0;
    virtual void dataReceived(quint64 bytes) = 0;
    // The download is verified and unpacked; installAndRelaunch() installs it.
    virtual void readyToInstall() = 0;
    // The session is over: a found update was dismissed, or an error ended it. A staged release
    // stays staged unless the error was about it.
    virtual void sessionEnded() = 0;
};

// The update engine that the updater channel drives. It reads the update feed, downloads the
// chosen release to a private staging folder, verifies it, and installs it in place of the
// program's folder. Every call and every callback runs on the UI thread; the heavy work
// (hashing, unpacking) runs off it.
class UpdateEngine {
public:
    virtual ~UpdateEngine() = default;

    void setListener(UpdateEngineListener *listener) { listener_ = listener; }

    // Readies the engine; false with `error` set when it cannot run here (for example because
    // the program does not run from an installed folder it may write). May be called again
    // after a failure.
    virtual bool start(UpdateEngineError &error) = 0;
    // The engine's name, for the log line of a failed start.
    [[nodiscard]] virtual QString productName() const = 0;
    // The running program's version, when it has one.
    [[nodiscard]] virtual std::optional<QString> currentVersion() const = 0;
    virtual void setFeedUrl(const QString &feedUrl) = 0;
    // The headers of every request from now on, the feed's among them.
    virtual void setHttpHeaders(const QHash<QString, QString> &headers) = 0;
    // Whether a check may start now (none runs and no download runs).
    [[nodiscard]] virtual bool canCheckNow() const = 0;
    // Ends with updateFound, updateNotFound or updaterError.
    virtual void checkForUpdates() = 0;
    // The answer to updateFound: download and stage it. Ends with readyToInstall or
    // updaterError.
    virtual void installFoundUpdate() = 0;
    // The other answer: forget it; ends the session.
    virtual void dismissFoundUpdate() = 0;
    // Puts the staged release in place of the program's folder, starts the new program and
    // asks this one to quit. Does nothing without a staged release.
    virtual void installAndRelaunch() = 0;
    // The program quits normally: a staged release is installed without a new start.
    virtual void installOnQuit() = 0;

protected:
    [[nodiscard]] UpdateEngineListener *listener() const { return listener_; }

private:
    UpdateEngineListener *listener_ = nullptr;
};

} // namespace mosalo
