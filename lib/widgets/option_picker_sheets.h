#pragma once

#include "styles/app_theme.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class QWidget;

namespace mosalo {

// The language the user chose in the language sheet; no code for the automatic choice (which
// differs from closing the sheet without a choice: no result at all).
struct LanguageSelectionResult {
    std::optional<QString> code;
    bool operator==(const LanguageSelectionResult &) const = default;
};

struct LanguageOption {
    std::optional<QString> code;
    QString ownName;
    QString englishName;
};

// The automatic choice, then the six languages, each named in its own language and in English.
[[nodiscard]] const QList<LanguageOption> &languageOptions();

namespace LanguagePickerBottomSheet {
[[nodiscard]] QCoro::Task<std::optional<LanguageSelectionResult>> show(
    QWidget *caller, const std::optional<QString> &currentCode);
} // namespace LanguagePickerBottomSheet

// The three theme modes, in the catalogue's language.
namespace ThemePickerBottomSheet {
[[nodiscard]] QCoro::Task<std::optional<ThemeMode>> show(QWidget *caller, ThemeMode current);
} // namespace ThemePickerBottomSheet

} // namespace mosalo
