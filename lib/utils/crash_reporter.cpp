/*
 * Holds one replaceable reporter and, while none is installed, falls back to one that logs the
 * error with its reason.
 */
#include "utils/crash_reporter.h"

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

std::shared_ptr<CrashReporter> &installed()
{
    static std::shared_ptr<CrashReporter> reporter;
    return reporter;
}

} // namespace

CrashReporter &CrashReporter::instance()
{
    static LoggingCrashReporter fallback;
    if (CrashReporter *reporter = installed().get())
        return *reporter;
    return fallback;
}

// Drops the slot's share of the previous reporter, so a reference taken earlier from instance() is
// good only while someone else still owns it.
void CrashReporter::install(std::shared_ptr<CrashReporter> reporter)
{
    installed() = std::move(reporter);
}

} // namespace mosalo
