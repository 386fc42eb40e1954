#pragma once

#include "request_auth.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrlQuery>

#include <functional>
#include <optional>
#include <utility>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponse;

namespace mosalo::devserver {

// What one scan request carried, for tests.
struct LegendScanSeen {
    QString path;
    // The query as sent, percent-encoded, so that its order and spelling can be checked.
    QString query;
    // By name in lower case.
    QHash<QString, QString> headers;
    QByteArray body;
};

// One outcome report that was taken.
struct LegendOutcomeSeen {
    QString uid;
    // The path as sent, percent-encoded.
    QString path;
    QString scanId;
    // The JSON body as sent.
    QByteArray body;
};

// The maker's legend-reading service. POST /api/legend-scan?projectId=…&source=…&platform=…&
// version=… with a JPEG body reads the legend (LegendReader) and answers {"scanId", "status",
// "rows"}; POST /api/legend-scan/<scanId>/outcome takes {"result", "rows"} for a scan of the same
// account. Without a valid token both answer 401; a malformed request gets 400, a body that is
// not a JPEG 415, one too large to read 413, and an account past its hourly number of scans
// 429. Nothing of a refused request is kept; scans and reports live in memory only.
class LegendScanRoutes final : public QObject {
    Q_OBJECT
public:
    LegendScanRoutes(QHttpServer &http, const RequestAuth &auth, QObject *parent = nullptr);
    ~LegendScanRoutes() override;

    // Scans one account may have read within an hour.
    static constexpr int kDefaultHourlyLimit = 30;
    // Pictures with more pixels than this are refused (413) before they are decoded.
    static constexpr qint64 kMaxPixels = 40'000'000;

    void setHourlyLimit(int limit) { hourlyLimit_ = limit; }
    // Milliseconds since the epoch; tests replace it to pass the hour.
    void setClock(std::function<qint64()> clock) { clock_ = std::move(clock); }
    // A fixed status and JSON body that well-formed scans get instead of a reading; none to read
    // again.
    void setScriptedAnswer(std::optional<std::pair<int, QByteArray>> answer)
    {
        scriptedAnswer_ = std::move(answer);
    }
    // The last scan request with a valid token, refused or not.
    [[nodiscard]] const std::optional<LegendScanSeen> &lastScan() const { return lastScan_; }
    // The outcome reports taken, oldest first.
    [[nodiscard]] const QList<LegendOutcomeSeen> &outcomes() const { return outcomes_; }

private:
    QHttpServerResponse scan(const QHttpServerRequest &request);
    QHttpServerResponse takeOutcome(const QString &scanId, const QHttpServerRequest &request);
    // Counts a scan of `uid` unless the account has had its number this hour.
    bool admitScan(const QString &uid);
    void forgetAccount(const QString &uid);

    RequestAuth auth_;
    int hourlyLimit_ = kDefaultHourlyLimit;
    std::function<qint64()> clock_;
    std::optional<std::pair<int, QByteArray>> scriptedAnswer_;
    std::optional<LegendScanSeen> lastScan_;
    QList<LegendOutcomeSeen> outcomes_;
    // Times of each account's scans within the last hour.
    QHash<QString, QList<qint64>> recentScans_;
    // Account of each scan whose outcome has not been reported.
    QHash<QString, QString> openScans_;
};

} // namespace mosalo::devserver
