#pragma once

#include "services/kit_check/kit_check_models.h"
#include "services/maker_api_request.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

class QNetworkAccessManager;

namespace mosalo {

struct KitCheckSettings {
    // The maker's API host, without a trailing slash.
    QString apiHost;
    // The platform word the service is told ("linux", "macos").
    QString platform;
    // The most a whole check may take, from sending to the last byte of the answer.
    std::chrono::milliseconds timeout { 20'000 };

    // The build's API host and platform word with the standard limit.
    [[nodiscard]] static KitCheckSettings fromBuild();
};

// What narrows or links one check; both absent for a plain check.
struct KitCheckOptions {
    // The document id of a kit to leave out of the comparison (the kit being edited).
    std::optional<QString> excludeProjectId;
    // The checkId of an earlier check that this one refines (a crop of its picture).
    std::optional<QString> parentCheckId;
};

// The client of the maker's kit-check service: sends one JPEG picture of a kit cover and reads
// which of the account's kits have that cover. Keeps no state of its own, so one instance may
// serve any number of checks at once; calls still running when it goes end without touching it.
class KitCheckApi : public QObject {
    Q_OBJECT
public:
    using TokenFunction = MakerApiLink::TokenFunction;
    using VersionFunction = MakerApiLink::VersionFunction;

    // `network` is the client to send with (it must outlive every call); when null the API makes
    // its own, which calls still running keep alive. `version` defaults to clientAppVersion().
    KitCheckApi(QNetworkAccessManager *network,
        TokenFunction token,
        KitCheckSettings settings = KitCheckSettings::fromBuild(),
        VersionFunction version = {},
        QObject *parent = nullptr);
    ~KitCheckApi() override;

    // Sends `jpeg` (the caller encodes it) to be compared with the account's kit covers. One
    // request, never retried. Fails only with KitCheckException: unavailable when nobody is
    // signed in (nothing is sent), for 401, 5xx and any other unexpected status, or when the
    // answer does not read; badImage for 400, 413 and 415; tooMany for 429; offline when no
    // answer arrived within the time limit.
    virtual QCoro::Task<KitCheckAnswer> check(
        QByteArray jpeg, KitCheckSource source, KitCheckOptions options = {});

private:
    QCoro::Task<KitCheckAnswer> exchange(
        QByteArray jpeg, KitCheckSource source, KitCheckOptions options, QString token);

    MakerApiLink link_;
    KitCheckSettings settings_;
};

} // namespace mosalo
