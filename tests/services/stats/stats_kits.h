#pragma once

#include "models/currency.h"
#include "models/project.h"
#include "models/work_log_record.h"
#include "services/stats/stats_rules.h"
#include "support/metatypes.h"

#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QTime>

#include <chrono>
#include <limits>
#include <optional>

namespace mosalo::test {

// Small builders for the statistics' tests. Dates are local wall-clock times.

// Figures no sound kit holds, for the checks that a broken amount stays out of the sums.
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInfinity = std::numeric_limits<double>::infinity();

inline const Currency kUsd = Currency::fromCode(QStringLiteral("USD"));

inline QDateTime localAt(
    int year, int month, int day, int hour = 12, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime);
}

// A session of `duration` from `start`, without an active duration.
inline WorkLogRecord sessionAt(const QDateTime &start, std::chrono::milliseconds duration)
{
    WorkLogRecord session;
    session.recordId = QStringLiteral("s%1").arg(start.toMSecsSinceEpoch());
    session.timeStarted = start;
    session.timeEnded = start.addMSecs(duration.count());
    return session;
}

inline Project kitWith(ProjectStatusTypes status)
{
    return Project::createEmptyProject(status);
}

// A square kit finished at `finished` with `drills` typed and one session of `worked`.
inline Project finishedKit(const QDateTime &finished,
    double drills,
    std::chrono::milliseconds worked,
    DrillType drillType = DrillType::Square)
{
    Project kit = kitWith(ProjectStatusTypes::completedKept);
    kit.edit().dateFinished = finished;
    kit.edit().numberOfDrills = drills;
    kit.edit().drillType = drillType;
    kit.edit().workLogRecords = { sessionAt(finished.addDays(-1), worked) };
    return kit;
}

inline PictureDimensions canvas(double width, double height, SizeMeasureUnit unit)
{
    PictureDimensions dimensions;
    dimensions.width = width;
    dimensions.height = height;
    dimensions.measureUnit = unit;
    return dimensions;
}

} // namespace mosalo::test

Q_DECLARE_METATYPE(mosalo::Project)
Q_DECLARE_METATYPE(mosalo::PictureDimensions)
Q_DECLARE_METATYPE(mosalo::StatsPeriod)
