#include "sync_upload_route.h"

#include "dev_server.h"
#include "json_response.h"
#include "sync_store.h"
#include "utils/json.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mosalo::devserver {

namespace {

using StatusCode = QHttpServerResponder::StatusCode;

const std::array<std::string, 4> kSyncedTables {
    "projects", "drillsStock", "tags", "configuration"
};
const std::string kConfigurationTable = "configuration";
// Written only by the service: an account must not grant itself a sponsor tier.
const std::string kServiceOwnedConfiguration = "sponsor";
// The longest text of a refused entry the answer repeats.
constexpr std::size_t kMaxQuotedLength = 200;

QHttpServerResponse errorResponse(StatusCode status, const std::string &message)
{
    return jsonResponse(
        Json { { "error", { { "status", int(status) }, { "message", message } } } }, status);
}

std::optional<SyncWrite::Kind> kindOf(const Json &op)
{
    if (op == "PUT")
        return SyncWrite::Kind::put;
    if (op == "PATCH")
        return SyncWrite::Kind::patch;
    if (op == "DELETE")
        return SyncWrite::Kind::remove;
    return std::nullopt;
}

// Why the account `uid` may not apply `entry`, or absent when it may.
std::optional<std::string> rejectionOf(const Json &entry, const std::string &uid)
{
    if (!entry.is_object())
        return "An entry must be a JSON object";
    const Json op = entry.value("op", Json());
    const Json table = entry.value("table", Json());
    const Json id = entry.value("id", Json());
    const auto kind = kindOf(op);
    if (!kind)
        return "The op must be PUT, PATCH or DELETE";
    if (!table.is_string()
        || std::find(kSyncedTables.begin(), kSyncedTables.end(), table.get<std::string>())
            == kSyncedTables.end())
        return "The table is not synchronised";
    if (!id.is_string() || id.get<std::string>().empty())
        return "The id must be a non-empty text";
    const Json data = entry.value("data", Json());
    if (*kind != SyncWrite::Kind::remove && !data.is_object())
        return "The data must be a JSON object";
    if (table == kConfigurationTable) {
        const std::string ownPrefix = uid + ":";
        const std::string &rowId = id.get_ref<const std::string &>();
        if (!rowId.starts_with(ownPrefix) || rowId.size() == ownPrefix.size())
            return "The row belongs to another account";
        if (rowId.substr(ownPrefix.size()) == kServiceOwnedConfiguration)
            return "The row is written only by the service";
    }
    if (data.is_object() && data.contains("userId") && data["userId"] != uid)
        return "The row belongs to another account";
    return std::nullopt;
}

// A value of a refused entry as the answer quotes it: short texts as they are, anything else as
// a short excerpt of its JSON text.
Json quoted(const Json &value)
{
    if (value.is_string() && value.get_ref<const std::string &>().size() <= kMaxQuotedLength)
        return value;
    return jsonExcerpt(value, kMaxQuotedLength);
}

Json rejectedEntry(std::size_t index, const Json &entry, const std::string &message)
{
    Json rejected { { "index", index } };
    if (entry.is_object()) {
        for (const char *key : { "op", "table", "id" }) {
            if (const auto found = entry.find(key); found != entry.end())
                rejected[key] = quoted(*found);
        }
    }
    rejected["message"] = message;
    return rejected;
}

SyncWrite writeOf(const Json &entry)
{
    SyncWrite write;
    write.kind = *kindOf(entry["op"]);
    write.table = QString::fromStdString(entry["table"].get<std::string>());
    write.rowId = QString::fromStdString(entry["id"].get<std::string>());
    if (write.kind != SyncWrite::Kind::remove)
        write.data = QByteArray::fromStdString(entry["data"].dump());
    // The previous values of a patch's list columns; an entry without them (or with anything
    // but an object) sets the lists as it sets every other column.
    if (const auto old = entry.find("old");
        write.kind == SyncWrite::Kind::patch && old != entry.end() && old->is_object())
        write.old = QByteArray::fromStdString(old->dump());
    return write;
}

QHttpServerResponse upload(DevServer &server, const QHttpServerRequest &request)
{
    const std::optional<QString> uid = server.auth().userIdOf(request);
    if (!uid)
        return errorResponse(StatusCode::Unauthorized, "A valid ID token is required");
    const QByteArray body = request.body();
    // Nesting is limited, so every later walk of an entry (copies, comparisons, the stored
    // text) stays shallow.
    const Json parsed = parseJsonOrDiscarded(body);
    if (!parsed.is_object())
        return errorResponse(StatusCode::BadRequest, "The body must be a JSON object");
    const auto batch = parsed.find("batch");
    if (batch == parsed.end() || !batch->is_array())
        return errorResponse(StatusCode::BadRequest, "The body must have a \"batch\" list");

    const std::string owner = uid->toStdString();
    std::vector<SyncWrite> writes;
    Json errors = Json::array();
    for (std::size_t index = 0; index < batch->size(); ++index) {
        const Json &entry = (*batch)[index];
        if (const auto rejection = rejectionOf(entry, owner))
            errors.push_back(rejectedEntry(index, entry, *rejection));
        else
            writes.push_back(writeOf(entry));
    }
    if (!server.syncStore().apply(*uid, writes))
        return errorResponse(StatusCode::InternalServerError, "The changes could not be stored");
    return jsonResponse(Json { { "errors", errors } });
}

} // namespace

void addSyncUploadRoute(DevServer &server)
{
    server.http().route(QStringLiteral("/api/sync/upload"),
        QHttpServerRequest::Method::Post,
        [&server](const QHttpServerRequest &request) { return upload(server, request); });
}

} // namespace mosalo::devserver
