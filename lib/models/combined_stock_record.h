#pragma once

#include "models/project_enums.h"
#include "utils/json_fwd.h"

#include <QString>

#include <optional>

namespace mosalo {

// One colour's drill stock: the bags left per drill type, kept outside any kit. Mutable on
// purpose: the stock repository changes records of its list in place and publishes it again.
struct CombinedStockRecord {
    // The stored row's or document's id; absent until the record is first stored. Never part of
    // the JSON form.
    std::optional<QString> id;
    std::optional<QString> colorId;
    // Bags left per drill type; absent when the stored form has no count.
    std::optional<double> square;
    std::optional<double> round;
    std::optional<double> special;
    std::optional<double> crystalRound;
    std::optional<double> crystalSquare;
    std::optional<double> crystalSpecial;

    bool operator==(const CombinedStockRecord &) const = default;
    [[nodiscard]] QString toString() const;

    // The count of `type`, 0 when absent.
    [[nodiscard]] double bagsLeftFor(DrillType type) const;
    [[nodiscard]] const std::optional<double> &countOf(DrillType type) const;
    CombinedStockRecord &setBagsLeft(DrillType type, double bags);

    // Reads "colorId" (text, null or missing) and each drill type's stored name (a number, null
    // or missing; missing and null leave the count absent). Throws std::invalid_argument naming
    // the key for a value of another type; the record is then left as it was.
    void setFromJson(const Json &json);
    [[nodiscard]] static CombinedStockRecord fromJson(const Json &json, std::optional<QString> id);
    // "colorId" and the six counts under their drill type names, Square first (the stored
    // order); an absent count is written as 0.0.
    [[nodiscard]] Json toJson() const;
};

// The absolute count of one colour and drill type.
struct StockTotal {
    QString colorId;
    DrillType drillType = DrillType::Square;
    double bags = 0;

    bool operator==(const StockTotal &) const = default;
    [[nodiscard]] QString toString() const;
};

// A change of one colour's count of one drill type; the delta may be negative.
struct StockChange {
    QString colorId;
    DrillType drillType = DrillType::Square;
    double delta = 0;

    bool operator==(const StockChange &) const = default;
    [[nodiscard]] QString toString() const;
};

} // namespace mosalo
