/*
 * Holds the filters that kits can be narrowed by: each option tests a kit with isPass, turns
 * itself into a JSON map with toJson and gives the texts for its title and chip.
 * BaseFilterOption::fromJson is the way back; it picks the class by the classType key and reads
 * the rest through small helpers, which take a missing key and a null alike and throw
 * std::invalid_argument for a value of the wrong type. A key or class name written by toJson must
 * therefore match the one fromJson looks for.
 */
#include "pages/projects/filter_options.h"

#include "l10n/date_labels.h"
#include "l10n/texts/projects_texts.h"
#include "models/project.h"
#include "utils/json.h"
#include "utils/logger.h"
#include "utils/number_format.h"
#include "widgets/localized_texts.h"

#include <QDate>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace mosalo {

namespace {

// The key naming an option's class in the map form; copies are read back by it.
constexpr const char *kClassType = "classType";

// These four ids are set by the constructors of their classes and not read from the map, so toJson
// of those classes leaves optionId out.
const QString kObtainedFromId = QStringLiteral("filter_obtained_from");
const QString kArtistNameId = QStringLiteral("filter_artist_name");
const QString kTagsId = QStringLiteral("filter_tags");
const QString kUntaggedId = QStringLiteral("filter_untagged");

// Keep in the order of DatesFilterOptionType.
const std::array<QString, 4> kDateTypeNames {
    QStringLiteral("DatesFilerOptionOrdered"),
    QStringLiteral("DatesFilerOptionReceived"),
    QStringLiteral("DatesFilerOptionStarted"),
    QStringLiteral("DatesFilerOptionFinished"),
};

// QString holds UTF-16; toStdString gives the UTF-8 that JSON texts are kept in.
std::string utf8(const QString &text)
{
    return text.toStdString();
}

// An absent text is written as null rather than left out; optionalText reads both as absent.
Json textOrNull(const std::optional<QString> &text)
{
    return text ? Json(utf8(*text)) : Json(nullptr);
}

Json numberOrNull(const std::optional<double> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

Json textList(const QStringList &texts)
{
    Json list = Json::array();
    for (const auto &text : texts)
        list.push_back(utf8(text));
    return list;
}

// Dates of the map form: an ISO text with milliseconds, ending in "Z" for a UTC date-time and in
// the local offset ("+01:00", also "+00:00") for any other; read back as UTC or as local time of
// the same instant. The offset is written by hand because Qt turns an offset of 0 into "Z".
Json dateOrNull(const std::optional<QDateTime> &value)
{
    // An absent date and an invalid one both become null, and so are read back as an open bound.
    if (!value || !value->isValid())
        return nullptr;
    // Only a date-time marked as UTC takes this branch. One with a fixed offset of 0 goes on below
    // and is written in local time.
    if (value->timeSpec() == Qt::UTC)
        return utf8(value->toString(Qt::ISODateWithMs));
    const QDateTime local = value->toLocalTime();
    const int offset = local.offsetFromUtc();
    // Minutes without the sign, which is written apart so that the division cannot round a
    // negative offset the wrong way. An offset of -12600 seconds gives 210 minutes, then 3 and 30,
    // and the text ends in "-03:30".
    const int magnitude = std::abs(offset) / 60;
    const QString text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
        + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        + QStringLiteral("%1:%2")
              .arg(magnitude / 60, 2, 10, QLatin1Char('0'))
              .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
    return utf8(text);
}

// Never returns, so a reader can use the value after its type check without a further branch. The
// message carries an excerpt of the value that was found.
[[noreturn]] void failKey(const char *key, const char *expected, const Json &value)
{
    throw std::invalid_argument(std::string("Filter option key \"") + key + "\": expected "
        + expected + ", got " + jsonExcerpt(value));
}

// Gives one shared null for a missing key, which is why the readers need only a null test. The
// reference to a found value lasts no longer than `map`.
const Json &valueAt(const Json &map, const char *key)
{
    static const Json null;
    const auto found = map.find(key);
    return found == map.end() ? null : *found;
}

// An empty text counts as a text and is returned as such; only null or a missing key gives
// nullopt.
std::optional<QString> optionalText(const Json &map, const char *key)
{
    const Json &value = valueAt(map, key);
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string())
        failKey(key, "a text or null", value);
    return QString::fromStdString(value.get_ref<const std::string &>());
}

std::optional<double> optionalNumber(const Json &map, const char *key)
{
    const Json &value = valueAt(map, key);
    if (value.is_null())
        return std::nullopt;
    // Whole numbers pass this test too, so a bound written as 10 is read as 10.0.
    if (!value.is_number())
        failKey(key, "a number or null", value);
    return value.get<double>();
}

int wholeNumberOr(const Json &map, const char *key, int fallback)
{
    const Json &value = valueAt(map, key);
    if (value.is_null())
        return fallback;
    // A number with a fraction part is refused even when it is zero: 3 is read, 3.0 throws.
    if (!value.is_number_integer())
        failKey(key, "a whole number or null", value);
    return static_cast<int>(value.get<qint64>());
}

bool booleanOr(const Json &map, const char *key, bool fallback)
{
    const Json &value = valueAt(map, key);
    if (value.is_null())
        return fallback;
    // Only true and false are taken; 0 and 1 throw like any other number.
    if (!value.is_boolean())
        failKey(key, "a boolean or null", value);
    return value.get<bool>();
}

QStringList textListOf(const Json &map, const char *key)
{
    const Json &value = valueAt(map, key);
    QStringList texts;
    if (value.is_null())
        return texts;
    if (!value.is_array())
        failKey(key, "a list of texts or null", value);
    texts.reserve(static_cast<qsizetype>(value.size()));
    // One element that is not a text rejects the whole list, so a filter is never read back with a
    // part of its entries missing.
    for (const auto &element : value) {
        if (!element.is_string())
            failKey(key, "a list of texts or null", value);
        texts.append(QString::fromStdString(element.get_ref<const std::string &>()));
    }
    return texts;
}

std::optional<QDateTime> optionalDate(const Json &map, const char *key)
{
    const auto text = optionalText(map, key);
    if (!text)
        return std::nullopt;
    // Text that is present but does not parse throws instead of counting as absent; dropping the
    // bound would quietly widen the filter.
    const QDateTime read = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!read.isValid())
        failKey(key, "an ISO date-time or null", valueAt(map, key));
    // The closing "Z" is the mark dateOrNull leaves on UTC dates. A text ending in "+01:00"
    // becomes the same instant in local time, so the hour it shows can differ from the one in the
    // text.
    if (text->endsWith(QLatin1Char('Z')))
        return read.toUTC();
    return read.toLocalTime();
}

QString optionIdOr(const Json &map, const QString &fallback)
{
    return optionalText(map, "optionId").value_or(fallback);
}

// A bound cut toward zero for the catalogue's whole-number parameters.
qint64 truncatedBound(double bound)
{
    // NaN and the infinities have no whole-number form, so they are shown as 0.
    if (!std::isfinite(bound))
        return 0;
    // The limit lies just below the largest qint64, about 9.22e18, which keeps the cast defined
    // for huge bounds. Within it 12.9 becomes 12 and -12.9 becomes -12.
    constexpr double kLimit = 9.0e18;
    return static_cast<qint64>(std::trunc(std::clamp(bound, -kLimit, kLimit)));
}

// Used for bounds shown with their decimals; a value formattedDouble gives no text for is shown as
// an empty text.
QString formatted(double value)
{
    return formattedDouble(value).value_or(QString());
}

// Both bounds belong to the range and an absent one leaves its side open: with 10 and 20, the
// values 10 and 20 pass and 20.5 does not; with only a min of 10, 20.5 passes.
bool inRange(double value, const std::optional<double> &min, const std::optional<double> &max)
{
    return (!min || value >= *min) && (!max || value <= *max);
}

// The unit's stored name doubles as its shown text, so a change to the stored names would also
// show in titles and chips.
QString unitText(SizeMeasureUnit unit)
{
    return toStoredName(unit);
}

// The date of a kit that a date filter of this type looks at.
const std::optional<QDateTime> &kitDate(const Project &kit, DatesFilterOptionType type)
{
    // Returns a reference into the kit, to be used only while the kit lives. The finished date is
    // returned after the switch, so a type added to the enum but not to the switch would also get
    // that date.
    switch (type) {
    case DatesFilterOptionType::DatesFilerOptionOrdered:
        return kit->dateOrdered;
    case DatesFilterOptionType::DatesFilerOptionReceived:
        return kit->dateReceived;
    case DatesFilterOptionType::DatesFilerOptionStarted:
        return kit->dateStarted;
    case DatesFilterOptionType::DatesFilerOptionFinished:
        break;
    }
    return kit->dateFinished;
}

// Drops the time and takes the day in the date-time's own zone: a UTC bound at 23:30 shows the UTC
// day, even where the local day is already the next one.
QString chipDate(const FilterTextContext &context, const QDateTime &date)
{
    return longDateLabel(context.l10n, date.date());
}

} // namespace

namespace DatesFilterOptionTypeBuilder {

// The enum value is the index into the names, so their order must match; a value beyond the array
// makes at() throw std::out_of_range.
QString rawStringValue(DatesFilterOptionType value)
{
    return kDateTypeNames.at(static_cast<std::size_t>(value));
}

// The match is exact, including case. An unknown text does not throw as a wrong JSON type does: it
// is logged and replaced, and fromJson also comes here with an empty text when the key is missing.
DatesFilterOptionType fromString(const QString &text)
{
    for (std::size_t i = 0; i < kDateTypeNames.size(); ++i) {
        if (kDateTypeNames.at(i) == text)
            return static_cast<DatesFilterOptionType>(i);
    }
    logger().e(QStringLiteral("Unknown date filter type, using DatesFilerOptionOrdered instead: %1")
                   .arg(text));
    return DatesFilterOptionType::DatesFilerOptionOrdered;
}

} // namespace DatesFilterOptionTypeBuilder

// ---- BaseFilterOption ----

BaseFilterOption::BaseFilterOption(
    Kind kind, QString optionId, std::optional<QString> title, int numberOfResults)
    : numberOfResults(numberOfResults)
    , optionId(std::move(optionId))
    , title(std::move(title))
    , kind_(kind)
{
}

BaseFilterOption::~BaseFilterOption() = default;

// Serves the classes that bring no localized title of their own; without a stored title the result
// is an empty text.
QString BaseFilterOption::localizedTitle(const FilterTextContext &) const
{
    return title.value_or(QString());
}

// Builds the option named by classType. Enum keys that are missing reach their builders as an
// empty text, so the builder decides what to use, while a value of the wrong type throws before an
// option is made.
std::shared_ptr<BaseFilterOption> BaseFilterOption::fromJson(const Json &json)
{
    if (!json.is_object())
        failKey("(option)", "a map", json);
    // A map without a class name matches none of the branches and so ends as an OptionAny, like
    // one with an unknown name.
    const QString classType = optionalText(json, kClassType).value_or(QString());
    // For this class and the next two the id and title in the map are not read: the constructor
    // derives both from the enum value, so they cannot disagree with it.
    if (classType == QLatin1String("ProjectStatusFilterOption")) {
        return std::make_shared<ProjectStatusFilterOption>(
            ProjectStatusTypeBuilder::fromString(optionalText(json, "status").value_or(QString())),
            wholeNumberOr(json, "numberOfResults", 0));
    }
    if (classType == QLatin1String("DrillTypeFilterOption")) {
        return std::make_shared<DrillTypeFilterOption>(
            DrillTypeBuilder::fromString(optionalText(json, "drillType").value_or(QString())),
            wholeNumberOr(json, "numberOfResults", 0));
    }
    if (classType == QLatin1String("FullPartialFilterOption")) {
        return std::make_shared<FullPartialFilterOption>(
            FullOrPartialDrillTypeBuilder::fromString(
                optionalText(json, "fullOrPartial").value_or(QString())),
            wholeNumberOr(json, "numberOfResults", 0));
    }
    // Unlike the three above, a rating option takes its id and title from the map, since its
    // number alone does not give them. A missing rating is read as 0.
    if (classType == QLatin1String("RatingFilterOption")) {
        return std::make_shared<RatingFilterOption>(optionalNumber(json, "rating").value_or(0.0),
            optionIdOr(json, QString()),
            optionalText(json, "title"),
            wholeNumberOr(json, "numberOfResults", 0));
    }
    // The list is the whole state of this class and of the next two. A missing list is read as an
    // empty one, and such an option passes no kit.
    if (classType == QLatin1String("ObtainedFromOption"))
        return std::make_shared<ObtainedFromOption>(textListOf(json, "obtainSources"));
    if (classType == QLatin1String("ArtistNameOption"))
        return std::make_shared<ArtistNameOption>(textListOf(json, "artistNames"));
    if (classType == QLatin1String("TagsFilterOption"))
        return std::make_shared<TagsFilterOption>(textListOf(json, "tagIds"));
    if (classType == QLatin1String("UntaggedOption"))
        return std::make_shared<UntaggedOption>();
    // A missing min or max leaves that side of the range open, here and in the three range classes
    // below. A missing editable is read as false.
    if (classType == QLatin1String("DatesFilterOption")) {
        return std::make_shared<DatesFilterOption>(
            DatesFilterOptionTypeBuilder::fromString(
                optionalText(json, "dateFilterType").value_or(QString())),
            optionIdOr(json, QString()),
            optionalText(json, "title"),
            optionalDate(json, "min"),
            optionalDate(json, "max"),
            booleanOr(json, "editable", false));
    }
    if (classType == QLatin1String("SizeFilterOption")) {
        return std::make_shared<SizeFilterOption>(
            SizeMeasureBuilder::fromString(optionalText(json, "measureUnit").value_or(QString())),
            optionIdOr(json, QString()),
            optionalText(json, "title"),
            optionalNumber(json, "min"),
            optionalNumber(json, "max"),
            booleanOr(json, "editable", false));
    }
    if (classType == QLatin1String("PriceFilterOption")) {
        return std::make_shared<PriceFilterOption>(optionIdOr(json, QString()),
            optionalText(json, "title"),
            optionalNumber(json, "min"),
            optionalNumber(json, "max"),
            booleanOr(json, "editable", false));
    }
    if (classType == QLatin1String("NumberOfDrillsFilterOption")) {
        return std::make_shared<NumberOfDrillsFilterOption>(optionIdOr(json, QString()),
            optionalText(json, "title"),
            optionalNumber(json, "min"),
            optionalNumber(json, "max"),
            booleanOr(json, "editable", false));
    }
    // "OptionAny", and any class this version does not know: an option that passes every kit.
    return std::make_shared<OptionAny>(optionIdOr(json, QString()), optionalText(json, "title"));
}

// ---- OptionAny ----

OptionAny::OptionAny(QString optionId, std::optional<QString> title)
    : BaseFilterOption(Kind::any, std::move(optionId), std::move(title))
{
}

bool OptionAny::isPass(const Project &) const
{
    return true;
}

// Writes no numberOfResults, and fromJson does not look for one in this class.
Json OptionAny::toJson() const
{
    Json json = Json::object();
    json["optionId"] = utf8(optionId);
    json["title"] = textOrNull(title);
    json[kClassType] = "OptionAny";
    return json;
}

// The id selects the translated text; an id without one falls back to the stored title, and then
// to an empty text.
QString OptionAny::localizedTitle(const FilterTextContext &context) const
{
    return FilterLocalizations::getLocalizedAnyTitle(context.l10n, optionId)
        .value_or(title.value_or(QString()));
}

// An option that passes every kit narrows nothing, so it has no chip text.
std::optional<QString> OptionAny::localizedTitleForChip(const FilterTextContext &) const
{
    return std::nullopt;
}

// ---- ProjectStatusFilterOption ----

ProjectStatusFilterOption::ProjectStatusFilterOption(ProjectStatusTypes status, int numberOfResults)
    : BaseFilterOption(
        Kind::projectStatus, toStoredName(status), englishTitle(status), numberOfResults)
    , status(status)
{
}

// Fills the base's title, and through it the "title" key of the map. The text on screen comes from
// localizedTitle, so the English wording here does not follow the language.
QString ProjectStatusFilterOption::englishTitle(ProjectStatusTypes status)
{
    switch (status) {
    case ProjectStatusTypes::wishList:
        return QStringLiteral("Wish List");
    case ProjectStatusTypes::notReceived:
        return QStringLiteral("Not Received");
    case ProjectStatusTypes::receivedNotStarted:
        return QStringLiteral("Received, Not Started");
    case ProjectStatusTypes::started:
        return QStringLiteral("Started");
    case ProjectStatusTypes::onHold:
        return QStringLiteral("On Hold");
    case ProjectStatusTypes::completedKept:
        return QStringLiteral("Completed - Kept");
    case ProjectStatusTypes::completedSold:
        return QStringLiteral("Completed - Sold");
    case ProjectStatusTypes::completedGifted:
        return QStringLiteral("Completed - Gifted");
    case ProjectStatusTypes::abandoned:
        break;
    }
    return QStringLiteral("Abandoned");
}

bool ProjectStatusFilterOption::isPass(const Project &kit) const
{
    return kit->status == status;
}

// The id and title are written along with the status, although fromJson rebuilds both from the
// status alone.
Json ProjectStatusFilterOption::toJson() const
{
    Json json = Json::object();
    json["optionId"] = utf8(optionId);
    json["title"] = textOrNull(title);
    json["numberOfResults"] = numberOfResults;
    json["status"] = utf8(toStoredName(status));
    json[kClassType] = "ProjectStatusFilterOption";
    return json;
}

// Goes by the status and passes over the stored English title, so the text follows the language of
// the context.
QString ProjectStatusFilterOption::localizedTitle(const FilterTextContext &context) const
{
    return LocalizedProjectStatus::localizedTitle(status, context.l10n);
}

std::optional<QString> ProjectStatusFilterOption::localizedTitleForChip(
    const FilterTextContext &context) const
{
    // The chip is built around the localized title, so both show the same wording for the status.
    return FilterLocalizations::getLocalizedStatusChipLabel(context.l10n, localizedTitle(context));
}

// ---- DrillTypeFilterOption ----

DrillTypeFilterOption::DrillTypeFilterOption(DrillType drillType, int numberOfResults)
    : BaseFilterOption(
        Kind::drillType, toStoredName(drillType), toStoredName(drillType), numberOfResults)
    , drillType(drillType)
{
}

bool DrillTypeFilterOption::isPass(const Project &kit) const
{
    return kit->drillType == drillType;
}

// The drill type's stored name appears three times here, as id, title and drillType; only the last
// is read back.
Json DrillTypeFilterOption::toJson() const
{
    Json json = Json::object();
    json["optionId"] = utf8(optionId);
    json["title"] = textOrNull(title);
    json["numberOfResults"] = numberOfResults;
    json["drillType"] = utf8(toStoredName(drillType));
    json[kClassType] = "DrillTypeFilterOption";
    return json;
}

// The stored title is only the stored name of the type, so the shown text is looked up by the type
// itself.
QString DrillTypeFilterOption::localizedTitle(const FilterTextContext &context) const
{
    return FilterLocalizations::drillTypeTitle(context.l10n, drillType);
}

std::optional<QString> DrillTypeFilterOption::localizedTitleForChip(
    const FilterTextContext &context) const
{
    return FilterLocalizations::getLocalizedDrillTypeChipLabel(
        context.l10n, localizedTitle(context));
}

// ---- FullPartialFilterOption ----

FullPartialFilterOption::FullPartialFilterOption(
    FullOrPartialDrillType fullOrPartial, int numberOfResults)
    : BaseFilterOption(Kind::fullPartial,
        toStoredName(fullOrPartial),
        toStoredName(fullOrPartial),
        numberOfResults)
    , fullOrPartial(fullOrPartial)
{
}

// Compares for equality, so a kit passes exactly one of the options made for different values.
bool FullPartialFilterOption::isPass(const Project &kit) const
{
    return kit->fullOrPartialDrillType == fullOrPartial;
}

Json FullPartialFilterOption::toJson() const
{
    Json json = Json::object();
    json["optionId"] = utf8(optionId);
    json["title"] = textOrNull(title);
    json["numberOfResults"] = numberOfResults;
    json["fullOrPartial"] = utf8(toStoredName(fullOrPartial));
    json[kClassType] = "FullPartialFilterOption";
    return json;
}

// As with the drill type, the title in the base is a stored name and is not used for display.
QString FullPartialFilterOption::localizedTitle(const FilterTextContext &context) const
{
    return FilterLocalizations::coverageTitle(context.l10n, fullOrPartial);
}

std::optional<QString> FullPartialFilterOption::localizedTitleForChip(
    const FilterTextContext &context) const
{
    return FilterLocalizations::getLocalizedCoverageChipLabel(
        context.l10n, localizedTitle(context));
}

// ---- RatingFilterOption ----

RatingFilterOption::RatingFilterOption(
    double rating, QString optionId, std::optional<QString> title, int numberOfResults)
    : BaseFilterOption(Kind::rating, std::move(optionId), std::move(title), numberOfResults)
    , rating(rating)
{
}

bool RatingFilterOption::isPass(const Project &kit) const
{
    // The rating must be equal, not at least as high: an option of 4 does not pass a kit rated
    // 4.5.
    return kit->rating == rating;
}

Json RatingFilterOption::toJson() const
{
    Json json = Json::object();
    json["rating"] = rating;
    json["optionId"] = utf8(optionId);
    json["title"] = textOrNull(title);
    json["numberOfResults"] = numberOfResults;
    json[kClassType] = "RatingFilterOption";
    return json;
}

// The translated text is found by id and not by the rating, so an option whose id has no text
// shows its stored title.
QString RatingFilterOption::localizedTitle(const FilterTextContext &context) const
{
    return FilterLocalizations::getLocalizedRatingFilterTitle(context.l10n, optionId)
        .value_or(title.value_or(QString()));
}

std::optional<QString> RatingFilterOption::localizedTitleForChip(
    const FilterTextContext &context) const
{
    return FilterLocalizations::getLocalizedRatingChipLabel(context.l10n, localizedTitle(context));
}

// ---- ObtainedFromOption ----

ObtainedFromOption::ObtainedFromOption(QStringList obtainSources)
    : BaseFilterOption(Kind::obtainedFrom, kObtainedFromId, std::nullopt)
    , obtainSources(std::move(obtainSources))
{
}

bool ObtainedFromOption::isPass(const Project &kit) const
{
    // A kit without a source never passes. The others need one exact match in the list, with the
    // same case; the sources are alternatives, not conditions to meet together.
    return kit->obtainedFrom && obtainSources.contains(*kit->obtainedFrom);
}

Json ObtainedFromOption::toJson() const
{
    Json json = Json::object();
    json["obtainSources"] = textList(obtainSources);
    json[kClassType] = "ObtainedFromOption";
    return json;
}

std::optional<QString> ObtainedFromOption::localizedTitleForChip(
    const FilterTextContext &context) const
{
    // A single source is shown by its own text, any other number as a count: three sources give
    // the count text for 3, and an empty list the one for 0.
    const QString shown = obtainSources.size() == 1
        ? obtainSources.first()
        : context.l10n.filterChipSourcesCount(obtainSources.size());
    return context.l10n.filterChipObtainedFrom(shown);
}

// ---- ArtistNameOption ----

ArtistNameOption::ArtistNameOption(QStringList artistNames)
    : BaseFilterOption(Kind::artistName, kArtistNameId, std::nullopt)
    , artistNames(std::move(artistNames))
{
}

bool ArtistNameOption::isPass(const Project &kit) const
{
    // The presence test comes first, because the name is dereferenced after it; a kit without an
    // artist never passes.
    return kit->artistName && artistNames.contains(*kit->artistName);
}

Json ArtistNameOption::toJson() const
{
    Json json = Json::object();
    json["artistNames"] = textList(artistNames);
    json[kClassType] = "ArtistNameOption";
    return json;
}

std::optional<QString> ArtistNameOption::localizedTitleForChip(
    const FilterTextContext &context) const
{
    // Follows the same rule as the sources: one artist by name, otherwise the number of artists.
    const QString shown = artistNames.size() == 1
        ? artistNames.first()
        : context.l10n.filterChipArtistsCount(artistNames.size());
    return context.l10n.filterChipArtist(shown);
}

// ---- TagsFilterOption ----

TagsFilterOption::TagsFilterOption(QStringList tagIds)
    : BaseFilterOption(Kind::tags, kTagsId, std::nullopt)
    , tagIds(std::move(tagIds))
{
}

bool TagsFilterOption::isPass(const Project &kit) const
{
    return passesTagIds(kit->tags);
}

// One shared tag is enough: an option with a and b passes a kit tagged b and c. A kit without tags
// fails, and so does every kit when the option's own list is empty.
bool TagsFilterOption::passesTagIds(const QStringList &kitTagIds) const
{
    for (const auto &id : kitTagIds) {
        if (tagIds.contains(id))
            return true;
    }
    return false;
}

// A stricter form of passesTagIds, where a shared id counts only if it is also known. With the
// option a and b, a kit tagged a and only b known, passesTagIds gives true and this gives false.
bool TagsFilterOption::passesKnownTagIds(
    const QStringList &kitTagIds, const QSet<QString> &knownTagIds) const
{
    // The option's list is short, so it is searched first; the set is asked only on a match.
    for (const auto &id : kitTagIds) {
        if (tagIds.contains(id) && knownTagIds.contains(id))
            return true;
    }
    return false;
}

Json TagsFilterOption::toJson() const
{
    Json json = Json::object();
    json["tagIds"] = textList(tagIds);
    json[kClassType] = "TagsFilterOption";
    return json;
}

std::optional<QString> TagsFilterOption::localizedTitleForChip(
    const FilterTextContext &context) const
{
    // Names at most the first two tags, in the order kitTagsInOrder gives, and counts the others:
    // four tags A, B, C and D become "A, B +2". The count rests on the tags returned, not on the
    // length of tagIds.
    const QList<Tag> shown = kitTagsInOrder(context.tags, tagIds);
    QStringList labels;
    for (qsizetype i = 0; i < shown.size() && i < 2; ++i)
        labels.append(shown.at(i).label);
    QString text = labels.join(QStringLiteral(", "));
    if (shown.size() > 2)
        text += QStringLiteral(" +") + QString::number(shown.size() - 2);
    return context.l10n.tagsFilterChip(text);
}

// ---- UntaggedOption ----

UntaggedOption::UntaggedOption()
    : BaseFilterOption(Kind::untagged, kUntaggedId, std::nullopt)
{
}

bool UntaggedOption::isPass(const Project &kit) const
{
    return passesTagIds(kit->tags);
}

// Goes by the bare list, so even one id that belongs to no known tag makes a kit count as tagged.
bool UntaggedOption::passesTagIds(const QStringList &kitTagIds) const
{
    return kitTagIds.isEmpty();
}

// Here a kit whose ids are all unknown counts as untagged. A kit tagged x, with only a known,
// passes this test but fails passesTagIds.
bool UntaggedOption::passesKnownTagIds(
    const QStringList &kitTagIds, const QSet<QString> &knownTagIds) const
{
    for (const auto &id : kitTagIds) {
        if (knownTagIds.contains(id))
            return false;
    }
    return true;
}

Json UntaggedOption::toJson() const
{
    Json json = Json::object();
    // The class name is all there is to write, as the option holds no choice of its own.
    json[kClassType] = "UntaggedOption";
    return json;
}

std::optional<QString> UntaggedOption::localizedTitleForChip(const FilterTextContext &context) const
{
    return context.l10n.tagsFilterNoTags();
}

// ---- DatesFilterOption ----

DatesFilterOption::DatesFilterOption(DatesFilterOptionType dateFilterType,
    QString optionId,
    std::optional<QString> title,
    std::optional<QDateTime> min,
    std::optional<QDateTime> max,
    bool editable)
    : FilterRangeOption<QDateTime>(Kind::dates,
        std::move(optionId),
        std::move(title),
        std::move(min),
        std::move(max),
        editable)
    , dateFilterType(dateFilterType)
{
}

bool DatesFilterOption::isPass(const Project &kit) const
{
    // A kit without the chosen date fails even when both bounds are absent, so an open range still
    // means that the date must be set. The bounds are instants and not days: a max of 10:00 leaves
    // out 10:01 on the same day.
    const auto &date = kitDate(kit, dateFilterType);
    if (!date)
        return false;
    // QDateTime's own ordering compares instants, and skips the time-zone lookup when both sides
    // carry the same offset (local dates of one season), which converting each to milliseconds
    // would pay for every kit.
    return (!min || !(*date < *min)) && (!max || !(*max < *date));
}

Json DatesFilterOption::toJson() const
{
    Json json = Json::object();
    json[kClassType] = "DatesFilterOption";
    // The type is written by its name and not its number, and fromString must find the same name
    // to restore it.
    json["dateFilterType"] = utf8(DatesFilterOptionTypeBuilder::rawStringValue(dateFilterType));
    json["title"] = textOrNull(title);
    json["optionId"] = utf8(optionId);
    json["min"] = dateOrNull(min);
    json["max"] = dateOrNull(max);
    json["editable"] = editable;
    return json;
}

// Looks the title up by id, so an option whose id has no translated text keeps its stored title.
QString DatesFilterOption::localizedTitle(const FilterTextContext &context) const
{
    return FilterLocalizations::getLocalizedDateFilterTitle(context.l10n, optionId)
        .value_or(title.value_or(QString()));
}

std::optional<QString> DatesFilterOption::localizedTitleForChip(
    const FilterTextContext &context) const
{
    const QString name = localizedTitle(context);
    // The case with both bounds must come first, as the two below test only one bound each. The
    // words for before and after are lowered because they stand inside the text, after the name
    // and colon. Without a bound the name stands alone.
    if (min && max)
        return name + QStringLiteral(": ") + chipDate(context, *min) + QStringLiteral(" - ")
            + chipDate(context, *max);
    if (max)
        return name + QStringLiteral(": ") + context.l10n.before().toLower() + QLatin1Char(' ')
            + chipDate(context, *max);
    if (min)
        return name + QStringLiteral(": ") + context.l10n.after().toLower() + QLatin1Char(' ')
            + chipDate(context, *min);
    return name;
}

// ---- SizeFilterOption ----

SizeFilterOption::SizeFilterOption(SizeMeasureUnit measureUnit,
    QString optionId,
    std::optional<QString> title,
    std::optional<double> min,
    std::optional<double> max,
    bool editable)
    : FilterRangeOption<double>(
        Kind::size, std::move(optionId), std::move(title), min, max, editable)
    , measureUnit(measureUnit)
{
}

bool SizeFilterOption::isPass(const Project &kit) const
{
    const auto &dimensions = kit->dimensions;
    // Both sides must be known; a kit with only a width fails, even when the range is open.
    if (!dimensions || !dimensions->width || !dimensions->height)
        return false;
    // Copies, so that the conversion below changes only this test and the option keeps its bounds
    // in its own unit.
    std::optional<double> lower = min;
    std::optional<double> upper = max;
    if (measureUnit != dimensions->measureUnit) {
        // Deliberately 2.5 and 0.4 rather than 2.54: the presets of the two units line up.
        const double factor = dimensions->measureUnit == SizeMeasureUnit::cm ? 2.5 : 0.4;
        if (lower)
            *lower *= factor;
        if (upper)
            *upper *= factor;
    }
    const double width = *dimensions->width;
    const double height = *dimensions->height;
    // Either side may meet each bound, and not necessarily the same side for both.
    const bool reachesLower = !lower || width >= *lower || height >= *lower;
    // With bounds 20 and 30, a kit of 15 by 40 passes: 40 reaches the lower bound and 15 stays
    // under the upper, though neither side lies within the range. A kit of 40 by 50 fails, as both
    // sides exceed 30.
    const bool staysUnderUpper = !upper || width <= *upper || height <= *upper;
    return reachesLower && staysUnderUpper;
}

Json SizeFilterOption::toJson() const
{
    Json json = Json::object();
    json[kClassType] = "SizeFilterOption";
    json["measureUnit"] = utf8(toStoredName(measureUnit));
    json["title"] = textOrNull(title);
    json["optionId"] = utf8(optionId);
    // Bounds are written as entered, in the unit named by measureUnit, so the two keys must be
    // read together.
    json["min"] = numberOrNull(min);
    json["max"] = numberOrNull(max);
    json["editable"] = editable;
    return json;
}

// A preset's title is made anew from its bounds and unit, in the language of the context; any
// other option shows its stored title. The text function takes max before min.
QString SizeFilterOption::localizedTitle(const FilterTextContext &context) const
{
    if (isPreset())
        return FilterLocalizations::sizeFilterTitle(context.l10n, max, min, unitText(measureUnit));
    return title.value_or(QString());
}

std::optional<QString> SizeFilterOption::localizedTitleForChip(
    const FilterTextContext &context) const
{
    const QString prefix = context.l10n.size() + QStringLiteral(": ");
    if (isPreset())
        return prefix + localizedTitle(context);
    const QString unit = unitText(measureUnit);
    // A full range keeps its decimals, while a single bound goes through truncatedBound: 10.5 and
    // 12.9 show both numbers in full, but a max of 12.9 alone is shown as 12. isPass goes on using
    // the exact bound.
    if (min && max)
        return prefix + formatted(*min) + QStringLiteral(" - ") + formatted(*max) + QLatin1Char(' ')
            + unit;
    if (max)
        return prefix + context.l10n.filterSizeLessThan(truncatedBound(*max), unit);
    if (min)
        return prefix + context.l10n.filterSizeMoreThan(truncatedBound(*min), unit);
    // With no bound there is nothing to tell, so there is no chip text.
    return std::nullopt;
}

// ---- PriceFilterOption ----

PriceFilterOption::PriceFilterOption(QString optionId,
    std::optional<QString> title,
    std::optional<double> min,
    std::optional<double> max,
    bool editable)
    : FilterRangeOption<double>(
        Kind::price, std::move(optionId), std::move(title), min, max, editable)
{
}

bool PriceFilterOption::isPass(const Project &kit) const
{
    // A kit without a cost fails even with both bounds open, while a cost of 0 is a cost and is
    // compared like any other.
    return kit->cost && inRange(*kit->cost, min, max);
}

// No currency is written: the bounds are bare numbers, and the symbol comes from the context when
// a text is made.
Json PriceFilterOption::toJson() const
{
    Json json = Json::object();
    json[kClassType] = "PriceFilterOption";
    json["title"] = textOrNull(title);
    json["optionId"] = utf8(optionId);
    json["min"] = numberOrNull(min);
    json["max"] = numberOrNull(max);
    json["editable"] = editable;
    return json;
}

// A preset's title takes the symbol of the context, so it follows a change of currency sign
// without a change to the option or its bounds.
QString PriceFilterOption::localizedTitle(const FilterTextContext &context) const
{
    if (isPreset())
        return FilterLocalizations::priceFilterTitle(
            context.l10n, context.currencySymbol, max, min);
    return title.value_or(QString());
}

std::optional<QString> PriceFilterOption::localizedTitleForChip(
    const FilterTextContext &context) const
{
    const QString prefix = context.l10n.price() + QStringLiteral(": ");
    if (isPreset())
        return prefix + localizedTitle(context);
    const QString &symbol = context.currencySymbol;
    // The symbol stands before each bound of a full range, with decimals kept. The single-bound
    // texts below take whole numbers, so a min of 9.99 alone is shown as 9.
    if (min && max)
        return prefix + symbol + formatted(*min) + QStringLiteral(" - ") + symbol + formatted(*max);
    if (max)
        return prefix + context.l10n.filterPriceLessThan(symbol, truncatedBound(*max));
    if (min)
        return prefix + context.l10n.filterPriceMoreThan(symbol, truncatedBound(*min));
    return std::nullopt;
}

// ---- NumberOfDrillsFilterOption ----

NumberOfDrillsFilterOption::NumberOfDrillsFilterOption(QString optionId,
    std::optional<QString> title,
    std::optional<double> min,
    std::optional<double> max,
    bool editable)
    : FilterRangeOption<double>(
        Kind::numberOfDrills, std::move(optionId), std::move(title), min, max, editable)
{
}

bool NumberOfDrillsFilterOption::isPass(const Project &kit) const
{
    // A kit with no number of drills fails, whatever the bounds; otherwise both bounds are part of
    // the range.
    return kit->numberOfDrills && inRange(*kit->numberOfDrills, min, max);
}

Json NumberOfDrillsFilterOption::toJson() const
{
    Json json = Json::object();
    json[kClassType] = "NumberOfDrillsFilterOption";
    json["title"] = textOrNull(title);
    json["optionId"] = utf8(optionId);
    json["min"] = numberOrNull(min);
    json["max"] = numberOrNull(max);
    json["editable"] = editable;
    return json;
}

// Presets get a text made from the bounds, which are passed max first; the stored title serves the
// other options.
QString NumberOfDrillsFilterOption::localizedTitle(const FilterTextContext &context) const
{
    if (isPreset())
        return FilterLocalizations::numberOfDrillsFilterTitle(context.l10n, max, min);
    return title.value_or(QString());
}

std::optional<QString> NumberOfDrillsFilterOption::localizedTitleForChip(
    const FilterTextContext &context) const
{
    auto &l10n = context.l10n;
    if (isPreset())
        return l10n.filterChipNumberOfDrills(localizedTitle(context));
    if (min && max)
        return l10n.filterChipNumberOfDrills(
            formatted(*min) + QStringLiteral(" - ") + formatted(*max));
    // Unlike size and price, these texts take the bound as formatted text, so a single bound is
    // not cut to a whole number here.
    if (max)
        return l10n.filterChipNumberOfDrills(l10n.filterNumberOfDrillsLessThan(formatted(*max)));
    if (min)
        return l10n.filterChipNumberOfDrills(l10n.filterNumberOfDrillsMoreThan(formatted(*min)));
    return std::nullopt;
}

} // namespace mosalo
