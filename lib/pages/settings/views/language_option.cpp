/*
 * Holds the fixed list of selectable languages and finds an entry by its code. The list is built
 * once, on the first call, so the references handed out stay valid until the program ends.
 */
#include "pages/settings/views/language_option.h"

namespace mosalo {

const QList<LanguageOption> &LanguageOption::options()
{
    static const QList<LanguageOption> all {
        { std::nullopt, QStringLiteral("System Default"), QStringLiteral("System Default") },
        { QStringLiteral("en"), QStringLiteral("English"), QStringLiteral("English") },
        { QStringLiteral("de"), QStringLiteral("Deutsch"), QStringLiteral("German") },
        { QStringLiteral("fr"), QStringLiteral("Français"), QStringLiteral("French") },
        { QStringLiteral("nl"), QStringLiteral("Nederlands"), QStringLiteral("Dutch") },
        { QStringLiteral("es"), QStringLiteral("Español"), QStringLiteral("Spanish") },
        { QStringLiteral("uk"), QStringLiteral("Українська"), QStringLiteral("Ukrainian") },
    };
    return all;
}

const LanguageOption &LanguageOption::fromCode(const std::optional<QString> &code)
{
    const QList<LanguageOption> &all = options();
    if (code) {
        for (const LanguageOption &option : all) {
            if (option.code == code)
                return option;
        }
    }
    // Reached without a code or with one that matches no entry exactly, such as "en_US". The
    // system default must therefore stay first in the list.
    return all.first();
}

} // namespace mosalo
