/*
 * Turns what the user did into events for two receivers: the collector, which keeps the original
 * spelling and value types, and the platform sink, which gets lower-cased text pairs. Event
 * methods build a JSON object with the local parameter builder and pass it to record(), which
 * feeds both receivers. Login and sign-up go round record(), because the sink has calls of its own
 * for them. A single process-wide stopwatch, started by the caller, supplies the start-up time.
 */
#include "services/analytics_manager.h"

#include "services/analytics_collector.h"
#include "services/analytics_sink.h"
#include "services/client_identification.h"
#include "utils/clock.h"
#include "utils/crash_reporter.h"
#include "utils/timeout_error.h"

namespace mosalo {

namespace {

// Builds an event's parameter map in the order of the calls.
class Params {
public:
    Params &operator()(const char *key, const QString &value)
    {
        json_[key] = value.toStdString();
        return *this;
    }
    // Needed for literals: without this overload a `const char *` would convert to bool in
    // preference to QString, and "email" would be stored as true.
    Params &operator()(const char *key, const char *value)
    {
        json_[key] = value;
        return *this;
    }
    Params &operator()(const char *key, qint64 value)
    {
        json_[key] = value;
        return *this;
    }
    // A plain int converts equally well to qint64, double and bool, so without this overload such
    // a call would be ambiguous.
    Params &operator()(const char *key, int value) { return (*this)(key, qint64(value)); }
    Params &operator()(const char *key, double value)
    {
        json_[key] = value;
        return *this;
    }
    Params &operator()(const char *key, bool value)
    {
        json_[key] = value;
        return *this;
    }
    // Copies the entries of `other` one by one; a key already present takes the new value.
    Params &merge(const Json &other)
    {
        for (const auto &[key, value] : other.items())
            json_[key] = value;
        return *this;
    }
    // Lets a finished chain of calls be passed directly where a Json is expected.
    operator Json() const { return json_; }

private:
    // Starts as an empty object, so a builder without any calls gives {} and not null.
    Json json_ = Json::object();
};

// Null gives an empty text and a string loses its JSON quotes; other values are dumped, so 12
// becomes "12" and true becomes "true".
QString sinkText(const Json &value)
{
    if (value.is_null())
        return {};
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>()).toLower();
    return QString::fromStdString(value.dump()).toLower();
}

} // namespace

QString ExportEventContext::toString() const
{
    // The four texts go into one arg() call, so a "%1" inside a value is not taken for a
    // placeholder.
    return QStringLiteral("ExportEventContext(kind: %1, source: %2, platform: %3, guest: %4)")
        .arg(kind, source, platform, guest ? QStringLiteral("true") : QStringLiteral("false"));
}

Json ExportEventContext::parameters() const
{
    return Params()("kind", kind)("source", source)("platform", platform)("guest", guest);
}

// A second call restarts the measurement from the current clock reading.
void AppStopwatch::start()
{
    startMs_ = appClock().nowMs();
}

// Gives 0 until start() has been called.
qint64 AppStopwatch::elapsedMs() const
{
    return isRunning() ? appClock().nowMs() - startMs_ : 0;
}

AnalyticsManager::AnalyticsManager(
    std::shared_ptr<AnalyticsSink> sink, std::unique_ptr<AnalyticsCollectorClient> collector)
    : sink_(std::move(sink))
    , collector_(std::move(collector))
{
}

// Defined here because the header only forward-declares the collector, and unique_ptr needs the
// complete type to delete it.
AnalyticsManager::~AnalyticsManager() = default;

AppStopwatch &AnalyticsManager::sinceAppStart()
{
    static AppStopwatch stopwatch;
    return stopwatch;
}

void AnalyticsManager::startCollector()
{
    collector_->start();
}

QCoro::Task<> AnalyticsManager::flushCollector(std::chrono::milliseconds limit)
{
    // The pointer is a parameter and not a capture: parameters are copied into the coroutine
    // frame, while captures would vanish with the temporary lambda.
    co_await awaitWithin(
        [](AnalyticsCollectorClient *collector) -> QCoro::Task<bool> {
            co_await collector->flush();
            co_return true;
        }(collector_.get()),
        limit);
}

void AnalyticsManager::setAnalyticsUserId(const QString &uid)
{
    sink_->setUserId(uid);
}

void AnalyticsManager::setSyncMode(const QString &mode)
{
    CrashReporter::instance().setCustomKey(QStringLiteral("sync_mode"), mode);
    sink_->setUserProperty(QStringLiteral("sync_mode"), mode);
}

void AnalyticsManager::screenViewed(const QString &routeName)
{
    sink_->logScreenView(routeName);
}

void AnalyticsManager::record(const QString &name, const Json &parameters)
{
    collector_->track(name, parameters);
    AnalyticsSink::Parameters lowered;
    // Null parameters leave the list empty, and the event is still logged by name. {"Kind": "PDF",
    // "guest": true} reaches the sink as kind=pdf and guest=true.
    if (parameters.is_object()) {
        for (const auto &[key, value] : parameters.items())
            lowered.append({ QString::fromStdString(key).toLower(), sinkText(value) });
    }
    sink_->logEvent(name.toLower(), lowered);
}

// Sign-in, account and start-up.

void AnalyticsManager::appReady(bool firstLaunch, bool direct, const QString &syncMode)
{
    record(QStringLiteral("app_ready"),
        Params()("ms", sinceAppStart().elapsedMs())("first_launch", firstLaunch)("direct", direct)(
            "sync_mode", syncMode));
}

// The uid is not sent to either receiver; only the sink learns the sign-in method.
void AnalyticsManager::loginSuccess(const QString &)
{
    collector_->track(QStringLiteral("login_success"));
    sink_->logLogin(QStringLiteral("email"));
}

void AnalyticsManager::signupSuccess()
{
    collector_->track(QStringLiteral("signup_success"), Params()("method", "email"));
    sink_->logSignUp(QStringLiteral("email"));
}

void AnalyticsManager::logPlatformNativeEvent(
    const QString &name, const std::optional<QString> &details)
{
    Json parameters = Json::object();
    // Absent details keep their key with a null value, which sinkText() turns into an empty text
    // for the sink.
    parameters["details"] = details ? Json(details->toStdString()) : Json();
    record(name, parameters);
}

// Settings, support and updates.

void AnalyticsManager::desktopUpdateFailed(const QString &stage, const QString &error)
{
    constexpr qsizetype kMaxErrorLength = 300;
    Params parameters;
    parameters("stage", stage);
    // An empty error leaves the key out altogether; a text of 450 characters is cut to its first
    // 300.
    if (!error.isEmpty())
        parameters("error", error.left(kMaxErrorLength));
    record(QStringLiteral("desktop_update_failed"), parameters);
}

// Kits, library and photos.

void AnalyticsManager::addFormOpened(bool isWishList, const QString &source, bool firstKit)
{
    record(
        isWishList ? QStringLiteral("wishlist_add_opened") : QStringLiteral("project_add_opened"),
        Params()("source", source)("first_kit", firstKit));
}

void AnalyticsManager::hetznerPhotoUploadFailed(
    const std::optional<QString> &stage, const std::optional<int> &statusCode)
{
    // The status is sent as text in both cases, "404" or "none", so the parameter keeps one type.
    record(QStringLiteral("hetzner_photo_upload_failed"),
        Params()("stage", stage.value_or(QStringLiteral("unknown")))(
            "status_code", statusCode ? QString::number(*statusCode) : QStringLiteral("none")));
}

// Canvas sizes.

void AnalyticsManager::canvasSizesShaderFailed(const QString &error)
{
    record(QStringLiteral("canvas_sizes_shader_failed"),
        Params()("platform", clientPlatform())("error", error));
}

// Export and catalogue.

void AnalyticsManager::exportStarted(const ExportEventContext &context)
{
    record(QStringLiteral("export_started"), context.parameters());
}

void AnalyticsManager::exportCompleted(const ExportEventContext &context,
    const ExportCounts &counts,
    const QString &outcome,
    qint64 photosMissing)
{
    // The context goes in first, so a later key of the same name would replace its value.
    record(QStringLiteral("export_completed"),
        Params().merge(context.parameters())("project_count", counts.projectCount)(
            "wishlist_count", counts.wishlistCount)("photo_count", counts.photoCount)(
            "stock_count", counts.stockCount)("custom_color_count", counts.customColorCount)(
            "size_bytes", counts.sizeBytes)("duration_ms", counts.durationMs)("outcome", outcome)(
            "photos_missing", photosMissing));
}

void AnalyticsManager::exportFailed(
    const ExportEventContext &context, const QString &stage, const QString &reason)
{
    record(QStringLiteral("export_failed"),
        Params().merge(context.parameters())("stage", stage)("reason", reason));
}

} // namespace mosalo
