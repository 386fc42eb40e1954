#pragma once

#include "request_auth.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponse;

namespace mosalo::devserver {
class CoverPrintStore;
class SyncStore;

// What one check request with a valid token carried, for tests.
struct KitCheckSeen {
    QString path;
    // The query as sent, percent-encoded, so that its order and spelling can be checked.
    QString query;
    // By name in lower case.
    QHash<QString, QString> headers;
    QByteArray body;
};

// One check that was answered.
struct KitCheckRecord {
    QString uid;
    QString source;
    // The check this one refines, when the request named one of the same account's checks.
    std::optional<QString> parentId;
    // The first check of the chain of refinements: the check itself when it has no parent.
    QString rootId;
};

// The maker's kit-check service. POST /api/kit-check?source=…[&exclude=…][&parent=…]&platform=…&
// version=… with a JPEG body compares the picture with the cover photos of the account's kits
// (the "imageUrl" of its rows in the sync store, read from the photo storage) and answers
// {"checkId", "checked", "withoutPhoto", "preparing", "matches"} (cover_matcher.h says how).
// Without a valid token it answers 401; a malformed query or an empty body gets 400, a body that
// is not a JPEG 415, a JPEG that does not decode or is too small to compare 400, one with too
// many pixels 413 (refused by its header before it is decoded), and an account past its hourly
// number of checks 429. Nothing of a refused request is kept; checks live in memory only.
class KitCheckRoutes final : public QObject {
    Q_OBJECT
public:
    KitCheckRoutes(QHttpServer &http,
        const RequestAuth &auth,
        SyncStore &store,
        QString dataFolder,
        QObject *parent = nullptr);
    ~KitCheckRoutes() override;

    // Checks one account may have made within an hour.
    static constexpr int kDefaultHourlyLimit = 120;
    // The most matches one answer lists.
    static constexpr int kMaxMatches = 10;

    void setHourlyLimit(int limit) { hourlyLimit_ = limit; }
    // Milliseconds since the epoch; tests replace it to pass the hour.
    void setClock(std::function<qint64()> clock) { clock_ = std::move(clock); }
    // A fixed status and JSON body that well-formed checks get instead of a comparison; none to
    // compare again.
    void setScriptedAnswer(std::optional<std::pair<int, QByteArray>> answer)
    {
        scriptedAnswer_ = std::move(answer);
    }
    // The last check request with a valid token, refused or not.
    [[nodiscard]] const std::optional<KitCheckSeen> &lastCheck() const { return lastCheck_; }
    // The checks answered with a comparison, by check id.
    [[nodiscard]] const QHash<QString, KitCheckRecord> &checks() const { return checks_; }
    // The cover prints kept so far.
    [[nodiscard]] qsizetype keptPrints() const;

private:
    QHttpServerResponse check(const QHttpServerRequest &request);
    // Counts a check of `uid` unless the account has had its number this hour.
    bool admitCheck(const QString &uid);
    void forgetAccount(const QString &uid);

    RequestAuth auth_;
    SyncStore &store_;
    QString dataFolder_;
    std::unique_ptr<CoverPrintStore> prints_;
    int hourlyLimit_ = kDefaultHourlyLimit;
    std::function<qint64()> clock_;
    std::optional<std::pair<int, QByteArray>> scriptedAnswer_;
    std::optional<KitCheckSeen> lastCheck_;
    QHash<QString, KitCheckRecord> checks_;
    // Times of each account's checks within the last hour.
    QHash<QString, QList<qint64>> recentChecks_;
};

} // namespace mosalo::devserver
