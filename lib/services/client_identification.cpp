/*
 * Builds the identification headers and version text for API requests, and reads ID tokens from
 * the auth client. Package information flows from the source in the memo through readPackageInfo
 * into both the header map and clientAppVersion. Each of the two memo slots holds a future, so a
 * caller arriving mid-read waits for that read, and a later one gets the stored result. A failed
 * read is stored as absent, leaving the platform header alone and the version "unknown".
 */
#include "services/client_identification.h"

#include "platform/auth/auth_client.h"

#include "build_settings.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPromise>

namespace mosalo {

namespace {

QCoro::Task<std::optional<PackageInfo>> buildPackageInfo()
{
    co_return PackageInfo { QString::fromUtf8(build::kAppVersion),
        QString::fromUtf8(build::kBuildNumber) };
}

// Runs `task` once and hands its result to every later co_await of the returned future, so
// that callers asking at the same moment share one read.
template <class T>
QFuture<T> sharedResult(QCoro::Task<T> task)
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> future = promise->future();
    // Captures nothing on purpose: the closure dies with this statement, while the parameters live
    // on in the coroutine frame until the task ends.
    [](QCoro::Task<T> running, std::shared_ptr<QPromise<T>> settle) -> QCoro::Task<> {
        settle->addResult(co_await std::move(running));
        settle->finish();
    }(std::move(task), promise);
    return future;
}

struct Memo {
    PackageInfoSource source;
    std::optional<QFuture<std::optional<PackageInfo>>> packageInfo;
    std::optional<QFuture<std::shared_ptr<const ClientHeaderMap>>> headers;
};

Memo &memo()
{
    static Memo memoSlots;
    return memoSlots;
}

// Takes `source` by value so the callable outlives a suspended read, even when a reset replaces
// the memo meanwhile.
QCoro::Task<std::optional<PackageInfo>> readPackageInfoOnce(PackageInfoSource source)
{
    try {
        QCoro::Task<std::optional<PackageInfo>> reading = source ? source() : buildPackageInfo();
        const std::optional<PackageInfo> info = co_await std::move(reading);
        co_return info;
    } catch (...) {
        // Not retried: for the rest of the run the requests go without the build number.
        co_return std::nullopt;
    }
}

QFuture<std::optional<PackageInfo>> readPackageInfo()
{
    Memo &memoSlots = memo();
    if (!memoSlots.packageInfo)
        memoSlots.packageInfo = sharedResult(readPackageInfoOnce(memoSlots.source));
    return *memoSlots.packageInfo;
}

QCoro::Task<std::shared_ptr<const ClientHeaderMap>> readHeaders()
{
    auto headers = std::make_shared<ClientHeaderMap>();
    headers->emplace_back(QStringLiteral("x-mosalo-platform"), clientPlatform());
    const std::optional<PackageInfo> info = co_await readPackageInfo();
    // An empty build number adds no header, so the map then holds only the platform pair.
    if (info && !info->buildNumber.isEmpty())
        headers->emplace_back(QStringLiteral("x-mosalo-build"), info->buildNumber);
    co_return headers;
}

} // namespace

QCoro::Task<std::shared_ptr<const ClientHeaderMap>> clientHeaders()
{
    Memo &memoSlots = memo();
    // The slot is filled before anything is awaited, so simultaneous callers share one map.
    if (!memoSlots.headers)
        memoSlots.headers = sharedResult(readHeaders());
    // A copy of the future, so a reset during the wait cannot pull it away from this caller.
    const QFuture<std::shared_ptr<const ClientHeaderMap>> headers = *memoSlots.headers;
    co_return co_await headers;
}

QCoro::Task<QString> clientAppVersion()
{
    const std::optional<PackageInfo> info = co_await readPackageInfo();
    if (!info)
        co_return QStringLiteral("unknown");
    if (info->buildNumber.isEmpty())
        co_return info->version;
    // Version "1.4.0" with build number "27" gives "1.4.0+27".
    co_return info->version + QLatin1Char('+') + info->buildNumber;
}

QString clientPlatform()
{
    return QString::fromUtf8(build::kPlatform);
}

QCoro::Task<std::optional<QString>> currentIdToken(AuthClient &auth)
{
    if (!auth.currentUser())
        co_return std::nullopt;
    const std::optional<IdTokenResult> result = co_await auth.idTokenResult(false);
    if (!result)
        co_return std::nullopt;
    co_return result->token;
}

void resetClientIdentificationForTests(PackageInfoSource source)
{
    // Both slots are emptied together, because a kept header map would still carry the old build
    // number.
    memo() = Memo { std::move(source), std::nullopt, std::nullopt };
}

} // namespace mosalo
