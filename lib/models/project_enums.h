#pragma once

#include "utils/stored_name.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace mosalo {

// The closed sets of values that describe a kit and its nested records. The enumerators keep
// the spelling of their stored names, mixed case included, and are declared in index order.
// Changing a stored name (or the order) breaks existing data: JSON documents, SQL rows, stock
// columns and saved filter choices all hold these names.

enum class ProjectStatusTypes {
    wishList,
    notReceived,
    receivedNotStarted,
    started,
    onHold,
    completedKept,
    completedSold,
    completedGifted,
    abandoned,
};

// Also the tie-break order wherever drill types are sorted.
enum class DrillType { Round, Square, Special, CrystalRound, CrystalSquare, CrystalSpecial };

enum class FullOrPartialDrillType { Full, Partial };

enum class SizeMeasureUnit { inch, cm };

enum class ColourIssueType { missing, notEnough };

enum class ColourIssueResolution { spares, manual };

// The stored name of a value: exactly its declared name ("CrystalRound", "wishList").
[[nodiscard]] QString toStoredName(ProjectStatusTypes value);
[[nodiscard]] QString toStoredName(DrillType value);
[[nodiscard]] QString toStoredName(FullOrPartialDrillType value);
[[nodiscard]] QString toStoredName(SizeMeasureUnit value);
[[nodiscard]] QString toStoredName(ColourIssueType value);
[[nodiscard]] QString toStoredName(ColourIssueResolution value);

// The text form of a value: the enum's name, a full stop and the stored name
// ("DrillType.CrystalRound"). Not called toString: QtTest finds free toString overloads by
// argument-dependent lookup and expects them to return char *.
[[nodiscard]] QString toTextForm(ProjectStatusTypes value);
[[nodiscard]] QString toTextForm(DrillType value);
[[nodiscard]] QString toTextForm(FullOrPartialDrillType value);
[[nodiscard]] QString toTextForm(SizeMeasureUnit value);
[[nodiscard]] QString toTextForm(ColourIssueType value);
[[nodiscard]] QString toTextForm(ColourIssueResolution value);

// Every value of the enum, in declaration order.
template <class E>
[[nodiscard]] const QList<E> &enumValues();

// The stored names of every value, in declaration order.
template <class E>
[[nodiscard]] QStringList supportedStoredNames();

// The value stored under exactly this name (case-sensitive), or none. Never logs.
template <class E>
[[nodiscard]] std::optional<E> findByStoredName(const QString &name);

// fromStoredName<E> (utils/stored_name.h) of these enums is the strict lookup of the JSON
// readers: the value stored under exactly this name; otherwise it throws std::invalid_argument
// naming the value and listing the supported names.

// The message of a failed strict lookup, `shownValue` being the offending value as written in
// the message (the JSON readers pass non-text values such as null through it).
template <class E>
[[nodiscard]] QString unsupportedStoredNameMessage(const QString &shownValue);

#define MOSALO_DECLARE_STORED_ENUM(E)                                                              \
    template <>                                                                                    \
    const QList<E> &enumValues<E>();                                                               \
    template <>                                                                                    \
    QStringList supportedStoredNames<E>();                                                         \
    template <>                                                                                    \
    std::optional<E> findByStoredName<E>(const QString &name);                                     \
    template <>                                                                                    \
    E fromStoredName<E>(const QString &name);                                                      \
    template <>                                                                                    \
    QString unsupportedStoredNameMessage<E>(const QString &shownValue);

MOSALO_DECLARE_STORED_ENUM(ProjectStatusTypes)
MOSALO_DECLARE_STORED_ENUM(DrillType)
MOSALO_DECLARE_STORED_ENUM(FullOrPartialDrillType)
MOSALO_DECLARE_STORED_ENUM(SizeMeasureUnit)
MOSALO_DECLARE_STORED_ENUM(ColourIssueType)
MOSALO_DECLARE_STORED_ENUM(ColourIssueResolution)

#undef MOSALO_DECLARE_STORED_ENUM

// The lenient lookups of the saved filter choices. Unlike fromStoredName they never throw: a
// name that matches no value (case-sensitively) is logged at error level and gives the fallback.

namespace ProjectStatusTypeBuilder {
[[nodiscard]] QString rawStringValue(ProjectStatusTypes value);
// Falls back to notReceived.
[[nodiscard]] ProjectStatusTypes fromString(const QString &text);
// True for the three completed statuses and abandoned.
[[nodiscard]] bool isEnded(ProjectStatusTypes value);
} // namespace ProjectStatusTypeBuilder

namespace DrillTypeBuilder {
[[nodiscard]] QString rawStringValue(DrillType value);
// Falls back to Square.
[[nodiscard]] DrillType fromString(const QString &text);
// The display titles ("Crystal Round").
[[nodiscard]] const QMap<DrillType, QString> &titlesMapping();
// The display title, or "UNKNOWN" for a value the mapping lacks.
[[nodiscard]] QString readableString(DrillType value);
} // namespace DrillTypeBuilder

namespace FullOrPartialDrillTypeBuilder {
[[nodiscard]] QString rawStringValue(FullOrPartialDrillType value);
// Falls back to Full.
[[nodiscard]] FullOrPartialDrillType fromString(const QString &text);
} // namespace FullOrPartialDrillTypeBuilder

namespace SizeMeasureBuilder {
[[nodiscard]] QString rawStringValue(SizeMeasureUnit value);
// Falls back to inch (while a canvas size without a unit reads as cm).
[[nodiscard]] SizeMeasureUnit fromString(const QString &text);
} // namespace SizeMeasureBuilder

} // namespace mosalo
