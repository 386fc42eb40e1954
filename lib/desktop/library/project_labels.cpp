/*
 * Builds the short texts that describe a kit from its optional fields, leaving out what is
 * unknown. The two labels that mention colours take the count from one rounding helper, so they
 * agree on it, and the meta label reuses the size label as its first part. No state is kept
 * between calls.
 */
#include "desktop/library/project_labels.h"

#include "l10n/app_localizations.h"
#include "models/project.h"
#include "utils/number_format.h"
#include "widgets/localized_texts.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace mosalo {

namespace {

// The kit's number of colours rounded to a whole number; 0 when unknown or not a number.
qint64 roundedColors(const Project &kit)
{
    const std::optional<double> colors = kit->numberOfColors;
    if (!colors || !std::isfinite(*colors))
        return 0;
    // The clamp keeps the value inside the range of qint64, outside which llround has no defined
    // result. Negative numbers stay negative, so callers test for more than zero.
    return std::llround(std::clamp(*colors, -1e15, 1e15));
}

} // namespace

QString compactNumber(double value)
{
    // Below 1e15 a double holds whole numbers exactly, so the cast loses nothing.
    if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

std::optional<QString> projectDimensionsLabel(
    const AppLocalizations &l10n, const std::optional<PictureDimensions> &dimensions)
{
    if (!dimensions || !dimensions->width || !dimensions->height)
        return std::nullopt;
    const QString unit
        = dimensions->measureUnit == SizeMeasureUnit::cm ? l10n.unitCm() : l10n.unitInch();
    return removeDecimalZeroFormat(dimensions->width) + QStringLiteral(" × ")
        + removeDecimalZeroFormat(dimensions->height) + QLatin1Char(' ') + unit;
}

std::optional<QString> paletteShortfallLabel(const AppLocalizations &l10n, const Project &kit)
{
    const qint64 colors = roundedColors(kit);
    const qint64 added = kit->bagsRequired.size();
    // With 11.6 colours the kit counts as 12: 11 bags give a label, 12 give none.
    if (colors <= 0 || added >= colors)
        return std::nullopt;
    return l10n.colorsAddedOfKit(added, colors);
}

QString projectMetaLabel(const AppLocalizations &l10n, const Project &kit)
{
    QStringList parts;
    if (const std::optional<QString> size = projectDimensionsLabel(l10n, kit->dimensions))
        parts << *size;
    parts << FilterLocalizations::drillTypeTitle(l10n, kit->drillType);
    if (const qint64 colors = roundedColors(kit); colors > 0)
        parts << l10n.colorsCountShort(colors);
    return parts.join(QStringLiteral(" · "));
}

} // namespace mosalo
