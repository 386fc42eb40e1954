#include "models/instant.h"

#include <QDebug>

namespace mosalo {

Instant::Instant(const QDateTime &value)
{
    if (!value.isValid())
        return;
    milliseconds_ = value.toMSecsSinceEpoch();
    kind_ = value.timeSpec() == Qt::UTC ? Kind::utc : Kind::local;
}

qint64 Instant::toMSecsSinceEpoch() const
{
    // An invalid QDateTime gives the epoch's local wall time read as UTC; keep that.
    if (!isValid())
        return QDateTime().toMSecsSinceEpoch();
    return milliseconds_;
}

QDateTime Instant::toDateTime() const
{
    if (!isValid())
        return {};
    return QDateTime::fromMSecsSinceEpoch(milliseconds_, isUtc() ? Qt::UTC : Qt::LocalTime);
}

QDebug operator<<(QDebug debug, const Instant &value)
{
    return debug << value.toDateTime();
}

} // namespace mosalo
