#pragma once

#include <QString>

#include <concepts>
#include <functional>
#include <type_traits>

class QObject;

namespace mosalo {

class AppLocalizations;

// A text a caller hands to a view: fixed, or read from the catalogue each time the view sets its
// texts, so that it follows a change of language. Any callable taking the catalogue will do,
// a member of it too: `LocalizedText(&AppLocalizations::ok)`.
class LocalizedText {
public:
    LocalizedText() = default;
    LocalizedText(QString fixed)
        : fixed_(std::move(fixed))
    {
    } // NOLINT: a text is a LocalizedText

    template <class Read>
    requires(!std::convertible_to<Read,
                 QString> && std::is_invocable_r_v<QString, const Read &, const AppLocalizations &>)
        LocalizedText(Read read) // NOLINT: a reader is a LocalizedText
        : read_([read = std::move(read)](
                    const AppLocalizations &l10n) { return std::invoke(read, l10n); })
    {
    }

    // The text in the catalogue's language.
    [[nodiscard]] QString operator()(const AppLocalizations &l10n) const
    {
        return read_ ? read_(l10n) : fixed_;
    }
    // The text in the installed catalogue's language, asked for by `context`; a fixed text needs
    // no catalogue.
    [[nodiscard]] QString text(const QObject *context) const;
    // True for a fixed empty text.
    [[nodiscard]] bool isEmpty() const { return !read_ && fixed_.isEmpty(); }

private:
    QString fixed_;
    std::function<QString(const AppLocalizations &)> read_;
};

} // namespace mosalo
