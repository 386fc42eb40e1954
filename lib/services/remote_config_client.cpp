/*
 * Downloads configuration texts and brings them into use in two steps: a fetch leaves them waiting
 * in fetched_, and activation moves them to active_, which the getters read before the defaults.
 * Activated values are written to the preferences, from which the constructor loads them at the
 * next start. While the preferences are gone or uninitialised, nothing is stored and the minimum
 * fetch interval is not applied.
 */
#include "services/remote_config_client.h"

#include "platform/json_reply.h"
#include "services/mosa_shared_preferences.h"
#include "utils/clock.h"
#include "utils/json.h"
#include "utils/logger.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

namespace mosalo {

namespace {
// Compared with trimmed, lower-cased text, so a new entry must be in lower case to match.
const QStringList kTrueTexts { QStringLiteral("1"),
    QStringLiteral("true"),
    QStringLiteral("t"),
    QStringLiteral("yes"),
    QStringLiteral("y"),
    QStringLiteral("on") };

QHash<QString, QString> entriesOf(const Json &entries)
{
    QHash<QString, QString> values;
    for (const auto &[key, value] : entries.items()) {
        // One value that is no text rejects the whole set, so callers never take over part of it.
        if (!value.is_string())
            throw MalformedAnswer("Remote config entry " + key + " is no text");
        values.insert(
            QString::fromStdString(key), QString::fromStdString(value.get<std::string>()));
    }
    return values;
}

Json toJson(const QHash<QString, QString> &values)
{
    Json json = Json::object();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        json[it.key().toStdString()] = it.value().toStdString();
    return json;
}
} // namespace

RemoteConfigClient::RemoteConfigClient(QNetworkAccessManager *network,
    QString url,
    MosaSharedPreferences *preferences,
    QObject *parent)
    : QObject(parent)
    , network_(network)
    , url_(std::move(url))
    , preferences_(preferences)
{
    loadStored();
}

RemoteConfigClient::~RemoteConfigClient() = default;

void RemoteConfigClient::loadStored()
{
    if (!preferences_ || !preferences_->isInitialized())
        return;
    try {
        const auto stored = preferences_->get(kValuesPreference);
        if (!stored)
            return;
        const Json json = parseJson(stored->toStdString());
        if (!json.is_object())
            throw MalformedAnswer("stored values are not an object");
        // Assigned only after everything was read; a failure before that leaves active_ empty and
        // the defaults in use.
        active_ = entriesOf(json);
    } catch (const std::exception &error) {
        logger().w(QStringLiteral("Stored remote config ignored: %1").arg(error.what()));
    }
}

QCoro::Task<> RemoteConfigClient::fetch()
{
    // The client may be deleted while the reply is awaited, so no member may be touched after that
    // until `self` has been checked.
    QPointer<RemoteConfigClient> self(this);
    const qint64 now = appClock().nowMs();
    if (preferences_ && preferences_->isInitialized()) {
        const auto fetchedAt = preferences_->get(kFetchedAtPreference);
        // A stored time later than `now`, as after the clock was set back, does not hold the fetch
        // up. With the default interval, a fetch 3,599,999 ms old is reused and one 3,600,000 ms
        // old is not.
        if (fetchedAt && *fetchedAt <= now && now - *fetchedAt < settings_.minimumFetchIntervalMs)
            co_return;
    }
    if (!network_)
        throw RemoteConfigFetchError("No network access");
    QNetworkRequest request { QUrl(url_) };
    request.setTransferTimeout(settings_.fetchTimeoutMs);
    request.setRawHeader("accept", "application/json");
    ReplyPtr reply(network_->get(request));
    co_await reply.get();
    if (!self)
        co_return;
    const int status = httpStatusOf(*reply);
    if (status == 0)
        throw RemoteConfigFetchError(reply->errorString().toStdString());
    std::optional<QHash<QString, QString>> fetched;
    if (status == 200) {
        try {
            const Json answer = readJsonBody(*reply);
            const auto state
                = answer.is_object() ? answer.value("state", std::string("UPDATE")) : std::string();
            // A missing state counts as UPDATE, and an answer that is no object gives an empty
            // state, which is refused below. NO_TEMPLATE and EMPTY_CONFIG yield an empty set,
            // whose activation brings the defaults back.
            if (state == "UPDATE")
                fetched = entriesOf(requireMember(answer, "entries", Json::value_t::object));
            else if (state == "NO_TEMPLATE" || state == "EMPTY_CONFIG")
                fetched.emplace();
            else if (state != "NO_CHANGE")
                throw MalformedAnswer("Remote config state is " + state);
        } catch (const std::exception &error) {
            throw RemoteConfigFetchError(error.what());
        }
    } else if (status != 304) {
        throw RemoteConfigFetchError("Remote config answered " + std::to_string(status));
    }
    // Unset after 304 or NO_CHANGE, so values still waiting from an earlier fetch are kept.
    if (fetched)
        fetched_ = std::move(fetched);
    // The failures above throw before this line, so a failed fetch does not start a new interval.
    if (preferences_ && preferences_->isInitialized())
        preferences_->set(kFetchedAtPreference, now);
}

bool RemoteConfigClient::activate()
{
    if (!fetched_)
        return false;
    QHash<QString, QString> next = std::move(*fetched_);
    // Moving the map out leaves the optional filled; without the reset, the next call would take
    // the leftover for newly fetched values.
    fetched_.reset();
    if (next == active_)
        return false;
    active_ = std::move(next);
    if (preferences_ && preferences_->isInitialized()) {
        preferences_->set(kValuesPreference, QString::fromStdString(toJson(active_).dump()));
    }
    return true;
}

QCoro::Task<bool> RemoteConfigClient::fetchAndActivate()
{
    QPointer<RemoteConfigClient> self(this);
    co_await fetch();
    // fetch returns normally when the client was deleted meanwhile, hence the check. After a fetch
    // skipped for its interval, values already waiting are still activated.
    co_return self &&activate();
}

QString RemoteConfigClient::getString(const QString &key) const
{
    // An activated empty text wins over the default; only a missing key falls through.
    if (const auto found = active_.constFind(key); found != active_.cend())
        return *found;
    return defaults_.value(key);
}

bool RemoteConfigClient::getBool(const QString &key) const
{
    return kTrueTexts.contains(getString(key).trimmed().toLower());
}

} // namespace mosalo
