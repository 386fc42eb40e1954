/*
 * Evaluates the feature flags of one account against a client that is loaded in the background.
 * start() returns an object whose client_ is still empty and queues startClient(), which stores
 * the attributes, waits for the client and only then hands it to client_. From then on isOn() asks
 * that client and changed() tells listeners to read again. close() sets closed_, which stops a
 * start still under way and silences signals and experiment reports.
 */
#include "services/feature_flags.h"

#include "platform/features_client.h"
#include "services/analytics_manager.h"
#include "services/mosa_shared_preferences.h"
#include "utils/json.h"
#include "utils/logger.h"

#include <QLocale>

namespace mosalo {

namespace {
const QStringList kAppLanguages { QStringLiteral("en"),
    QStringLiteral("de"),
    QStringLiteral("es"),
    QStringLiteral("fr"),
    QStringLiteral("nl"),
    QStringLiteral("uk") };
} // namespace

// Nothing ties this list to the constants of the class, so a new flag has to be added here as
// well.
QStringList FeatureFlags::allFlags()
{
    return { abandonedStatus,
        canvasSizes,
        catalogue,
        collectionExport,
        desktopLink,
        kitAutofill,
        kitCheck,
        legendScan,
        legendSymbols,
        stats,
        stickerSheet,
        tags };
}

std::unique_ptr<FeatureFlags> FeatureFlags::start(const MosaSharedPreferences &preferences,
    bool isGuest,
    const QString &userId,
    FeatureFlagsSettings settings)
{
    // The constructor is private, which std::make_unique cannot reach.
    std::unique_ptr<FeatureFlags> flags(new FeatureFlags());
    flags->analytics_ = settings.analytics;
    // Started from the event loop, so that even a start served from the stored document
    // reaches listeners that connect after this returns.
    FeatureFlags *raw = flags.get();
    // The flags are also the context object of the queued call, so Qt drops the call when they are
    // destroyed before the event loop gets to it.
    QMetaObject::invokeMethod(
        raw,
        [raw,
            attributes = userAttributes(preferences, isGuest, userId, settings),
            settings = std::move(settings)] { raw->startClient(attributes, settings); },
        Qt::QueuedConnection);
    return flags;
}

FeatureFlags::~FeatureFlags() = default;

QCoro::Task<> FeatureFlags::startClient(Json attributes, FeatureFlagsSettings settings)
{
    // The flags can be destroyed while the coroutine is suspended; the guard then tells so without
    // touching a member.
    QPointer<FeatureFlags> self(this);
    try {
        // attributes() answers from this copy, because the original is moved into the client.
        attributes_ = std::make_unique<Json>(attributes);
        auto client = std::make_unique<FeaturesClient>(settings.network,
            FeaturesClientSettings { settings.apiHost, settings.clientKey, settings.cacheFolder },
            std::move(attributes));
        co_await client->initialize();
        // self has to be tested first, since closed_ is itself a member.
        if (!self || closed_)
            co_return; // the account went while the flags were loading
        // The signal is connected after initialize() has finished, so the first set of flags is
        // announced by the direct notifyChanged() call below.
        client_ = std::move(client);
        connect(
            client_.get(), &FeaturesClient::featuresChanged, this, &FeatureFlags::notifyChanged);
        notifyChanged();
    } catch (const std::exception &error) {
        logger().w(
            QStringLiteral("Feature flags unavailable, every flag is off: %1").arg(error.what()));
    }
}

bool FeatureFlags::isOn(const QString &flag) const
{
    if (!client_)
        return false;
    const features::FeatureResult result = client_->evaluate(flag);
    if (analytics_ && !closed_) {
        for (const auto &exposure : result.exposures) {
            // emplace() yields true just for a new pair: variation 1 of an experiment read twice
            // is reported once, and a later variation 2 is reported again.
            if (reportedExposures_.emplace(exposure.experimentKey, exposure.variationId).second)
                analytics_->experimentViewed(QString::fromStdString(exposure.experimentKey),
                    QString::number(exposure.variationId));
        }
    }
    return features::isTruthy(result.value);
}

Json FeatureFlags::attributes() const
{
    return attributes_ ? *attributes_ : Json::object();
}

void FeatureFlags::close()
{
    // client_ stays, so isOn() still evaluates flags after closing but no longer reports
    // exposures.
    closed_ = true;
}

void FeatureFlags::notifyChanged()
{
    if (!closed_ && client_)
        Q_EMIT changed();
}

Json FeatureFlags::userAttributes(const MosaSharedPreferences &preferences,
    bool isGuest,
    const QString &userId,
    const FeatureFlagsSettings &settings)
{
    bool isNumber = false;
    // "412" is sent as 412, while "412a" clears isNumber and is sent as 0.
    const qint64 build = settings.appBuild.toLongLong(&isNumber);
    Json attributes = Json::object();
    attributes["uid"] = userId.toStdString();
    attributes["device"] = "desktop";
    attributes["platform"] = settings.platform.toStdString();
    attributes["appVersion"] = settings.appVersion.toStdString();
    attributes["appBuild"] = isNumber ? build : 0;
    attributes["guest"] = isGuest;
    attributes["appLanguage"] = appLanguage(preferences).toStdString();
    return attributes;
}

QString FeatureFlags::appLanguage(const MosaSharedPreferences &preferences)
{
    std::optional<QString> code;
    if (preferences.isInitialized())
        code = preferences.selectedLanguage();
    if (!code)
        code = QLocale::languageToCode(QLocale::system().language());
    // A chosen language outside the list becomes "en" directly; the system's language counts only
    // when no choice is available.
    return kAppLanguages.contains(*code) ? *code : QStringLiteral("en");
}

} // namespace mosalo
