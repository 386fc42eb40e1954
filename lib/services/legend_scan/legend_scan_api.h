#pragma once

#include "services/legend_scan/legend_scan_models.h"
#include "services/maker_api_request.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace mosalo {

struct LegendScanSettings {
    // The maker's API host, without a trailing slash.
    QString apiHost;
    // The platform word the service is told ("linux", "macos").
    QString platform;
    // The most a whole scan exchange may take, from sending to the last byte of the answer.
    std::chrono::milliseconds scanTimeout { 60'000 };
    // The same for the outcome report.
    std::chrono::milliseconds outcomeTimeout { 20'000 };

    // The build's API host and platform word with the standard limits.
    [[nodiscard]] static LegendScanSettings fromBuild();
};

// The client of the maker's legend-reading service: sends one JPEG photo of a kit's colour
// legend and reads the rows the service found, and reports afterwards what became of each row.
// One belongs to each scan and lives as long as it; calls still running when it goes end
// without touching it.
class LegendScanApi : public QObject {
    Q_OBJECT
public:
    using TokenFunction = MakerApiLink::TokenFunction;
    using VersionFunction = MakerApiLink::VersionFunction;

    // `network` is the client to send with (it must outlive every call); when null the API makes
    // its own, which calls still running keep alive. `version` defaults to clientAppVersion().
    LegendScanApi(QNetworkAccessManager *network,
        TokenFunction token,
        LegendScanSettings settings = LegendScanSettings::fromBuild(),
        VersionFunction version = {},
        QObject *parent = nullptr);
    ~LegendScanApi() override;

    // Sends `jpeg` to be read; `projectId` is the kit's document id (empty when it has none).
    // Fails only with LegendScanException: server when nobody is signed in (nothing is sent) or
    // the answer is unusable, badImage for 400, 413 and 415, limit for 429, offline when no
    // answer arrived in time.
    virtual QCoro::Task<LegendScanAnswer> scan(
        QByteArray jpeg, QString projectId, LegendScanSource source);
    // Tells the service what became of the rows of scan `scanId`. Never fails: a refusal or an
    // error is logged, nothing is retried, and nothing is sent while signed out.
    virtual QCoro::Task<> reportOutcome(
        QString scanId, LegendOutcomeResult result, QList<LegendOutcomeRow> rows);

private:
    QCoro::Task<LegendScanAnswer> exchange(
        QByteArray jpeg, QString projectId, LegendScanSource source, QString token);

    MakerApiLink link_;
    LegendScanSettings settings_;
};

} // namespace mosalo
