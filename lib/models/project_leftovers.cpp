/*
 * Reads, writes, prints, compares and hashes the leftovers record of a kit: a date, a drill type
 * and a map from text keys to numbers of bags. Reading checks the JSON shape field by field, and
 * equality and hash cover the same three fields.
 */
#include "models/project_leftovers.h"

#include "models/json_fields.h"
#include "models/record_support.h"

#include <QStringList>

namespace mosalo {

namespace {

constexpr const char *kProjectLeftoversRecord = "ProjectLeftovers";

// A null value gives an empty map, while another value that is not a map is reported as an error.
QMap<QString, double> readBags(const Json &json)
{
    using namespace json_fields;
    const Json &value = valueOf(json, "bags");
    QMap<QString, double> bags;
    if (value.is_null())
        return bags;
    if (!value.is_object())
        fail(kProjectLeftoversRecord,
            "bags",
            QStringLiteral("expected a map or null, got %1").arg(shown(value)));
    for (auto entry = value.begin(); entry != value.end(); ++entry) {
        // Names the exact entry in the error, such as "bags.310" for the key "310". The string is
        // a named local so that the pointer from c_str stays valid during the call.
        const std::string where = "bags." + entry.key();
        const Json &count = entry.value();
        if (!count.is_number()) {
            fail(kProjectLeftoversRecord,
                where.c_str(),
                QStringLiteral("expected a number, got %1").arg(shown(count)));
        }
        bags.insert(QString::fromStdString(entry.key()), realOf(count));
    }
    return bags;
}

} // namespace

ProjectLeftovers ProjectLeftovers::fromJson(const Json &json)
{
    using namespace json_fields;
    requireMap(json, kProjectLeftoversRecord);
    // Braced initialisers run in written order, so addedAt is read first and bags last.
    return {
        .addedAt = millisecondsDateOrEpoch(json, kProjectLeftoversRecord, "addedAt"),
        .drillType = requiredEnum<DrillType>(json, kProjectLeftoversRecord, "drillType"),
        .bags = readBags(json),
    };
}

Json ProjectLeftovers::toJson() const
{
    Json json = Json::object();
    json["addedAt"] = DateTimeConverterIntWithDefault::toJson(addedAt);
    json["drillType"] = toStoredName(drillType).toStdString();
    // Starting from an object makes an empty map come out as {} and not as null.
    Json bagsJson = Json::object();
    for (auto entry = bags.cbegin(); entry != bags.cend(); ++entry)
        bagsJson[entry.key().toStdString()] = entry.value();
    json["bags"] = std::move(bagsJson);
    return json;
}

QString ProjectLeftovers::toString() const
{
    QStringList entries;
    for (auto entry = bags.cbegin(); entry != bags.cend(); ++entry)
        entries.append(entry.key() + QStringLiteral(": ") + realTextForm(entry.value()));
    return recordTextForm(kProjectLeftoversRecord,
        {
            { "addedAt", dateTimeTextForm(addedAt) },
            { "drillType", toTextForm(drillType) },
            { "bags", QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}') },
        });
}

// Bag counts compare exactly, without a tolerance, and the keys must match too.
bool ProjectLeftovers::operator==(const ProjectLeftovers &other) const
{
    return sameDateTime(addedAt, other.addedAt) && drillType == other.drillType
        && bags == other.bags;
}

// Equal records must hash alike, so a field added to operator== or dropped from it needs the same
// care here.
size_t qHash(const ProjectLeftovers &value, size_t seed)
{
    seed = hashParts(seed, QLatin1String(kProjectLeftoversRecord), value.addedAt, value.drillType);
    // The map iterates in key order, so equal maps give the same sequence.
    for (auto entry = value.bags.cbegin(); entry != value.bags.cend(); ++entry)
        seed = hashParts(seed, entry.key(), entry.value());
    return seed;
}

} // namespace mosalo
