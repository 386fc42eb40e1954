#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrlQuery>

#include <optional>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponse;

namespace mosalo::devserver {

// A release the stand-in offers in its update feed.
struct StandInRelease {
    QString version;
    // Shown to the person; the version when empty.
    QString displayVersion;
    // The zip archive; its signature is made with the stand-in's key.
    QByteArray archive;
    QString platform = QStringLiteral("linux");
    // For tests of refused downloads: the bytes served instead of `archive`, the signature text
    // in the feed instead of the real one (empty: none), the length in the feed instead of the
    // real one.
    std::optional<QByteArray> servedArchive = {};
    std::optional<QString> signature = {};
    std::optional<qint64> length = {};
};

// What one request to the update routes carried, for tests.
struct UpdateRequestSeen {
    QString path;
    QUrlQuery query;
    // By name as the client spelled it.
    QHash<QString, QString> headers;
};

// The maker's desktop-update endpoints under /api/desktop-updates/<platform>/:
// "appcast.xml" (an RSS feed with one item per release set, none when none is), the archives
// under "releases/", and "policy" ({"update": "none" | "recommended" | "required"}, or the
// status and body a test sets). Releases are signed with the stand-in's Ed25519 key, whose
// public half is the build's default update key.
class DesktopUpdateRoutes final : public QObject {
    Q_OBJECT
public:
    explicit DesktopUpdateRoutes(QHttpServer &http, QObject *parent = nullptr);
    ~DesktopUpdateRoutes() override;

    // The release offered from now on; none empties the feed.
    void setRelease(std::optional<StandInRelease> release);
    // The policy's answer: an urgency name.
    void setPolicy(const QString &urgency);
    // The policy's answer as a raw status and body (for refused or broken answers).
    void setPolicyAnswer(int status, const QByteArray &body);
    // The signing key's 32-byte seed, base64; the build's default when never set.
    void setSigningSeed(const QString &seedBase64);
    // Base64 of the public key of the signing key.
    [[nodiscard]] QString publicKey() const;

    [[nodiscard]] const std::optional<UpdateRequestSeen> &lastFeedRequest() const;
    [[nodiscard]] const std::optional<UpdateRequestSeen> &lastPolicyRequest() const;
    // Requests for an archive, served or not.
    [[nodiscard]] int archiveRequests() const;

private:
    struct Data;
    std::unique_ptr<Data> d_;
};

// Base64 of the detached Ed25519 signature of `data` with the key made from `seedBase64`.
[[nodiscard]] QString signWithSeed(const QByteArray &data, const QString &seedBase64);

} // namespace mosalo::devserver
