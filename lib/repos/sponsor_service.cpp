#include "repos/sponsor_service.h"

#include "platform/sync/sync_database.h"
#include "services/mosa_shared_preferences.h"
#include "sync/configuration_row.h"
#include "utils/logger.h"

#include <stdexcept>

namespace mosalo {

namespace {

// The member of the sponsor row that holds the tier; the backend writes it under this name.
const char *const kTierKey = "tier";

// The tier text of a watch result: absent when there is no row, no data text, or the data is
// not a JSON object. Throws for a data text that is not JSON and for a "tier" that is not text.
std::optional<QString> tierTextOf(const SqlRows &rows)
{
    if (rows.empty() || !rows.front().is_object() || !rows.front().contains("data"))
        return std::nullopt;
    const Json &data = rows.front()["data"];
    if (!data.is_string() || data.get_ref<const std::string &>().empty())
        return std::nullopt;
    const Json decoded = parseJson(data.get_ref<const std::string &>());
    if (!decoded.is_object() || !decoded.contains(kTierKey) || decoded[kTierKey].is_null())
        return std::nullopt;
    const Json &tier = decoded[kTierKey];
    if (!tier.is_string())
        throw std::invalid_argument("the tier is not a text: " + jsonExcerpt(tier));
    return QString::fromStdString(tier.get<std::string>());
}

} // namespace

SponsorService::SponsorService(std::shared_ptr<SyncDatabase> database,
    MosaSharedPreferences &preferences,
    std::optional<QString> uid,
    QObject *parent)
    : SponsorTierSource(parent)
    , database_(std::move(database))
    , preferences_(preferences)
    , uid_(std::move(uid))
{
}

SponsorService::~SponsorService() = default;

void SponsorService::initialize()
{
    if (closed_ || watch_)
        return;
    try {
        if (const auto cached = preferences_.get(kSponsorTier))
            publish(sponsorTierFromText(cached));
    } catch (const PreferenceTypeError &) {
        // Only a text is a cached tier; the row's answer replaces whatever is stored.
    }
    if (!uid_ || !database_)
        return;
    watch_ = database_->watch(
        kReadConfigurationSql, { configurationRowId(*uid_, kSponsorDocType).toStdString() });
    connect(watch_.get(), &SqlWatch::resultsChanged, this, [this](const SqlRows &rows) {
        try {
            const std::optional<QString> text = tierTextOf(rows);
            publish(sponsorTierFromText(text));
            // Stored unchanged, so a tier a newer version knows survives this one.
            preferences_.set(kSponsorTier, text);
        } catch (const std::exception &error) {
            logger().e(QStringLiteral("SponsorService: Error parsing the synced sponsor row: ")
                + QString::fromUtf8(error.what()));
        }
    });
    connect(watch_.get(), &SqlWatch::errorOccurred, this, [](const QString &message) {
        logger().e(
            QStringLiteral("SponsorService: Error watching the synced sponsor row: ") + message);
    });
}

void SponsorService::publish(SponsorTier tier)
{
    if (closed_ || tier == tier_)
        return;
    tier_ = tier;
    Q_EMIT tierChanged();
}

void SponsorService::close()
{
    closed_ = true;
    if (watch_) {
        watch_->cancel();
        watch_.reset();
    }
}

} // namespace mosalo
