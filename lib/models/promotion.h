#pragma once

#include "utils/json.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace mosalo {

// The tab a promotion leads to or counts down on.
enum class PromotionTab { shop, customDp };
// Where a promotion came from.
enum class PromotionSource { remoteConfig };

// Stored names: "shop", "custom_dp", "remote_config"; renaming one breaks promotions already
// published in the remote configuration.
[[nodiscard]] QString toStoredName(PromotionTab tab);
[[nodiscard]] QString toStoredName(PromotionSource source);
// The tab whose text is `text`; absent for any other text.
[[nodiscard]] std::optional<PromotionTab> promotionTabFromString(const QString &text);

// One shop promotion with its banner texts and dates, as the remote configuration publishes it.
struct Promotion {
    QString promotionId;
    std::optional<QString> shopifyDiscountCode;
    qint64 discountPercent = 0;
    bool singleUseOnly = false;
    qint64 promotionEndTimestamp = 0;
    std::optional<QDateTime> promotionEndDate;
    qint64 promotionDurationHours = 0;
    std::optional<QString> promotionBannerHeading;
    std::optional<QString> promotionBannerDescription;
    std::optional<QString> promotionBannerImgUrl;
    std::optional<PromotionTab> targetTab;
    // An entry is absent where the published text names no tab.
    QList<std::optional<PromotionTab>> countdownTabs;
    std::optional<QDateTime> promotionActivationDate;
    std::optional<QDateTime> lastAppliedDate;
    PromotionSource source = PromotionSource::remoteConfig;

    bool operator==(const Promotion &) const = default;

    [[nodiscard]] QString toString() const;
    // Absent for a value that is not an object or has no "promotion_id". Throws
    // std::invalid_argument for a malformed member: a text member holding another type, a date
    // that does not parse, countdown tabs that are not a list of texts.
    [[nodiscard]] static std::optional<Promotion> fromJson(const Json &json);
    [[nodiscard]] Json toJson() const;
    // Absent for the empty text; otherwise the text must be a JSON object or null.
    [[nodiscard]] static std::optional<Promotion> fromRemoteConfig(const QString &text);
    // Empty for the empty text; otherwise a JSON array of objects, of which those with a
    // promotion id count.
    [[nodiscard]] static QList<Promotion> fromRemoteConfigArray(const QString &text);
};

} // namespace mosalo
