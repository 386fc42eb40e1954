#pragma once

#include "models/project_enums.h"
#include "utils/json_fwd.h"

#include <QString>

#include <cstddef>

namespace mosalo {

// The bags of one colour and drill type that a kit needs; fractions of a bag are allowed.
struct BagsRequiredRecord final {
    DrillType drillType = DrillType::Square;
    QString colorId;
    double bagsRequired = 0.0;

    // Throws std::invalid_argument for a value that is not a map, a missing or unrecognised
    // drill type, a missing or non-text colour id and a count that is not a number.
    [[nodiscard]] static BagsRequiredRecord fromJson(const Json &json);
    [[nodiscard]] Json toJson() const;
    [[nodiscard]] QString toString() const;

    bool operator==(const BagsRequiredRecord &) const = default;
};

[[nodiscard]] size_t qHash(const BagsRequiredRecord &value, size_t seed = 0);

// The one order of colour ids in a kit's colour list: ids that read as integers (an optional
// sign, decimal digits or a "0x" hexadecimal form, blanks around ignored) by their value and
// before every other id, the other ids by their UTF-16 code units (digits, then capitals, then
// small letters). So 9 < 10 < A1 < custom_…, and 07 equals 7. Unlike comparing two integers by
// value and anything else as text, this is a total order ("2" < "10" < "1a" < "2" cannot
// happen), so sorting with it is sound. Negative, zero or positive like compare().
[[nodiscard]] int colorIdComparator(const QString &a, const QString &b);
// The colour lists' order: by colour id alone (drill type and bags play no part).
[[nodiscard]] int bagsRequiredRecordComparator(
    const BagsRequiredRecord &a, const BagsRequiredRecord &b);
// Puts the records in that order; records of equal ids keep their order.
void sortBagsRequired(QList<BagsRequiredRecord> &records);

} // namespace mosalo
