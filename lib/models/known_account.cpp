/*
 * Turns one remembered account into JSON and back, and into a line of text. Both dates are written
 * through isoUtc and read through dateOf, which gives nothing for a value that does not parse. A
 * damaged entry is reported by an empty result and not by an exception.
 */
#include "models/known_account.h"

#include "utils/json.h"

namespace mosalo {

namespace {

QString isoUtc(const QDateTime &time)
{
    // The instant stays the same and only its form changes: 11:30 at +02:00 is written as 09:30
    // with a Z.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// ISO-8601 text, with or without milliseconds and offset; a time without offset is local.
std::optional<QDateTime> dateOf(const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(
        QString::fromStdString(value.get<std::string>()), Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

} // namespace

QString KnownAccount::toString() const
{
    return QStringLiteral(
        "KnownAccount(uid: %1, type: %2, firstSeen: %3, lastSeen: %4, source: %5)")
        .arg(uid, type, isoUtc(firstSeen), isoUtc(lastSeen), source);
}

std::optional<KnownAccount> KnownAccount::fromJson(const Json &json)
{
    if (!json.is_object())
        return std::nullopt;
    const auto uid = json.find("uid");
    const auto type = json.find("type");
    const auto source = json.find("source");
    const auto firstSeen = json.find("first_seen");
    const auto lastSeen = json.find("last_seen");
    // The order of the tests matters: the iterator is compared with end() before it is
    // dereferenced, and the type is known before get, which throws on a non-text.
    if (uid == json.end() || !uid->is_string() || uid->get<std::string>().empty())
        return std::nullopt;
    if (type == json.end() || !type->is_string() || source == json.end() || !source->is_string())
        return std::nullopt;
    // Presence is enough here, since dateOf itself turns away a value that is not a text.
    if (firstSeen == json.end() || lastSeen == json.end())
        return std::nullopt;
    const auto first = dateOf(*firstSeen);
    const auto last = dateOf(*lastSeen);
    if (!first || !last)
        return std::nullopt;
    return KnownAccount { QString::fromStdString(uid->get<std::string>()),
        QString::fromStdString(type->get<std::string>()),
        *first,
        *last,
        QString::fromStdString(source->get<std::string>()) };
}

Json KnownAccount::toJson() const
{
    return Json { { "uid", uid.toStdString() },
        { "type", type.toStdString() },
        { "first_seen", isoUtc(firstSeen).toStdString() },
        { "last_seen", isoUtc(lastSeen).toStdString() },
        { "source", source.toStdString() } };
}

} // namespace mosalo
