#pragma once

#include <QString>

namespace mosalo {

// The rows of an account's synchronised `configuration` table: one per kind, with the id "<uid>:"
// followed by the kind's word, which is also its docType. Other devices and the sync service
// read these names: renaming one loses the account's settings.

inline const QString kCustomColorsDocType = QStringLiteral("customColors");
inline const QString kPreferencesDocType = QStringLiteral("preferences");
inline const QString kSponsorDocType = QStringLiteral("sponsor");

inline const QString kWriteConfigurationSql
    = QStringLiteral("INSERT OR REPLACE INTO configuration (id, docType, data) VALUES (?, ?, ?)");
inline const QString kReadConfigurationSql
    = QStringLiteral("SELECT data FROM configuration WHERE id = ?");

// The id of an account's configuration row: the user id, a colon and the fixed word.
[[nodiscard]] inline QString configurationRowId(const QString &uid, const QString &word)
{
    return uid + QLatin1Char(':') + word;
}

} // namespace mosalo
