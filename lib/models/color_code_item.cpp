/*
 * Reads a ColorCodeItem from JSON and writes it as JSON, text or a hash. colorId is required,
 * while the code, name and colour may be missing or null and are then absent. Reading goes through
 * setFromJson, which fills a second item and assigns it only once every field has been accepted.
 */
#include "models/color_code_item.h"

#include "utils/json.h"

#include <QHash>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace mosalo {

namespace {
[[noreturn]] void failOnKey(const char *key, const char *problem)
{
    throw std::invalid_argument(std::string("ColorCodeItem JSON: \"") + key + "\" " + problem);
}

// Null means the key is missing; a stored JSON null comes back as a valid pointer, so callers test
// for both. The pointer refers into json and must not outlive it.
const Json *valueOf(const Json &json, const char *key)
{
    const auto found = json.find(key);
    return found == json.end() ? nullptr : &*found;
}

std::optional<QString> optionalText(const Json &json, const char *key)
{
    const Json *value = valueOf(json, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_string())
        failOnKey(key, "must be a text or null");
    return QString::fromStdString(value->get<std::string>());
}

std::optional<QColor> optionalArgbColor(const Json &json, const char *key)
{
    const Json *value = valueOf(json, key);
    if (!value || value->is_null())
        return std::nullopt;
    // Only the low 32 bits carry the colour, whatever the integer's width or sign.
    std::uint64_t bits = 0;
    // Tested first because is_number_integer also holds for unsigned values.
    if (value->is_number_unsigned())
        bits = value->get<std::uint64_t>();
    else if (value->is_number_integer())
        bits = static_cast<std::uint64_t>(value->get<std::int64_t>());
    else
        failOnKey(key, "must be an integer or null");
    // The bits are read as 0xAARRGGBB: -16776961 and 4278190335 both give 0xFF0000FF, opaque blue.
    return QColor::fromRgba(static_cast<QRgb>(bits & 0xFFFFFFFFu));
}

QString textOrNull(const std::optional<QString> &text)
{
    return text.value_or(QStringLiteral("null"));
}
} // namespace

QString ColorCodeItem::toString() const
{
    // Padded to eight hexadecimal digits, so opaque blue prints as Color(0xff0000ff) and a zero
    // alpha stays visible.
    const QString colorText = color
        ? QStringLiteral("Color(0x%1)")
              .arg(static_cast<uint>(color->rgba()), 8, 16, QLatin1Char('0'))
        : QStringLiteral("null");
    // One arg call with all four texts replaces the markers in a single pass, so a "%1" inside a
    // name is left alone.
    return QStringLiteral("ColorCodeItem(colorId: %1, colorCode: %2, colorName: %3, color: %4)")
        .arg(colorId, textOrNull(colorCode), textOrNull(colorName), colorText);
}

ColorCodeItem ColorCodeItem::fromJson(const Json &json)
{
    ColorCodeItem item;
    item.setFromJson(json);
    return item;
}

void ColorCodeItem::setFromJson(const Json &json)
{
    if (!json.is_object())
        throw std::invalid_argument("ColorCodeItem JSON must be an object");
    const Json *id = valueOf(json, "colorId");
    if (!id)
        failOnKey("colorId", "is missing");
    if (!id->is_string())
        failOnKey("colorId", "must be a text");

    // Read everything before assigning, so a bad value leaves the item untouched.
    ColorCodeItem next;
    next.colorId = QString::fromStdString(id->get<std::string>());
    next.colorName = optionalText(json, "colorName");
    next.colorCode = optionalText(json, "colorCode");
    next.color = optionalArgbColor(json, "color");
    *this = std::move(next);
}

Json ColorCodeItem::toJson() const
{
    Json json = Json::object();
    json["colorId"] = colorId.toStdString();
    // An absent value is written as null, so the key is still there, and reading it back gives an
    // absent value again.
    json["colorCode"] = colorCode ? Json(colorCode->toStdString()) : Json(nullptr);
    json["colorName"] = colorName ? Json(colorName->toStdString()) : Json(nullptr);
    json["color"] = color ? Json(static_cast<std::uint32_t>(color->rgba())) : Json(nullptr);
    return json;
}

size_t qHash(const ColorCodeItem &item, size_t seed) noexcept
{
    // The has_value flags keep an absent text apart from an empty one, and an absent colour apart
    // from 0x00000000.
    return qHashMulti(seed,
        item.colorId,
        item.colorCode.has_value(),
        item.colorCode.value_or(QString()),
        item.colorName.has_value(),
        item.colorName.value_or(QString()),
        item.color.has_value(),
        item.color ? static_cast<uint>(item.color->rgba()) : 0u);
}

} // namespace mosalo
