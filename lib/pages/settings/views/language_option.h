#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace mosalo {

// One choice of the application's language: its code (none for following the system), its own
// name and its English name. The names are the same in every language of the application.
struct LanguageOption {
    std::optional<QString> code;
    QString nativeName;
    QString englishName;

    // The seven choices in their fixed order, the system default first.
    [[nodiscard]] static const QList<LanguageOption> &options();
    // The choice of `code`; the system default for none and for a code that is not offered.
    [[nodiscard]] static const LanguageOption &fromCode(const std::optional<QString> &code);

    bool operator==(const LanguageOption &) const = default;
};

} // namespace mosalo
