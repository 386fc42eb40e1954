/*
 * Converts the enums of a kit to and from their stored names with one set of templates driven by a
 * name table for each enum. An EnumNames specialisation supplies the type name and an array in
 * which a name's position is the enumerator's value; writing indexes that array and reading
 * searches it. One macro turns the templates into the exported functions of each enum. The builder
 * namespaces add lookups that log and fall back where the strict lookup throws, and the facts that
 * concern a single enum, such as which statuses are ended.
 */
#include "models/project_enums.h"

#include "utils/logger.h"

#include <stdexcept>

namespace mosalo {

namespace {

// The name of each enum and the stored names of its values, indexed by the value.
template <class E>
struct EnumNames;

// Positions must follow the enumerators: started has the value 3, so names[3] must be "started".
// Swapping two entries still compiles, but existing data would then read back as the wrong status.
template <>
struct EnumNames<ProjectStatusTypes> {
    static constexpr const char *typeName = "ProjectStatusTypes";
    static constexpr const char *names[] = {
        "wishList",
        "notReceived",
        "receivedNotStarted",
        "started",
        "onHold",
        "completedKept",
        "completedSold",
        "completedGifted",
        "abandoned",
    };
};

// These are storage names, not display titles: "CrystalRound" has no space here, while
// titlesMapping shows "Crystal Round".
template <>
struct EnumNames<DrillType> {
    static constexpr const char *typeName = "DrillType";
    static constexpr const char *names[] = {
        "Round",
        "Square",
        "Special",
        "CrystalRound",
        "CrystalSquare",
        "CrystalSpecial",
    };
};

template <>
struct EnumNames<FullOrPartialDrillType> {
    static constexpr const char *typeName = "FullOrPartialDrillType";
    static constexpr const char *names[] = { "Full", "Partial" };
};

template <>
struct EnumNames<SizeMeasureUnit> {
    static constexpr const char *typeName = "SizeMeasureUnit";
    static constexpr const char *names[] = { "inch", "cm" };
};

template <>
struct EnumNames<ColourIssueType> {
    static constexpr const char *typeName = "ColourIssueType";
    static constexpr const char *names[] = { "missing", "notEnough" };
};

template <>
struct EnumNames<ColourIssueResolution> {
    static constexpr const char *typeName = "ColourIssueResolution";
    static constexpr const char *names[] = { "spares", "manual" };
};

// The table's length stands for the number of values, so the loops and the range check below
// follow the table, not the enum. An enumerator added without a name would print as unknown(n) and
// be absent from valuesOf and find.
template <class E>
constexpr int valueCount()
{
    return static_cast<int>(std::size(EnumNames<E>::names));
}

template <class E>
QString storedNameOf(E value)
{
    // The range is checked before the array is read. A DrillType cast from 6 is one past the last
    // name and gives "unknown(6)", a text that find does not match, so it cannot be read back.
    const int index = static_cast<int>(value);
    if (index < 0 || index >= valueCount<E>())
        return QStringLiteral("unknown(%1)").arg(index); // only reachable through a bad cast
    return QString::fromLatin1(EnumNames<E>::names[index]);
}

template <class E>
QString textFormOf(E value)
{
    return QString::fromLatin1(EnumNames<E>::typeName) + QLatin1Char('.') + storedNameOf(value);
}

template <class E>
const QList<E> &valuesOf()
{
    // Built on the first call for each enum and kept for the rest of the program, which is why a
    // reference can be returned. The language makes this initialisation safe when several threads
    // arrive at once.
    static const QList<E> values = [] {
        QList<E> all;
        // The cast from the index works because the enumerators have no explicit values: they
        // start at 0 and run without gaps. Giving one an explicit value would break this and the
        // table lookup.
        for (int i = 0; i < valueCount<E>(); ++i)
            all.append(static_cast<E>(i));
        return all;
    }();
    return values;
}

// Compares the whole text exactly, so "square", " Square" and an empty text all give none. Both
// the strict and the lenient lookup go through here and differ only in how they handle none.
template <class E>
std::optional<E> find(const QString &name)
{
    for (int i = 0; i < valueCount<E>(); ++i) {
        if (name == QLatin1String(EnumNames<E>::names[i]))
            return static_cast<E>(i);
    }
    return std::nullopt;
}

template <class E>
QStringList namesOf()
{
    QStringList names;
    for (const char *name : EnumNames<E>::names)
        names.append(QString::fromLatin1(name));
    return names;
}

template <class E>
QString unsupportedMessage(const QString &shownValue)
{
    // For "Oval" as a DrillType this reads: `Oval` is not one of the supported DrillType values:
    // Round, Square, and so on. Passing all three texts to one arg call fills the markers in a
    // single pass, so a "%2" inside the shown value stays as it is; chained calls would replace
    // it.
    return QStringLiteral("`%1` is not one of the supported %2 values: %3")
        .arg(shownValue, QString::fromLatin1(EnumNames<E>::typeName), namesOf<E>().join(", "));
}

// Throws std::invalid_argument with the message as UTF-8, so an unknown name cannot pass silently
// as some default.
template <class E>
E strictLookup(const QString &name)
{
    if (const auto value = find<E>(name))
        return *value;
    throw std::invalid_argument(unsupportedMessage<E>(name).toStdString());
}

template <class E>
E lenientLookup(const QString &text, E fallback)
{
    if (const auto value = find<E>(text))
        return *value;
    // The log line holds both the rejected text and the value used instead, because the caller
    // gets an ordinary enum value and cannot tell a fallback from a match.
    logger().e(QStringLiteral("Unknown %1 name, using %2 instead: %3")
                   .arg(QString::fromLatin1(EnumNames<E>::typeName), storedNameOf(fallback), text));
    return fallback;
}

} // namespace

// The templates above are local to this source file, so other files reach them through these
// non-template overloads and explicit specialisations. The header declares the same set with its
// own macro; a new enum needs a name table and a line in both lists.
#define MOSALO_DEFINE_STORED_ENUM(E)                                                               \
    QString toStoredName(E value)                                                                  \
    {                                                                                              \
        return storedNameOf(value);                                                                \
    }                                                                                              \
    QString toTextForm(E value)                                                                    \
    {                                                                                              \
        return textFormOf(value);                                                                  \
    }                                                                                              \
    template <>                                                                                    \
    const QList<E> &enumValues<E>()                                                                \
    {                                                                                              \
        return valuesOf<E>();                                                                      \
    }                                                                                              \
    template <>                                                                                    \
    QStringList supportedStoredNames<E>()                                                          \
    {                                                                                              \
        return namesOf<E>();                                                                       \
    }                                                                                              \
    template <>                                                                                    \
    std::optional<E> findByStoredName<E>(const QString &name)                                      \
    {                                                                                              \
        return find<E>(name);                                                                      \
    }                                                                                              \
    template <>                                                                                    \
    E fromStoredName<E>(const QString &name)                                                       \
    {                                                                                              \
        return strictLookup<E>(name);                                                              \
    }                                                                                              \
    template <>                                                                                    \
    QString unsupportedStoredNameMessage<E>(const QString &shownValue)                             \
    {                                                                                              \
        return unsupportedMessage<E>(shownValue);                                                  \
    }

MOSALO_DEFINE_STORED_ENUM(ProjectStatusTypes)
MOSALO_DEFINE_STORED_ENUM(DrillType)
MOSALO_DEFINE_STORED_ENUM(FullOrPartialDrillType)
MOSALO_DEFINE_STORED_ENUM(SizeMeasureUnit)
MOSALO_DEFINE_STORED_ENUM(ColourIssueType)
MOSALO_DEFINE_STORED_ENUM(ColourIssueResolution)

#undef MOSALO_DEFINE_STORED_ENUM

namespace ProjectStatusTypeBuilder {

// The stored name is the text form without the enum's name and its full stop.
QString rawStringValue(ProjectStatusTypes value)
{
    return toStoredName(value);
}

// "started" gives started, while "Started" is logged and gives notReceived.
ProjectStatusTypes fromString(const QString &text)
{
    return lenientLookup(text, ProjectStatusTypes::notReceived);
}

bool isEnded(ProjectStatusTypes value)
{
    // Lists each status without a default label, so that a compiler with switch warnings on can
    // point out a new status that has not been sorted into ended or not ended.
    switch (value) {
    case ProjectStatusTypes::completedKept:
    case ProjectStatusTypes::completedSold:
    case ProjectStatusTypes::completedGifted:
    case ProjectStatusTypes::abandoned:
        return true;
    case ProjectStatusTypes::wishList:
    case ProjectStatusTypes::notReceived:
    case ProjectStatusTypes::receivedNotStarted:
    case ProjectStatusTypes::started:
    case ProjectStatusTypes::onHold:
        return false;
    }
    // Reached only by a value outside the enum, which counts as not ended.
    return false;
}

} // namespace ProjectStatusTypeBuilder

namespace DrillTypeBuilder {

QString rawStringValue(DrillType value)
{
    return toStoredName(value);
}

// Takes stored names, not titles: "Crystal Round" with its space is logged and gives Square.
DrillType fromString(const QString &text)
{
    return lenientLookup(text, DrillType::Square);
}

// QMap keeps its keys sorted, so iterating gives the titles in enumerator order, Round first,
// however the entries are written here.
const QMap<DrillType, QString> &titlesMapping()
{
    static const QMap<DrillType, QString> titles {
        { DrillType::Round, QStringLiteral("Round") },
        { DrillType::Square, QStringLiteral("Square") },
        { DrillType::Special, QStringLiteral("Special") },
        { DrillType::CrystalRound, QStringLiteral("Crystal Round") },
        { DrillType::CrystalSquare, QStringLiteral("Crystal Square") },
        { DrillType::CrystalSpecial, QStringLiteral("Crystal Special") },
    };
    return titles;
}

// Looking up with a default leaves the shared map unchanged when the value has no title.
QString readableString(DrillType value)
{
    return titlesMapping().value(value, QStringLiteral("UNKNOWN"));
}

} // namespace DrillTypeBuilder

namespace FullOrPartialDrillTypeBuilder {

QString rawStringValue(FullOrPartialDrillType value)
{
    return toStoredName(value);
}

FullOrPartialDrillType fromString(const QString &text)
{
    return lenientLookup(text, FullOrPartialDrillType::Full);
}

} // namespace FullOrPartialDrillTypeBuilder

namespace SizeMeasureBuilder {

QString rawStringValue(SizeMeasureUnit value)
{
    return toStoredName(value);
}

// The unit can change on a failed match: "CM" is not "cm", so it gives inch.
SizeMeasureUnit fromString(const QString &text)
{
    return lenientLookup(text, SizeMeasureUnit::inch);
}

} // namespace SizeMeasureBuilder

} // namespace mosalo
