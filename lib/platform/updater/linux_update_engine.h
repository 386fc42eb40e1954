#pragma once

#include "platform/updater/appcast.h"
#include "platform/updater/update_engine.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QUrl;

namespace mosalo {

// The name of the file that marks an installed program folder (`cmake --install` writes it
// beside the program); an engine runs only from a folder that holds it.
inline const QString kInstalledReleaseMarker = QStringLiteral("mosalo-release.json");

struct LinuxUpdateEngineSettings {
    // The folder the program runs from (the application's folder).
    QString programFolder;
    // The file name of the program inside that folder.
    QString programName = QStringLiteral("mosalo");
    // The link that starts the program (`cmake --install` makes <prefix>/bin/<programName>
    // beside <prefix>/lib/<folder>, the default); installing without a folder exchange points it
    // at the new release.
    QString launcherLink;
    // The platform word of the releases this program takes ("linux").
    QString platform;
    // The running version, compared with the feed's.
    QString runningVersion;
    // Base64 of the Ed25519 public key that signs releases.
    QString publicKey;
    // The network access to use; the engine makes its own when null.
    QNetworkAccessManager *network = nullptr;
    // Starts the new program on its own; the default starts a detached process.
    std::function<bool(const QString &program, const QStringList &arguments)> launch;
    // Asks this program to quit; the default quits the application's event loop.
    std::function<void()> quit;
};

// Our update engine for an installed Linux program: reads the appcast feed (https, or http only
// to this machine), takes the newest release for this platform that is newer than the running
// one, downloads its archive with progress into a private staging folder beside the program's
// folder (never more bytes than the feed announces), checks the length and the Ed25519
// signature and unpacks it off the UI thread, and installs it by exchanging the staged folder
// with the program's folder in one step (or, where the file system cannot, by moving it beside
// the program's folder and swapping the launcher link to it), deleting the old one only
// afterwards. Anything refused
// is deleted and reported as an error; nothing is installed from it.
class LinuxUpdateEngine final : public QObject, public UpdateEngine {
    Q_OBJECT
public:
    explicit LinuxUpdateEngine(LinuxUpdateEngineSettings settings, QObject *parent = nullptr);
    ~LinuxUpdateEngine() override;

    bool start(UpdateEngineError &error) override;
    [[nodiscard]] QString productName() const override;
    [[nodiscard]] std::optional<QString> currentVersion() const override;
    void setFeedUrl(const QString &feedUrl) override;
    void setHttpHeaders(const QHash<QString, QString> &headers) override;
    [[nodiscard]] bool canCheckNow() const override;
    void checkForUpdates() override;
    void installFoundUpdate() override;
    void dismissFoundUpdate() override;
    void installAndRelaunch() override;
    void installOnQuit() override;

    // Where releases are staged (inside it, one folder per release).
    [[nodiscard]] QString stagingFolder() const;

private:
    struct Session;

    [[nodiscard]] QNetworkRequest request(const QUrl &url) const;
    QNetworkReply *send(const QNetworkRequest &request);
    void refuse(const UpdateEngineError &error);
    void feedFinished(QNetworkReply *reply);
    void archiveData(QNetworkReply *reply);
    void resumeDownload();
    void endDownload(QNetworkReply *reply);
    bool installStaged();
    [[nodiscard]] bool makeStagingFolder() const;
    void removeStaleStaging();
    void fail(const UpdateEngineError &error);

    LinuxUpdateEngineSettings settings_;
    QString feedUrl_;
    QHash<QString, QString> headers_;
    bool started_ = false;
    std::unique_ptr<Session> session_;
};

// Whether `programFolder` is an installed program folder this user may replace: it holds the
// marker and both it and the folder above it are writable.
[[nodiscard]] bool isInstalledProgramFolder(const QString &programFolder);

} // namespace mosalo
