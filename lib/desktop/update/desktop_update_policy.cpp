/*
 * Finds out how urgently the running version should be updated, and remembers the answer between
 * launches. start() has to come first: it reads the version, publishes the cached urgency, starts
 * the timer and runs the first refresh(), which returns at once while no version is known. A
 * refresh reads the installation id, lets the client ask the service, then stores and publishes
 * the answer. The client turns failures into an empty result and a log entry, so the cubit keeps
 * its last urgency. After each wait the cubit checks that it still exists before it touches its
 * members.
 */
#include "desktop_update_policy.h"

#include "build_settings.h"
#include "platform/json_reply.h"
#include "repos/background_write.h"
#include "services/mosa_shared_preferences.h"
#include "utils/json.h"
#include "utils/logger.h"
#include "utils/service_addresses.h"
#include "utils/timer_source.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringList>
#include <QUrlQuery>

#include <exception>

namespace mosalo {

namespace {
constexpr std::chrono::seconds kRefreshInterval { 1800 };

void warnFetchFailed(const QString &error)
{
    logger().w(QStringLiteral("Desktop update policy fetch failed: %1").arg(error));
}

// The urgency a 200 answer names; none for a body that is not an object or whose "update" is
// not one of the names. Throws Json::parse_error for a body that is not JSON.
std::optional<DesktopUpdateUrgency> urgencyOfAnswer(const QByteArray &body)
{
    const Json answer = parseJson(std::string_view(body.constData(), size_t(body.size())));
    if (!answer.is_object())
        return std::nullopt;
    const auto update = answer.find("update");
    // A missing key and a value of another type, as in {"update": 2}, both count as no answer.
    // Without the type test, get<std::string>() would throw for the number.
    if (update == answer.end() || !update->is_string())
        return std::nullopt;
    return urgencyFromName(QString::fromStdString(update->get<std::string>()));
}
} // namespace

std::optional<QString> cachedUpdateUrgency(
    const MosaSharedPreferences &preferences, const QString &version)
{
    std::optional<QString> stored;
    try {
        stored = preferences.get(kCachedUpdateUrgency);
    } catch (const PreferenceTypeError &) {
        // A value stored under this key with another type is treated as absent, so it cannot stop
        // start().
        return std::nullopt;
    }
    if (!stored)
        return std::nullopt;
    // "1.4.0 recommended" gives two parts and passes for version 1.4.0. A lone "1.4.0" gives one,
    // and two spaces in a row give three, because split() keeps empty parts. The urgency word is
    // not tested here; start() does that with urgencyFromName().
    const QStringList parts = stored->split(u' ');
    if (parts.size() != 2 || parts.first() != version)
        return std::nullopt;
    return parts.last();
}

void cacheUpdateUrgency(
    MosaSharedPreferences &preferences, const QString &version, const QString &urgency)
{
    preferences.set(kCachedUpdateUrgency, version + u' ' + urgency);
}

QString desktopUpdatePolicyUrl()
{
    return serviceAddresses().apiHost + QStringLiteral("/api/desktop-updates/")
        + QString::fromUtf8(build::kPlatform) + QStringLiteral("/policy");
}

DesktopUpdatePolicyClient::DesktopUpdatePolicyClient(
    QNetworkAccessManager *network, const QString &policyUrl)
    : network_(network)
    , policyUrl_(policyUrl)
{
}

void DesktopUpdatePolicyClient::setTimeout(std::chrono::milliseconds timeout)
{
    timeout_ = timeout;
}

// The arguments are taken by value because the coroutine needs them beyond the caller's
// expression. The client is only referred to, so it must outlive a running fetch.
QCoro::Task<std::optional<DesktopUpdateUrgency>> DesktopUpdatePolicyClient::fetch(
    QString installationId, std::optional<QString> userId, QString appVersion)
{
    if (!network_) {
        warnFetchFailed(QStringLiteral("No network access"));
        co_return std::nullopt;
    }
    try {
        QUrl url = policyUrl_;
        QUrlQuery query(url);
        // An address that already carries a version would otherwise end up with two. As an example
        // of the encoding below, "1.4.0+12" is sent as "1.4.0%2B12".
        query.removeAllQueryItems(QStringLiteral("version"));
        // Encoded here so that a "+" in a build version does not reach the service as a space.
        query.addQueryItem(
            QStringLiteral("version"), QString::fromLatin1(QUrl::toPercentEncoding(appVersion)));
        url.setQuery(query);

        QNetworkRequest request(url);
        request.setRawHeader("Accept", "application/json");
        request.setRawHeader("X-Mosalo-Install", installationId.toUtf8());
        // Left out while signed out, not sent empty.
        if (userId)
            request.setRawHeader("X-Mosalo-Uid", userId->toUtf8());
        ReplyPtr reply(network_->get(request));

        // Covers the whole exchange, not just the wait for the headers. Declared after the reply
        // it watches, so it is destroyed before it.
        const ReplyDeadline deadline(*reply, timeout_);
        co_await reply.get();

        const int status = httpStatusOf(*reply);
        // Tested before the status, because a 200 may have arrived with the headers while the body
        // was still incomplete when time ran out.
        if (deadline.passed()) {
            warnFetchFailed(
                QStringLiteral("No complete answer within %1 ms").arg(qint64(timeout_.count())));
            co_return std::nullopt;
        }
        if (status == 0) {
            warnFetchFailed(reply->errorString());
            co_return std::nullopt;
        }
        if (status != 200) {
            logger().w(QStringLiteral("Desktop update policy responded %1").arg(status));
            co_return std::nullopt;
        }
        // A connection can break after the status line, so a 200 alone does not prove that the
        // body is complete.
        if (reply->error() != QNetworkReply::NoError) {
            warnFetchFailed(reply->errorString());
            co_return std::nullopt;
        }
        // A body that is not JSON throws inside this try block, so it too ends as a warning and no
        // answer.
        co_return urgencyOfAnswer(reply->readAll());
    } catch (const std::exception &error) {
        warnFetchFailed(QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

DesktopUpdatePolicyCubit::DesktopUpdatePolicyCubit(DesktopUpdatePolicyClient &client,
    MosaSharedPreferences &preferences,
    Sources sources,
    TimerSource &timers,
    QObject *parent)
    : StateHolder(DesktopUpdateUrgency::none, parent)
    , client_(client)
    , preferences_(preferences)
    , sources_(std::move(sources))
    , timers_(timers)
{
}

DesktopUpdatePolicyCubit::~DesktopUpdatePolicyCubit() = default;

QCoro::Task<> DesktopUpdatePolicyCubit::start()
{
    // A version that is set doubles as the mark that start() has got through, so later calls
    // return here.
    if (isClosed() || version_)
        co_return;
    LifeGuard guard(this);
    std::optional<QString> version;
    try {
        if (sources_.appVersion) {
            auto reading = sources_.appVersion();
            version = co_await std::move(reading);
        }
    } catch (const std::exception &error) {
        logger().w(QStringLiteral("Running version not read: %1").arg(error.what()));
    }
    // Tested again after the wait: two calls can both pass the first test while the version is
    // being read, and only the first to get here may go on.
    if (!guard.alive() || version_)
        co_return;
    // Asking with a made-up version could bring (and cache) an urgency that belongs to no
    // release, so without the version the policy is not asked at all.
    if (!version || version->trimmed().isEmpty()) {
        logger().w(
            QStringLiteral("Desktop update policy not asked: the running version is unknown"));
        co_return;
    }
    version_ = *version;

    // Published before any request, so an urgency known from an earlier launch applies without
    // network. A word that names no urgency is skipped.
    if (const auto cached = cachedUpdateUrgency(preferences_, *version_)) {
        if (const auto urgency = urgencyFromName(*cached))
            emitState(*urgency);
    }

    // Started before the first refresh is awaited, so a slow or failed first answer does not hold
    // up the later ones.
    periodic_ = timers_.start(kRefreshInterval, true, [this] {
        // Runs on by itself and stops when the holder goes.
        finishInBackground(refresh(), QStringLiteral("Refreshing the update policy failed: "));
    });
    auto refreshing = refresh();
    co_await std::move(refreshing);
}

QCoro::Task<> DesktopUpdatePolicyCubit::refresh()
{
    if (isClosed() || !version_)
        co_return;
    LifeGuard guard(this);
    const QString version = *version_;
    QString installationId;
    // Without a source the id stays empty and the service is still asked; a source that throws
    // ends this refresh, and the next one tries again.
    try {
        if (sources_.installationId) {
            auto reading = sources_.installationId();
            installationId = co_await std::move(reading);
        }
    } catch (const std::exception &error) {
        logger().w(QStringLiteral("Desktop update policy not asked: no installation id: %1")
                       .arg(error.what()));
        co_return;
    }
    if (!guard.alive())
        co_return;
    // Read after the wait for the id, so it reflects who is signed in when the request is made.
    const std::optional<QString> userId
        = sources_.userId ? sources_.userId() : std::optional<QString>();
    auto fetching = client_.fetch(installationId, userId, version);
    const std::optional<DesktopUpdateUrgency> urgency = co_await std::move(fetching);
    // No answer leaves both the cache and the published urgency as they were.
    if (!urgency || !guard.alive())
        co_return;
    // Stored first, so that the next launch shows it even when this one ends right here.
    cacheUpdateUrgency(preferences_, version, urgencyName(*urgency));
    emitState(*urgency);
}

void DesktopUpdatePolicyCubit::close()
{
    // Dropped before the holder closes, so the timer starts no refresh on a closed one.
    periodic_.reset();
    StateHolder::close();
}

} // namespace mosalo
