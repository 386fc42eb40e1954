#pragma once

#include "models/color_code_item.h"
#include "models/colour_issue.h"
#include "models/project.h"
#include "models/project_enums.h"
#include "models/tag.h"
#include "platform/sync/sync_types.h"
#include "sync/configuration_row.h"
#include "utils/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace mosalo {

// The tables of an account's synchronised database and the forms records take in their rows.
// Table and column names are the stored names of every device of the account and of the sync
// service: renaming one breaks existing databases and other devices' data.

inline const QString kProjectsTable = QStringLiteral("projects");
inline const QString kDrillsStockTable = QStringLiteral("drillsStock");
inline const QString kConfigurationTable = QStringLiteral("configuration");
inline const QString kTagsTable = QStringLiteral("tags");

// The four synchronised tables with their columns in order. The sync client adds the text
// primary key `id` to each.
[[nodiscard]] const SyncSchema &syncSchema();
// The name of the `projects` table's one index, ascending on `isWishList`.
inline const QString kProjectsIndexName = QStringLiteral("isWishList");

// A fresh row id: a version 4 UUID in lower case with hyphens.
[[nodiscard]] QString newRowId();

// A statement and the values bound to its "?" parameters, in order.
struct SqlStatement {
    QString sql;
    SqlParams params;
    bool operator==(const SqlStatement &) const = default;
};

// ---- Kit rows ----

// The 30 columns a kit row is written with: every column of `projects` except `imageKey`, in
// table order.
[[nodiscard]] const QStringList &projectWrittenColumns();

// The kit as a row: a JSON object from each written column (in order) to its value. Dates are
// ISO-8601 UTC texts ("2024-03-05T13:30:00.000Z"), nested values JSON texts; empty tags and
// colour issues are NULL, an empty work log, bags list or photo list "[]". The kit's id and its
// bags left are not part of the row.
[[nodiscard]] Json projectToRow(const Project &kit);

// "INSERT OR REPLACE INTO projects (id, …30 columns) VALUES (?, …)" with the id and the values.
[[nodiscard]] SqlStatement insertProjectStatement(const QString &id, const Project &kit);
// "UPDATE projects SET <column> = ?, … WHERE id = ?" with the values and the id.
[[nodiscard]] SqlStatement updateProjectStatement(const QString &id, const Project &kit);

// Reads one `projects` row (a JSON object from column to value) as a kit whose documentID is
// the row's id. Throws std::invalid_argument when the kit reader rejects the row, or when one
// of its JSON columns holds a non-empty text that is not JSON.
[[nodiscard]] Project projectFromRow(const SqlRow &row);
// The rows that read as kits, in order. A row that does not read is logged at error level and
// left out; the others are kept.
[[nodiscard]] QList<Project> projectsFromRows(const SqlRows &rows);

// The text of the `tags` column: NULL for no tags, else a JSON array of the ids.
[[nodiscard]] Json tagsText(const QStringList &tagIds);
// The text of the `colourIssues` column: NULL for no issues, else a JSON array of the issues.
[[nodiscard]] Json colourIssuesText(const QList<ColourIssue> &issues);
// The tag ids of a `tags` column value. A value that is not text, an empty text or a text that
// is not JSON gives no ids; a JSON array gives its text elements.
[[nodiscard]] QStringList tagsFromText(const Json &value);

// ---- Stock rows ----

// "INSERT OR REPLACE INTO drillsStock (id, "colorId", "Round", …) VALUES (?, …)": bound with the
// record id, the colour id and the six counts in DrillType order (an absent count as 0.0).
[[nodiscard]] QString drillsStockInsertSql();
// "UPDATE drillsStock SET "Round" = ?, … WHERE id = ?" for the given drill types, in that order.
[[nodiscard]] QString drillsStockUpdateSql(const QList<DrillType> &drillTypes);

// ---- Tag rows ----

inline const QString kInsertTagSql = QStringLiteral(
    "INSERT INTO tags (id, label, color, description, position) VALUES (?, ?, ?, ?, ?)");
inline const QString kUpdateTagSql
    = QStringLiteral("UPDATE tags SET label = ?, color = ?, description = ? WHERE id = ?");
inline const QString kUpdateTagPositionSql
    = QStringLiteral("UPDATE tags SET position = ? WHERE id = ?");
inline const QString kDeleteTagSql = QStringLiteral("DELETE FROM tags WHERE id = ?");

// A `tags` row as a tag; none (logged at error level) when the row has no text id or no
// non-blank label.
[[nodiscard]] std::optional<Tag> tagFromRow(const SqlRow &row);

// ---- Configuration rows ----

// A stored list of custom colours as read: the entries that read as colours, in order, and the
// raw JSON of those that do not. Another device or an older version may have written entries
// this one cannot read; they are kept so that the next write of the list puts them back.
struct StoredCustomColors {
    QList<ColorCodeItem> colors;
    QList<Json> unreadable;
    bool operator==(const StoredCustomColors &) const = default;
};

// The custom colours under the key "customColors" of the custom-colours row, read element by
// element: null gives none; an element that is not a colour-item object is logged at warning
// level and kept aside in `unreadable`. Throws std::invalid_argument when the value is neither
// null nor a list.
[[nodiscard]] StoredCustomColors readCustomColorsJson(const Json &value);
// The custom colours of the custom-colours row's `data` column: a value that is not text, an
// empty text or an object without "customColors" gives none. Throws std::invalid_argument for a
// text that is not JSON (or nests too deep, or holds a number out of range), for a document that
// is not an object, and as readCustomColorsJson.
[[nodiscard]] StoredCustomColors readCustomColorsData(const Json &data);
// The readable colours only, for readers that never write the list back.
[[nodiscard]] QList<ColorCodeItem> parseCustomColorsJson(const Json &value);
[[nodiscard]] QList<ColorCodeItem> customColorsFromData(const Json &data);
// The stored form: {"customColors": [colours in order, then the unreadable entries unchanged]}.
[[nodiscard]] Json customColorsDocument(const StoredCustomColors &stored);

} // namespace mosalo
