#include "utils/local_time_zone.h"

#include <QFileInfo>
#include <QtGlobal>

namespace mosalo {

void pinLocalTimeZone()
{
#ifdef Q_OS_LINUX
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    if (QFileInfo::exists(QStringLiteral("/etc/localtime")))
        qputenv("TZ", ":/etc/localtime");
#endif
}

} // namespace mosalo
