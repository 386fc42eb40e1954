/*
 * Gives Qt Test a printable form of each record by passing its toString() text through one shared
 * template. The overloads are found by argument-dependent lookup, so they have to stay in the
 * records' own namespace.
 */
#pragma once

#include "models/project.h"

#include <QByteArray>

// Lets QCOMPARE print the records of a failed comparison in their text form.
namespace mosalo {

template <class Record>
char *recordText(const Record &value)
{
    // Qt Test releases the text with delete[], so it needs a qstrdup copy; the temporary byte
    // array is gone after this statement.
    return qstrdup(value.toString().toUtf8().constData());
}

inline char *toString(const PictureDimensions &value)
{
    return recordText(value);
}
inline char *toString(const WorkLogRecord &value)
{
    return recordText(value);
}
inline char *toString(const BagsRequiredRecord &value)
{
    return recordText(value);
}
inline char *toString(const BagsLeftRecord &value)
{
    return recordText(value);
}
inline char *toString(const ProgressImageRecord &value)
{
    return recordText(value);
}
inline char *toString(const ColourIssue &value)
{
    return recordText(value);
}
inline char *toString(const ProjectLeftovers &value)
{
    return recordText(value);
}
inline char *toString(const Project &value)
{
    return recordText(value);
}

} // namespace mosalo
