#include "services/kit_check/kit_check_models.h"

#include "platform/json_reply.h"
#include "services/wire_enum.h"

#include <array>
#include <cmath>
#include <limits>
#include <string>

namespace mosalo {

namespace {
// Wire texts are what the service reads and writes; changing one breaks the protocol.
constexpr std::array<WireNamed<KitCheckSource>, 4> kKitCheckSources { {
    { KitCheckSource::searchIcon, "searchIcon", "search_icon" },
    { KitCheckSource::paste, "paste", "paste" },
    { KitCheckSource::drop, "drop", "drop" },
    { KitCheckSource::editor, "editor", "editor" },
} };
constexpr std::array<WireNamed<KitCheckLevel>, 3> kKitCheckLevels { {
    { KitCheckLevel::strong, "strong", "strong" },
    { KitCheckLevel::possible, "possible", "possible" },
    { KitCheckLevel::weak, "weak", "weak" },
} };
// Failures never travel to the service; their wire text is the value name analytics record.
constexpr std::array<WireNamed<KitCheckFailure>, 4> kKitCheckFailures { {
    { KitCheckFailure::offline, "offline", "offline" },
    { KitCheckFailure::tooMany, "tooMany", "tooMany" },
    { KitCheckFailure::unavailable, "unavailable", "unavailable" },
    { KitCheckFailure::badImage, "badImage", "badImage" },
} };

// A count of kits: a number, cut towards zero to a whole number that an int holds.
int kitCheckCount(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end())
        throw MalformedAnswer(std::string("Kit check answer has no ") + key);
    if (!found->is_number())
        throw MalformedAnswer(std::string("Kit check answer holds a ") + found->type_name() + " in "
            + key + ": " + jsonExcerpt(*found));
    const double value = std::trunc(found->get<double>());
    if (!(value >= 0.0 && value <= double(std::numeric_limits<int>::max())))
        throw MalformedAnswer(
            std::string("Kit check answer holds no count in ") + key + ": " + jsonExcerpt(*found));
    return int(value);
}

KitCheckMatch kitCheckMatchFrom(const Json &element, KitCheckLevel level)
{
    KitCheckMatch match;
    match.level = level;
    const auto projectId = element.find("projectId");
    if (projectId == element.end() || !projectId->is_string())
        throw MalformedAnswer(
            "Kit check answer holds a match without a projectId: " + jsonExcerpt(element));
    match.projectId = QString::fromStdString(projectId->get<std::string>());
    const auto score = element.find("score");
    if (score == element.end() || !score->is_number())
        throw MalformedAnswer(
            "Kit check answer holds a match without a score: " + jsonExcerpt(element));
    match.score = score->get<double>();
    return match;
}
} // namespace

MOSALO_DEFINE_WIRE_ENUM(KitCheckSource, kKitCheckSources)
MOSALO_DEFINE_WIRE_ENUM(KitCheckLevel, kKitCheckLevels)
MOSALO_DEFINE_WIRE_ENUM(KitCheckFailure, kKitCheckFailures)

KitCheckException::KitCheckException(KitCheckFailure failure)
    : std::runtime_error(
        ("KitCheckException(" + valueName(failure) + QLatin1Char(')')).toStdString())
    , failure_(failure)
{
}

QString KitCheckException::toString() const
{
    return QString::fromStdString(what());
}

QString KitCheckMatch::toString() const
{
    return QStringLiteral("KitCheckMatch(%1, %2, %3)")
        .arg(projectId, valueName(level), QString::number(score));
}

KitCheckAnswer KitCheckAnswer::fromJson(const Json &json)
{
    if (!json.is_object())
        throw MalformedAnswer("Kit check answer is not an object: " + jsonExcerpt(json));
    KitCheckAnswer answer;
    if (const auto checkId = json.find("checkId"); checkId != json.end() && !checkId->is_null()) {
        if (!checkId->is_string())
            throw MalformedAnswer(std::string("Kit check answer holds a ") + checkId->type_name()
                + " in checkId: " + jsonExcerpt(*checkId));
        answer.checkId = QString::fromStdString(checkId->get<std::string>());
    }
    answer.checked = kitCheckCount(json, "checked");
    answer.withoutPhoto = kitCheckCount(json, "withoutPhoto");
    answer.preparing = kitCheckCount(json, "preparing");
    const auto matches = json.find("matches");
    if (matches == json.end() || !matches->is_array())
        throw MalformedAnswer("Kit check answer holds no list of matches");
    for (const Json &element : *matches) {
        std::optional<KitCheckLevel> level;
        if (element.is_object()) {
            const auto found = element.find("level");
            if (found != element.end() && found->is_string())
                level = fromWireText<KitCheckLevel>(
                    QString::fromStdString(found->get<std::string>()));
        }
        // A level this program does not know (a newer service's) leaves that match out.
        if (level)
            answer.matches.append(kitCheckMatchFrom(element, *level));
    }
    return answer;
}

Json KitCheckAnswer::toJson() const
{
    Json json = Json::object();
    json["checkId"] = checkId ? Json(checkId->toStdString()) : Json(nullptr);
    json["checked"] = checked;
    json["withoutPhoto"] = withoutPhoto;
    json["preparing"] = preparing;
    Json &list = json["matches"] = Json::array();
    for (const KitCheckMatch &match : matches) {
        Json element = Json::object();
        element["level"] = toWireText(match.level).toStdString();
        element["projectId"] = match.projectId.toStdString();
        element["score"] = match.score;
        list.push_back(std::move(element));
    }
    return json;
}

} // namespace mosalo
