#pragma once

#include <QString>
#include <QStringList>

#include <concepts>
#include <optional>

namespace mosalo {

// The value forms the preference store keeps. A time stamp is a whole number of milliseconds
// since the Unix epoch.
template <class T, class... Options>
concept OneOf = (std::same_as<T, Options> || ...);
template <class T>
concept PreferenceValue = OneOf<T, QString, qint64, bool, QStringList>;

// One setting of the device: the name it is stored under and the value it has while nothing is
// stored. Each is declared once, next to the feature that owns it, and read and written through
// MosaSharedPreferences::get and set. The name and the form are what users' files hold: changing
// either loses what was saved.
template <class T>
struct Preference {
    static_assert(
        PreferenceValue<T>, "a preference keeps a text, a whole number, a flag or a list");
    QString name;
    T defaultValue {};
};

// A setting without a default: absent until it is written, removed when it is written absent.
template <PreferenceValue T>
struct Preference<std::optional<T>> {
    QString name;
};

// A setting kept once per id (an account's uid, say): the stored name is `prefix` followed by
// the id.
template <class T>
struct PreferenceFamily {
    QString prefix;
    T defaultValue {};

    [[nodiscard]] Preference<T> of(const QString &id) const
    {
        return { prefix + id, defaultValue };
    }
};

// Settings of the signed-in account rather than of the device: deleting the account removes
// them (MosaSharedPreferences::clearAccountScopedPrefs). A feature declares one by wrapping its
// declaration, `inline const auto kTier = accountScoped(Preference<...> { ... });`. Of a family
// only the deleted account's own setting (the prefix followed by its uid) goes.
void markAccountScopedName(const QString &name);
void markAccountScopedPrefix(const QString &prefix);

template <class T>
[[nodiscard]] Preference<T> accountScoped(Preference<T> preference)
{
    markAccountScopedName(preference.name);
    return preference;
}

template <class T>
[[nodiscard]] PreferenceFamily<T> accountScoped(PreferenceFamily<T> family)
{
    markAccountScopedPrefix(family.prefix);
    return family;
}

} // namespace mosalo
