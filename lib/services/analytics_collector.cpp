/*
 * Queues usage events in memory and posts them in batches as JSON to the events endpoint. track()
 * first refreshes the session, which may queue a session_start, and then queues the event; a full
 * batch, a timer or the application leaving the foreground starts a flush. flush() lets one drain
 * run at a time, and drain() hands send() batches that each belong to one session. A batch that
 * was not delivered goes back to the front of the queue, which is capped by dropping its oldest
 * records.
 */
#include "services/analytics_collector.h"

#include "build_settings.h"
#include "platform/json_reply.h"
#include "services/client_identification.h"
#include "services/mosa_shared_preferences.h"
#include "utils/clock.h"
#include "utils/logger.h"
#include "utils/service_addresses.h"
#include "utils/timeout_error.h"

#include <sodium.h>

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroSignal>
#include <QGuiApplication>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTimer>

#include <array>

namespace mosalo {

namespace {

QString jsonText(const Json &json, const char *key)
{
    const auto found = json.find(key);
    if (found == json.end() || !found->is_string())
        throw std::invalid_argument(std::string("AppBuild: \"") + key + "\" is not a text");
    return QString::fromStdString(found->get<std::string>());
}

// Normalises to three parts: "11" gives "11.0.0" and "22.04" gives "22.04.0". A version that does
// not start with a digit gives an empty text.
QString operatingSystemVersion()
{
    static const QRegularExpression numbers(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const auto match = numbers.match(QSysInfo::productVersion());
    if (!match.hasMatch())
        return {};
    auto part = [&](int index) {
        const QString captured = match.captured(index);
        return captured.isEmpty() ? QStringLiteral("0") : captured;
    };
    return part(1) + QLatin1Char('.') + part(2) + QLatin1Char('.') + part(3);
}

// Values a JSON body can carry as they are; an absent map becomes an empty one.
Json jsonSafe(const Json &properties)
{
    if (properties.is_null())
        return Json::object();
    if (properties.is_object())
        return properties;
    // A bare value or an array is wrapped, so that the properties of a record are an object: 5
    // becomes {"value": 5}.
    return Json { { "value", properties } };
}

} // namespace

QString AppBuild::toString() const
{
    return QStringLiteral("AppBuild(version: %1, build: %2, osVersion: %3)")
        .arg(version, build, osVersion);
}

AppBuild AppBuild::fromJson(const Json &json)
{
    if (!json.is_object())
        throw std::invalid_argument("AppBuild: not a JSON object");
    return { jsonText(json, "version"), jsonText(json, "build"), jsonText(json, "osVersion") };
}

Json AppBuild::toJson() const
{
    return { { "version", version.toStdString() },
        { "build", build.toStdString() },
        { "osVersion", osVersion.toStdString() } };
}

AppBuild AppBuild::current()
{
    return { QString::fromUtf8(build::kAppVersion),
        QString::fromUtf8(build::kBuildNumber),
        operatingSystemVersion() };
}

AnalyticsCollectorSettings AnalyticsCollectorSettings::fromBuild()
{
    AnalyticsCollectorSettings settings;
    QString host = serviceAddresses().eventsHost;
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    settings.endpoint = host + QStringLiteral("/api/events");
    settings.surface = clientPlatform().toLower();
    return settings;
}

AnalyticsCollectorSources AnalyticsCollectorSources::defaults(
    AuthClient &auth, MosaSharedPreferences &preferences)
{
    AnalyticsCollectorSources sources;
    // These functions capture auth and preferences by reference, so both must outlive the sources
    // and the client holding them.
    sources.idToken = [&auth] { return currentIdToken(auth); };
    sources.deviceId
        = [&preferences] { return AnalyticsCollectorClient::storedDeviceId(preferences); };
    sources.appBuild = [] { return AppBuild::current(); };
    sources.locale = [] { return QLocale::system().name().replace(QLatin1Char('_'), '-'); };
    return sources;
}

AnalyticsCollectorClient::AnalyticsCollectorClient(
    AnalyticsCollectorSettings settings, AnalyticsCollectorSources sources, QObject *parent)
    : QObject(parent)
    , settings_(std::move(settings))
    , sources_(std::move(sources))
    , network_(std::make_unique<QNetworkAccessManager>())
    , flushTimer_(new QTimer(this))
    , sessionId_(randomId(QStringLiteral("s-")))
{
    flushTimer_->setSingleShot(true);
    flushTimer_->setInterval(settings_.flushDelay);
    connect(flushTimer_, &QTimer::timeout, this, [this] { flush(); });
}

AnalyticsCollectorClient::~AnalyticsCollectorClient() = default;

QString AnalyticsCollectorClient::randomId(const QString &prefix)
{
    // sodium must be initialised before random bytes are drawn; the static does that once. The 16
    // bytes become 32 hex digits after the prefix.
    static const bool sodiumReady = sodium_init() >= 0;
    Q_UNUSED(sodiumReady);
    std::array<unsigned char, 16> bytes {};
    randombytes_buf(bytes.data(), bytes.size());
    return prefix
        + QString::fromLatin1(
            QByteArray(reinterpret_cast<const char *>(bytes.data()), bytes.size()).toHex());
}

QCoro::Task<QString> AnalyticsCollectorClient::storedDeviceId(MosaSharedPreferences &preferences)
{
    // Before the preferences are loaded the id lives for the process only.
    static QString processId;
    if (!preferences.isInitialized()) {
        if (processId.isEmpty())
            processId = randomId(QStringLiteral("did-"));
        // A copy: co_return of an lvalue moves from it in this QCoro version, which would empty
        // the process's id and make a new one at the next call.
        const QString id = processId;
        co_return id;
    }
    // An empty stored id counts as none. The new one is stored so that later calls find it.
    if (auto stored = preferences.get(kDeviceId); stored && !stored->isEmpty())
        co_return *stored;
    const QString id = randomId(QStringLiteral("did-"));
    preferences.set(kDeviceId, id);
    preferences.sync();
    co_return id;
}

void AnalyticsCollectorClient::track(const QString &name, const Json &properties)
{
    if (name.isEmpty())
        return;
    // Comes before the event is queued, so that after a long pause the new session id is in place
    // and session_start precedes the event.
    touchSession();
    enqueue(name, jsonSafe(properties));
}

void AnalyticsCollectorClient::start()
{
    if (started_)
        return;
    started_ = true;
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app,
            &QGuiApplication::applicationStateChanged,
            this,
            &AnalyticsCollectorClient::applicationStateChanged);
    touchSession();
}

void AnalyticsCollectorClient::applicationStateChanged(Qt::ApplicationState state)
{
    // Leaving the foreground flushes without waiting for the timer, since the process may be
    // suspended or ended from then on.
    if (state == Qt::ApplicationActive)
        touchSession();
    else
        flush();
}

void AnalyticsCollectorClient::touchSession()
{
    const QDateTime now = appClock().now();
    const std::optional<QDateTime> previous = lastActivity_;
    lastActivity_ = now;
    // lastActivity_ has already moved on, so the gap is measured between neighbouring touches:
    // steady use keeps one session however long it lasts. A clock set back gives a negative gap,
    // which also stays in the session.
    if (previous && previous->msecsTo(now) < kSessionGapMs)
        return;
    // The first touch of a run keeps the id made at construction.
    if (previous)
        sessionId_ = randomId(QStringLiteral("s-"));
    enqueue(QStringLiteral("session_start"), Json::object());
}

void AnalyticsCollectorClient::enqueue(const QString &name, const Json &properties)
{
    // The session id travels with each record, because the session can change while records wait;
    // drain() groups by it and send() removes it. The time and insertId are fixed here, so a
    // record sent again keeps both.
    queue_.push_back(Json { { "name", name.toStdString() },
        { "time", appClock().nowMs() },
        { "path", "" },
        { "properties", properties },
        { "insertId", randomId(QString()).toStdString() },
        { "_sessionId", sessionId_.toStdString() } });
    trim();
    // The timer is not restarted while it runs, so the delay counts from the first waiting event
    // and a steady stream cannot keep putting the flush off.
    if (static_cast<int>(queue_.size()) >= kBatchSize)
        flush();
    else if (!flushTimer_->isActive())
        flushTimer_->start();
}

void AnalyticsCollectorClient::trim()
{
    while (static_cast<int>(queue_.size()) > kMaxQueued)
        queue_.pop_front();
}

QCoro::Task<> AnalyticsCollectorClient::flush()
{
    flushTimer_->stop();
    QPointer<AnalyticsCollectorClient> self(this);
    // A second call waits for the running drain instead of starting another, which would send
    // batches side by side and could put failed ones back out of order. The running loop also
    // picks up records queued meanwhile.
    if (draining_) {
        co_await qCoro(this, &AnalyticsCollectorClient::drained);
        co_return;
    }
    draining_ = true;
    co_await drain();
    if (!self)
        co_return;
    draining_ = false;
    Q_EMIT drained();
}

QCoro::Task<> AnalyticsCollectorClient::drain()
{
    QPointer<AnalyticsCollectorClient> self(this);
    while (!queue_.empty()) {
        // One request carries one session id, so a batch ends where the session changes: records
        // of sessions A, A, B go out as two requests.
        const std::string session = queue_.front().value("_sessionId", std::string());
        std::vector<Json> batch;
        while (!queue_.empty() && static_cast<int>(batch.size()) < kBatchSize
            && queue_.front().value("_sessionId", std::string()) == session) {
            batch.push_back(std::move(queue_.front()));
            queue_.pop_front();
        }
        // send() takes its own copy, so the batch is still whole if it has to be put back.
        const bool sent = co_await send(QString::fromStdString(session), batch);
        if (!self)
            co_return;
        if (!sent) {
            // Back in front of what was queued meanwhile, so the queue stays in time order.
            queue_.insert(queue_.begin(),
                std::make_move_iterator(batch.begin()),
                std::make_move_iterator(batch.end()));
            // Putting the batch back can exceed the cap, and the records dropped first are then
            // its own oldest ones. What remains waits for a later flush, as no timer is started
            // here.
            trim();
            co_return;
        }
    }
}

QCoro::Task<std::optional<QString>> AnalyticsCollectorClient::tokenWithin()
{
    try {
        // An empty result at either optional level, an empty text or an exception all mean no
        // token: the request then goes out without authorization instead of being held back.
        auto token = co_await awaitWithin(sources_.idToken(), settings_.tokenTimeout);
        if (token && *token && !(*token)->isEmpty())
            co_return **token;
    } catch (const std::exception &) {
        // Sent without a token, as for a signed-out user.
    }
    co_return std::nullopt;
}

QCoro::Task<bool> AnalyticsCollectorClient::send(QString sessionId, std::vector<Json> records)
{
    QPointer<AnalyticsCollectorClient> self(this);
    if (!appBuild_)
        appBuild_ = sources_.appBuild();
    const AppBuild app = *appBuild_;
    const std::optional<QString> token = co_await tokenWithin();
    if (!self)
        co_return false;
    const QString deviceId = co_await sources_.deviceId();
    if (!self)
        co_return false;

    Json events = Json::array();
    for (Json record : records) {
        record.erase("_sessionId");
        events.push_back(std::move(record));
    }
    const Json body = { { "surface", settings_.surface.toStdString() },
        { "sessionId", sessionId.toStdString() },
        { "deviceId", deviceId.toStdString() },
        { "consent", { { "analytics", true } } },
        { "app", app.toJson() },
        { "events", std::move(events) } };

    QNetworkRequest request { QUrl(settings_.endpoint) };
    request.setRawHeader("content-type", "application/json");
    request.setRawHeader("user-agent",
        QStringLiteral("Mosalo/%1 (%2 %3)")
            .arg(app.version, settings_.surface, app.osVersion)
            .toUtf8());
    request.setRawHeader("accept-language", sources_.locale().toUtf8());
    if (token)
        request.setRawHeader("authorization", "Bearer " + token->toUtf8());
    ReplyPtr reply(network_->post(request, QByteArray::fromStdString(body.dump())));
    // abort() finishes the reply and so ends the wait below. With the reply as context, the timer
    // lapses once the reply is destroyed.
    QTimer::singleShot(settings_.requestTimeout, reply.get(), &QNetworkReply::abort);
    co_await reply.get();
    if (!self)
        co_return false;
    // False makes drain() put the batch back. That covers a request without an HTTP answer and
    // answers of 500 and above, where a later attempt may succeed.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        logger().d("Analytics batch not delivered: " + reply->errorString());
        co_return false;
    }
    // A 4xx answer counts as delivered: the collector refused the batch for good.
    co_return status.toInt() < 500;
}

} // namespace mosalo
