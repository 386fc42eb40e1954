#pragma once

#include "utils/json.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QNetworkReply;

namespace mosalo::devserver {
class DevServer;
}

namespace mosalo::test {

// The JSON text of a value, for QCOMPARE messages that show both sides.
inline QString jsonText(const Json &json)
{
    return QString::fromStdString(json.dump());
}

// Entries of an upload batch, as the app's upload connector sends them.
Json putEntry(const std::string &table, const std::string &id, const Json &data);
Json patchEntry(const std::string &table, const std::string &id, const Json &data);
Json deleteEntry(const std::string &table, const std::string &id);

struct HttpAnswer {
    int status = 0;
    QByteArray body;
    [[nodiscard]] Json json() const;
};

// Sends one request and waits for its answer. `token` goes into the authorization header.
HttpAnswer sendRequest(QNetworkAccessManager &network,
    const QByteArray &method,
    const QUrl &url,
    const std::optional<QString> &token,
    const QByteArray &body = {});

// An open download stream of the stand-in, read line by line as the lines arrive.
class NdjsonStream final : public QObject {
    Q_OBJECT
public:
    NdjsonStream(QNetworkAccessManager &network,
        const QUrl &url,
        const std::optional<QString> &token,
        const Json &request);
    ~NdjsonStream() override;

    // Waits until a line whose key is `key` arrives; returns the lines up to and including it and
    // removes them from the unread lines. Empty when none arrives within the time-out.
    std::vector<Json> readThrough(const std::string &key, int timeoutMs = 5000);
    // Lines received and not yet taken by readThrough.
    [[nodiscard]] const std::vector<Json> &unread() const { return lines_; }
    [[nodiscard]] int status() const;
    [[nodiscard]] QByteArray contentType() const;
    [[nodiscard]] bool isFinished() const;
    // Drops the connection as a client going away would.
    void abort();

private:
    void readLines();

    std::unique_ptr<QNetworkReply> reply_;
    QByteArray pending_;
    std::vector<Json> lines_;
};

// A client's view of one bucket, built from the stream's lines the way the sync client applies
// them: only the current op per row is kept, a replaced op's checksum moves to the added sum and
// a REMOVE adds its own.
class BucketReplica {
public:
    void apply(const Json &line);
    [[nodiscard]] quint32 checksum() const { return addChecksum_ + opChecksum_; }
    // The current data of each row that holds a PUT, keyed by "table/id".
    [[nodiscard]] std::map<std::string, Json> rows() const;
    [[nodiscard]] std::vector<std::string> opIds() const { return opIds_; }

private:
    struct CurrentOp {
        quint32 checksum = 0;
        Json data;
    };
    std::map<std::string, CurrentOp> current_;
    std::vector<std::string> opIds_;
    quint32 addChecksum_ = 0;
    quint32 opChecksum_ = 0;
};

// Text of `depth` nested JSON lists: "[[…]]".
QByteArray nestedLists(int depth);

// A stand-in on a free port over a fresh data folder, with the sync calls a client makes.
class SyncTestServer {
public:
    SyncTestServer();
    ~SyncTestServer();

    [[nodiscard]] devserver::DevServer &server() { return *server_; }
    [[nodiscard]] QString dataFolder() const;
    [[nodiscard]] QString tokenFor(const QString &uid) const;
    // Stops the stand-in and starts a new one over the same data folder.
    void restart();

    // Any request to the stand-in; `path` may carry a query.
    HttpAnswer send(const QByteArray &method,
        const QString &path,
        const std::optional<QString> &token,
        const QByteArray &body = {});
    // The path of an operation of the sign-in service, with an API key.
    [[nodiscard]] static QString authPath(const QString &operation);
    // The path of the sign-in service's token renewal, with an API key.
    [[nodiscard]] static QString tokenPath();
    // An account of the sign-in service, as its sign-up answered.
    struct Account {
        QString uid;
        QString idToken;
        QString refreshToken;
    };
    // Signs up; the account is empty when the service refused.
    Account signUp(const QString &email, const QString &password);

    HttpAnswer upload(const QString &uid, const Json &batch);
    HttpAnswer uploadBody(const std::optional<QString> &token, const QByteArray &body);
    HttpAnswer writeCheckpoint(const std::optional<QString> &token, const QString &clientId);
    std::unique_ptr<NdjsonStream> openStream(
        const std::optional<QString> &token, const Json &request = Json::object());
    // Opens a stream of `uid` and reads its first checkpoint through checkpoint_complete.
    struct Download {
        // The "checkpoint" object, null when none arrived.
        Json checkpoint;
        BucketReplica replica;
        // checkpoint_complete arrived and named the checkpoint's last op id.
        bool isComplete = false;
    };
    Download download(const QString &uid, const Json &request = Json::object());

private:
    void start();

    QTemporaryDir dir_;
    QNetworkAccessManager network_;
    std::unique_ptr<devserver::DevServer> server_;
};

} // namespace mosalo::test
