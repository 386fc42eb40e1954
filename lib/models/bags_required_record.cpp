/*
 * Converts a BagsRequiredRecord to and from JSON, text and a hash, and defines the order of a
 * colour list. Sorting goes from sortBagsRequired through the record comparator to
 * colorIdComparator, which asks integerOf whether each id reads as a number.
 */
#include "models/bags_required_record.h"

#include "models/json_fields.h"
#include "models/record_support.h"

#include <algorithm>
#include <optional>

namespace mosalo {

namespace {
constexpr const char *kBagsRequiredRecord = "BagsRequiredRecord";

// The integer an id reads as, the way the colour lists have always compared them.
std::optional<qint64> integerOf(const QString &id)
{
    QStringView text = QStringView(id).trimmed();
    bool negative = false;
    // The sign comes off before the base is detected, so "-0x1F" reads as -31.
    if (text.startsWith(u'+') || text.startsWith(u'-')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    int base = 10;
    // Needs a character after the prefix; a bare "0x" stays in base 10 and is refused for its "x".
    if (text.size() > 2 && text.front() == u'0' && (text.at(1) == u'x' || text.at(1) == u'X')) {
        base = 16;
        text = text.mid(2);
    }
    // toLongLong accepts what we refuse (blanks, a second sign, "0x" in base 10): only digits
    // of the base may remain.
    for (const QChar c : text) {
        // isDigit also accepts digits of other scripts, hence the ASCII limit.
        const bool digit = c.isDigit() && c.unicode() < 128;
        const bool hex = base == 16 && QStringLiteral("abcdefABCDEF").contains(c);
        if (!digit && !hex)
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, base);
    // A magnitude above 9223372036854775807 does not fit, so such an id is ordered as text.
    if (!ok)
        return std::nullopt;
    return negative ? -value : value;
}
} // namespace

BagsRequiredRecord BagsRequiredRecord::fromJson(const Json &json)
{
    using namespace json_fields;
    requireMap(json, kBagsRequiredRecord);
    return {
        .drillType = requiredEnum<DrillType>(json, kBagsRequiredRecord, "drillType"),
        .colorId = requiredText(json, kBagsRequiredRecord, "colorId"),
        .bagsRequired = optionalReal(json, kBagsRequiredRecord, "bagsRequired").value_or(0.0),
    };
}

Json BagsRequiredRecord::toJson() const
{
    Json json = Json::object();
    json["drillType"] = toStoredName(drillType).toStdString();
    json["colorId"] = colorId.toStdString();
    json["bagsRequired"] = bagsRequired;
    return json;
}

QString BagsRequiredRecord::toString() const
{
    return recordTextForm(kBagsRequiredRecord,
        {
            { "drillType", toTextForm(drillType) },
            { "colorId", colorId },
            { "bagsRequired", realTextForm(bagsRequired) },
        });
}

size_t qHash(const BagsRequiredRecord &value, size_t seed)
{
    return hashParts(seed,
        QLatin1String(kBagsRequiredRecord),
        value.drillType,
        value.colorId,
        value.bagsRequired);
}

int colorIdComparator(const QString &a, const QString &b)
{
    const auto left = integerOf(a);
    const auto right = integerOf(b);
    // Comparing instead of subtracting avoids overflow between values far apart.
    if (left && right)
        return *left < *right ? -1 : (*left > *right ? 1 : 0);
    if (left)
        return -1;
    if (right)
        return 1;
    return QString::compare(a, b, Qt::CaseSensitive);
}

// Zero does not mean equal records: ids "07" and "7" compare as 0, yet operator== tells them
// apart.
int bagsRequiredRecordComparator(const BagsRequiredRecord &a, const BagsRequiredRecord &b)
{
    return colorIdComparator(a.colorId, b.colorId);
}

void sortBagsRequired(QList<BagsRequiredRecord> &records)
{
    std::stable_sort(records.begin(),
        records.end(),
        [](const BagsRequiredRecord &a, const BagsRequiredRecord &b) {
            // Strictly less, as stable_sort requires: for equal ids the answer must be false both
            // ways round.
            return bagsRequiredRecordComparator(a, b) < 0;
        });
}

} // namespace mosalo
