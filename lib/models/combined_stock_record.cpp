/*
 * Holds one colour's bag counts and moves them between the record's separate fields and a JSON map
 * keyed by drill type name. A single switch turns a drill type into its field, and the accessors
 * and both JSON directions go through it, while one fixed list drives the JSON loops. The id stays
 * outside the JSON and is handed in by the caller.
 */
#include "models/combined_stock_record.h"

#include "models/json_fields.h"
#include "models/record_support.h"

#include <array>

namespace mosalo {

namespace {

constexpr const char *kCombinedStockRecord = "CombinedStockRecord";

// The order of the stored form: Square first, unlike the DrillType order. Changing it changes
// the documents other devices read.
constexpr std::array kStoredOrder { DrillType::Square,
    DrillType::Round,
    DrillType::Special,
    DrillType::CrystalRound,
    DrillType::CrystalSquare,
    DrillType::CrystalSpecial };

// The count field of `type`, const or not as the record is.
template <class Record>
auto &countIn(Record &record, DrillType type)
{
    // A drill type needs a case here and a place in kStoredOrder. Without the case it reaches
    // Q_UNREACHABLE, which is undefined behaviour; without the place its count is neither read nor
    // written.
    switch (type) {
    case DrillType::Round:
        return record.round;
    case DrillType::Square:
        return record.square;
    case DrillType::Special:
        return record.special;
    case DrillType::CrystalRound:
        return record.crystalRound;
    case DrillType::CrystalSquare:
        return record.crystalSquare;
    case DrillType::CrystalSpecial:
        return record.crystalSpecial;
    }
    Q_UNREACHABLE();
}

} // namespace

const std::optional<double> &CombinedStockRecord::countOf(DrillType type) const
{
    return countIn(*this, type);
}

double CombinedStockRecord::bagsLeftFor(DrillType type) const
{
    return countOf(type).value_or(0.0);
}

CombinedStockRecord &CombinedStockRecord::setBagsLeft(DrillType type, double bags)
{
    // Replaces the count, whatever it was, and does not check the sign.
    countIn(*this, type) = bags;
    return *this;
}

void CombinedStockRecord::setFromJson(const Json &json)
{
    json_fields::requireMap(json, kCombinedStockRecord);
    // Reading into a copy means a throw halfway through leaves this record untouched. The copy
    // also carries the id over, which the JSON does not hold.
    CombinedStockRecord read = *this;
    read.colorId = json_fields::optionalText(json, kCombinedStockRecord, "colorId");
    for (const DrillType type : kStoredOrder) {
        const std::string key = toStoredName(type).toStdString();
        countIn(read, type) = json_fields::optionalReal(json, kCombinedStockRecord, key.c_str());
    }
    *this = std::move(read);
}

CombinedStockRecord CombinedStockRecord::fromJson(const Json &json, std::optional<QString> id)
{
    CombinedStockRecord record;
    record.setFromJson(json);
    record.id = std::move(id);
    return record;
}

Json CombinedStockRecord::toJson() const
{
    Json json = Json::object();
    json["colorId"] = colorId ? Json(colorId->toStdString()) : Json(nullptr);
    // An absent count does not survive a round trip: it is written as 0.0 and read back as a
    // present 0.0, so the two records compare unequal.
    for (const DrillType type : kStoredOrder)
        json[toStoredName(type).toStdString()] = bagsLeftFor(type);
    return json;
}

QString CombinedStockRecord::toString() const
{
    // Passes the optional itself, so an absent count is not turned into 0 as bagsLeftFor would do.
    const auto count = [this](DrillType type) { return realTextForm(countOf(type)); };
    return recordTextForm(kCombinedStockRecord,
        {
            { "id", nullableTextForm(id) },
            { "colorId", nullableTextForm(colorId) },
            { "Square", count(DrillType::Square) },
            { "Round", count(DrillType::Round) },
            { "Special", count(DrillType::Special) },
            { "CrystalRound", count(DrillType::CrystalRound) },
            { "CrystalSquare", count(DrillType::CrystalSquare) },
            { "CrystalSpecial", count(DrillType::CrystalSpecial) },
        });
}

QString StockTotal::toString() const
{
    return recordTextForm("StockTotal",
        {
            { "colorId", colorId },
            { "drillType", toTextForm(drillType) },
            { "bags", realTextForm(bags) },
        });
}

QString StockChange::toString() const
{
    return recordTextForm("StockChange",
        {
            { "colorId", colorId },
            { "drillType", toTextForm(drillType) },
            { "delta", realTextForm(delta) },
        });
}

} // namespace mosalo
