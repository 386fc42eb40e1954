#include "utils/crash_reporter.h"

#include "utils/locator.h"
#include "utils/logger.h"

namespace mosalo {

namespace {
class LoggingCrashReporter final : public CrashReporter {
public:
    void recordError(const QString &error, const QString &, const QString &reason) override
    {
        logger().e(QStringLiteral("Unexpected failure (%1): %2").arg(reason, error));
    }
    void setUserIdentifier(const QString &) override { }
    void setCustomKey(const QString &, const QString &) override { }
};
} // namespace

CrashReporter &CrashReporter::instance()
{
    static LoggingCrashReporter fallback;
    if (CrashReporter *registered = locator().find<CrashReporter>())
        return *registered;
    return fallback;
}

} // namespace mosalo
