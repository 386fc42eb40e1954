#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>

namespace mosalo {

// One ISO 4217 currency: its code and English name, with the symbol and number of decimals
// that amounts in it are written with. Two currencies are the same currency when their codes
// are equal; the name plays no part in equality or hashing.
class Currency final {
public:
    QString code;
    QString name;

    // True for exactly three capital letters A to Z, listed in the table or not.
    [[nodiscard]] static bool isCode(const QString &value);

    // The table entry for a listed code; a well-formed code outside the table becomes a
    // currency named after its code; anything else (absent, lower case, ...) is the US Dollar.
    [[nodiscard]] static Currency fromCode(const std::optional<QString> &code);

    // The currency used in an ISO 3166-1 region, in any letter case; absent for a region
    // without one.
    [[nodiscard]] static std::optional<Currency> ofRegion(const std::optional<QString> &region);

    // The built-in table, in ascending order of code.
    [[nodiscard]] static const QList<Currency> &all();
    // Every region code that has a currency, in no particular order.
    [[nodiscard]] static QStringList regions();

    // True when the code is one of the built-in table.
    [[nodiscard]] bool isListed() const;

    [[nodiscard]] QString symbol() const;
    [[nodiscard]] int decimalDigits() const;
    // The symbol, with one space after it when it ends in a letter or a full stop ("kr 12.00",
    // but "€12.00").
    [[nodiscard]] QString symbolBeforeAmount() const;
    // Fixed-point with decimalDigits() decimals, a full stop, no grouping; the last digit is
    // rounded on the exact binary value, a true tie going away from zero.
    [[nodiscard]] QString formatNumber(double amount) const;

    [[nodiscard]] QString toString() const;

    friend bool operator==(const Currency &a, const Currency &b) { return a.code == b.code; }
};

[[nodiscard]] size_t qHash(const Currency &currency, size_t seed = 0) noexcept;

} // namespace mosalo
