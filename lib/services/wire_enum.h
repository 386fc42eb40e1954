#pragma once

#include <QLatin1String>
#include <QString>
#include <QtGlobal>

#include <array>
#include <cstddef>
#include <optional>

namespace mosalo {

// The enumerations that travel to and from the maker's web services keep, for each value, its
// name in code and its wire text in one table; the functions below and the definition macro read
// such a table.

// The value whose wire text is exactly `text` (letter case counts), or none; specialised for each
// enumeration by MOSALO_DECLARE_WIRE_ENUM.
template <class E>
[[nodiscard]] std::optional<E> fromWireText(const QString &text);

// One value of an enumeration: the value, its name in code and its wire text.
template <class E>
struct WireNamed {
    E value;
    const char *name;
    const char *wire;
};

template <class E, std::size_t N>
[[nodiscard]] const WireNamed<E> &wireEntryOf(const std::array<WireNamed<E>, N> &table, E value)
{
    for (const auto &entry : table) {
        if (entry.value == value)
            return entry;
    }
    Q_ASSERT(false);
    return table.front();
}

// The value whose wire text is exactly `text`, or none.
template <class E, std::size_t N>
[[nodiscard]] std::optional<E> wireValueOf(
    const std::array<WireNamed<E>, N> &table, const QString &text)
{
    for (const auto &entry : table) {
        if (text == QLatin1String(entry.wire))
            return entry.value;
    }
    return std::nullopt;
}

} // namespace mosalo

// Declares toWireText, valueName, toTextForm and fromWireText<E> of enumeration E, inside
// namespace mosalo.
#define MOSALO_DECLARE_WIRE_ENUM(E)                                                                \
    [[nodiscard]] QString toWireText(E value);                                                     \
    [[nodiscard]] QString valueName(E value);                                                      \
    [[nodiscard]] QString toTextForm(E value);                                                     \
    template <>                                                                                    \
    std::optional<E> fromWireText<E>(const QString &text);

// Defines toWireText, valueName, toTextForm ("<Enumeration>.<value name>") and the
// fromWireText<E> specialisation of enumeration E from its table, inside namespace mosalo.
#define MOSALO_DEFINE_WIRE_ENUM(E, table)                                                          \
    QString toWireText(E value)                                                                    \
    {                                                                                              \
        return QString::fromLatin1(wireEntryOf(table, value).wire);                                \
    }                                                                                              \
    QString valueName(E value)                                                                     \
    {                                                                                              \
        return QString::fromLatin1(wireEntryOf(table, value).name);                                \
    }                                                                                              \
    QString toTextForm(E value)                                                                    \
    {                                                                                              \
        return QStringLiteral(#E ".") + valueName(value);                                          \
    }                                                                                              \
    template <>                                                                                    \
    std::optional<E> fromWireText<E>(const QString &text)                                          \
    {                                                                                              \
        return wireValueOf(table, text);                                                           \
    }
