#pragma once

#include <QString>

#include <memory>

namespace mosalo {

// Where unexpected failures are reported. Every call returns at once and never fails for the
// caller. instance() is the reporter the start-up put in with install(), or one that only logs.
class CrashReporter {
public:
    virtual ~CrashReporter() = default;

    // Installs whatever hooks the reporter needs; called once at start-up.
    virtual void start() { }
    virtual void recordError(const QString &error, const QString &stack, const QString &reason) = 0;
    virtual void setUserIdentifier(const QString &userId) = 0;
    virtual void setCustomKey(const QString &key, const QString &value) = 0;

    static CrashReporter &instance();
    // Makes `reporter` the one instance() answers with until the next call; null: the one that
    // only logs.
    static void install(std::shared_ptr<CrashReporter> reporter);
};

} // namespace mosalo
