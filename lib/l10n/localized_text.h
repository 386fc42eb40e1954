#pragma once

#include <QString>

#include <concepts>
#include <functional>
#include <type_traits>

class QObject;

namespace mosalo {

class AppLocalizations;

namespace detail {

// The catalogue class a reader takes: the class of a member, the parameter of a function or of
// a lambda. A feature's reader takes its area's class (`&ProjectsTexts::projectName`).
template <class Read>
struct ReaderTexts {
};
template <class Result, class Texts>
struct ReaderTexts<Result (Texts::*)() const> {
    using type = Texts;
};
template <class Result, class Texts>
struct ReaderTexts<Result (*)(const Texts &)> {
    using type = Texts;
};
template <class Result, class Lambda, class Texts>
struct ReaderTexts<Result (Lambda::*)(const Texts &) const> {
    using type = Texts;
};
template <class Read>
requires requires
{
    &Read::operator();
}
struct ReaderTexts<Read> : ReaderTexts<decltype(&Read::operator())> { };

} // namespace detail

// A text a caller hands to a view: fixed, or read from the catalogue each time the view sets its
// texts, so that it follows a change of language. Any callable taking the catalogue or a
// feature area's part of it will do, a member of either too:
// `LocalizedText(&AppLocalizations::ok)`, `LocalizedText(&StatsTexts::statsTitle)`.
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

    // A reader of an area's texts reads the area's part of the installed catalogue, which every
    // language class has.
    template <class Read, class Texts = typename detail::ReaderTexts<Read>::type>
    requires(!std::is_invocable_v<const Read &,
                 const AppLocalizations &> && std::derived_from<Texts, AppLocalizations>)
        LocalizedText(Read read) // NOLINT: a reader is a LocalizedText
        : read_([read = std::move(read)](const AppLocalizations &l10n) {
            return std::invoke(read, dynamic_cast<const Texts &>(l10n));
        })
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
