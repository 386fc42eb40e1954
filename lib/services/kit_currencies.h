#pragma once

#include "models/currency.h"

#include <QList>

namespace mosalo {
class MosaSharedPreferences;
class Project;

// The currency of every amount of the kit: its own, or the default currency of `preferences`
// when it has none.
[[nodiscard]] Currency currencyOf(const Project &project, const MosaSharedPreferences &preferences);
// The kit's own currency, or `fallback` (the display currency) when it has none.
[[nodiscard]] Currency currencyOf(const Project &project, const Currency &fallback);

// The currencies the kits name themselves, most used first; equal counts in code order. Kits
// without a currency of their own do not count.
[[nodiscard]] QList<Currency> currenciesUsedOn(const QList<Project> &projects);

} // namespace mosalo
