/*
 * Converts promotions between published JSON text, the Promotion record and a printable form. The
 * two remote-configuration readers parse the whole text first and then hand objects to fromJson,
 * which reads member by member through the small helpers above it. The text, date and tab-list
 * helpers throw std::invalid_argument on a malformed member, while wholeNumber falls back to 0.
 * One malformed member therefore ends the whole read, whereas an object without an id merely
 * yields no promotion.
 */
#include "models/promotion.h"

#include "models/record_support.h"

#include <stdexcept>

namespace mosalo {

namespace {

[[noreturn]] void malformed(const std::string &key, const Json &value)
{
    throw std::invalid_argument("Promotion " + key + " is malformed: " + jsonExcerpt(value));
}

Json parseText(const QString &text, const char *what)
{
    // A discarded result marks a syntax error, which is reported with the name of the setting and
    // at most 200 characters of its text.
    Json json = parseJsonOrDiscarded(text.toStdString());
    if (json.is_discarded())
        throw std::invalid_argument(
            std::string(what) + " is not JSON: " + text.left(200).toStdString());
    return json;
}

// A missing member and null both read as absent, but an empty string is kept as a present, empty
// text.
std::optional<QString> promotionOptionalText(const Json &json, const char *key)
{
    const auto found = json.find(key);
    if (found == json.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string())
        malformed(key, *found);
    return QString::fromStdString(found->get<std::string>());
}

// A number, or a text of a whole number; 0 for anything else.
qint64 wholeNumber(const Json &json, const char *key)
{
    const auto found = json.find(key);
    if (found == json.end())
        return 0;
    if (found->is_number_integer())
        return found->get<qint64>();
    // The conversion cuts the fraction off toward zero: 12.9 gives 12.
    if (found->is_number_float())
        return qint64(found->get<double>());
    if (found->is_string()) {
        // The text must be a whole number in full: "20" gives 20, while "20.5", "20%" and "" give
        // 0 instead of throwing.
        bool ok = false;
        const qint64 number = QString::fromStdString(found->get<std::string>()).toLongLong(&ok);
        return ok ? number : 0;
    }
    return 0;
}

std::optional<QDateTime> optionalDate(const Json &json, const char *key)
{
    const auto text = promotionOptionalText(json, key);
    if (!text)
        return std::nullopt;
    // An empty string is present but does not parse, so "" throws here, whereas null or a missing
    // member has already returned as absent.
    const QDateTime date = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!date.isValid())
        malformed(key, json[key]);
    return date;
}

// Without a list, both tabs count down. An empty list is different: it is kept and gives no tabs.
QList<std::optional<PromotionTab>> countdownTabsOf(const Json &json)
{
    const auto found = json.find("countdown_tab");
    if (found == json.end() || found->is_null())
        return { PromotionTab::customDp, PromotionTab::shop };
    // The list may come as a JSON array or as a string that contains one; both then pass the same
    // checks. A string containing null is not an array and throws, unlike a plain null, which
    // gives the default tabs.
    const Json list = found->is_string()
        ? parseText(QString::fromStdString(found->get<std::string>()), "countdown_tab")
        : *found;
    if (!list.is_array())
        malformed("countdown_tab", *found);
    QList<std::optional<PromotionTab>> tabs;
    for (const Json &item : list) {
        if (!item.is_string())
            malformed("countdown_tab", *found);
        // An unknown name stays in the list as an absent entry, so ["shop", "home"] gives two
        // entries, the second without a value.
        tabs.append(promotionTabFromString(QString::fromStdString(item.get<std::string>())));
    }
    return tabs;
}

QString promotionDateText(const std::optional<QDateTime> &date)
{
    return nullOr(date, [](const QDateTime &d) { return d.toString(Qt::ISODateWithMs); });
}

Json promotionTextOrNull(const std::optional<QString> &text)
{
    return text ? Json(text->toStdString()) : Json();
}

Json dateOrNull(const std::optional<QDateTime> &date)
{
    return date ? Json(date->toString(Qt::ISODateWithMs).toStdString()) : Json();
}

} // namespace

QString toStoredName(PromotionTab tab)
{
    // Any value other than shop is written as "custom_dp", so a further tab needs its own branch
    // here as well as a place in the list promotionTabFromString searches.
    return tab == PromotionTab::shop ? QStringLiteral("shop") : QStringLiteral("custom_dp");
}

QString toStoredName(PromotionSource)
{
    return QStringLiteral("remote_config");
}

std::optional<PromotionTab> promotionTabFromString(const QString &text)
{
    // Compares against what toStoredName writes, which keeps reading and writing in step. The
    // match is exact, so "Shop" names no tab.
    for (const PromotionTab tab : { PromotionTab::shop, PromotionTab::customDp }) {
        if (toStoredName(tab) == text)
            return tab;
    }
    return std::nullopt;
}

std::optional<Promotion> Promotion::fromJson(const Json &json)
{
    if (!json.is_object())
        return std::nullopt;
    // The id is read before the other members, so an object without one returns before a malformed
    // date or tab list could throw. An id that is present but not text still throws.
    const auto id = promotionOptionalText(json, "promotion_id");
    if (!id)
        return std::nullopt;
    Promotion promotion;
    promotion.promotionId = *id;
    promotion.shopifyDiscountCode = promotionOptionalText(json, "shopify_discount_code");
    promotion.discountPercent = wholeNumber(json, "discount_percent");
    // Only the text "true" sets the flag; a JSON boolean, "True" or a missing member leaves it
    // false. toJson writes the flag as text in the same form.
    const auto singleUse = json.find("single_use_only");
    promotion.singleUseOnly = singleUse != json.end() && singleUse->is_string()
        && singleUse->get<std::string>() == "true";
    promotion.promotionEndTimestamp = wholeNumber(json, "promotion_end_timestamp");
    promotion.promotionEndDate = optionalDate(json, "promotion_end_date");
    promotion.promotionDurationHours = wholeNumber(json, "promotion_duration_hours");
    promotion.promotionBannerHeading = promotionOptionalText(json, "promotion_banner_heading");
    promotion.promotionBannerDescription
        = promotionOptionalText(json, "promotion_banner_description");
    promotion.promotionBannerImgUrl = promotionOptionalText(json, "promotion_banner_img_url");
    if (const auto tab = promotionOptionalText(json, "target_tab"))
        promotion.targetTab = promotionTabFromString(*tab);
    promotion.countdownTabs = countdownTabsOf(json);
    promotion.promotionActivationDate = optionalDate(json, "promotion_activation_date");
    return promotion;
}

// Optional members without a value are written as null rather than left out. lastAppliedDate and
// source are not written, and fromJson leaves them at their defaults, so a set lastAppliedDate
// does not survive a trip through JSON.
Json Promotion::toJson() const
{
    Json tabs = Json::array();
    for (const auto &tab : countdownTabs)
        tabs.push_back(tab ? Json(toStoredName(*tab).toStdString()) : Json());
    return Json { { "promotion_id", promotionId.toStdString() },
        { "shopify_discount_code", promotionTextOrNull(shopifyDiscountCode) },
        { "discount_percent", discountPercent },
        { "single_use_only", singleUseOnly ? "true" : "false" },
        { "promotion_end_timestamp", promotionEndTimestamp },
        { "promotion_end_date", dateOrNull(promotionEndDate) },
        { "promotion_duration_hours", promotionDurationHours },
        { "promotion_banner_heading", promotionTextOrNull(promotionBannerHeading) },
        { "promotion_banner_description", promotionTextOrNull(promotionBannerDescription) },
        { "promotion_banner_img_url", promotionTextOrNull(promotionBannerImgUrl) },
        { "target_tab", targetTab ? Json(toStoredName(*targetTab).toStdString()) : Json() },
        { "countdown_tab", tabs },
        { "promotion_activation_date", dateOrNull(promotionActivationDate) } };
}

QString Promotion::toString() const
{
    auto tabText = [](const std::optional<PromotionTab> &tab) {
        return nullOr(tab, [](PromotionTab t) { return toStoredName(t); });
    };
    return recordTextForm("Promotion",
        { { "promotionId", promotionId },
            { "shopifyDiscountCode", nullableTextForm(shopifyDiscountCode) },
            { "discountPercent", QString::number(discountPercent) },
            { "singleUseOnly", singleUseOnly ? QStringLiteral("true") : QStringLiteral("false") },
            { "promotionEndTimestamp", QString::number(promotionEndTimestamp) },
            { "promotionEndDate", promotionDateText(promotionEndDate) },
            { "promotionDurationHours", QString::number(promotionDurationHours) },
            { "promotionBannerHeading", nullableTextForm(promotionBannerHeading) },
            { "promotionBannerDescription", nullableTextForm(promotionBannerDescription) },
            { "promotionBannerImgUrl", nullableTextForm(promotionBannerImgUrl) },
            { "targetTab", tabText(targetTab) },
            { "countdownTabs", listTextForm(countdownTabs, tabText) },
            { "promotionActivationDate", promotionDateText(promotionActivationDate) },
            { "lastAppliedDate", promotionDateText(lastAppliedDate) },
            { "source", toStoredName(source) } });
}

std::optional<Promotion> Promotion::fromRemoteConfig(const QString &text)
{
    // This must come before parsing, because an empty text is not valid JSON and would throw.
    if (text.isEmpty())
        return std::nullopt;
    const Json json = parseText(text, "current_promotion");
    // A JSON null is let through because fromJson turns it into an absent promotion; numbers,
    // texts and arrays would end up the same way, so they are refused here.
    if (!json.is_object() && !json.is_null())
        throw std::invalid_argument("current_promotion is not an object: " + text.toStdString());
    return fromJson(json);
}

QList<Promotion> Promotion::fromRemoteConfigArray(const QString &text)
{
    if (text.isEmpty())
        return {};
    const Json json = parseText(text, "promotions_repo");
    if (!json.is_array())
        throw std::invalid_argument(
            "promotions_repo is not an array: " + text.left(200).toStdString());
    QList<Promotion> promotions;
    for (const Json &item : json) {
        // fromJson returns nothing for a non-object, so without this check such an item would be
        // skipped silently.
        if (!item.is_object())
            throw std::invalid_argument("promotions_repo holds a non-object: " + jsonExcerpt(item));
        // An object without an id is skipped, but a malformed member throws out of the loop, and
        // the promotions already gathered are lost with it.
        if (auto promotion = fromJson(item))
            promotions.append(std::move(*promotion));
    }
    return promotions;
}

} // namespace mosalo
