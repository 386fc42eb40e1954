/*
 * Passes each message at its level to one spdlog logger, whose first sinks are chosen at compile
 * time; all five methods go through write(), which holds back exceptions.
 */
#include "utils/logger.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace mosalo {

Logger::Logger()
{
    std::vector<spdlog::sink_ptr> sinks;
#ifndef NDEBUG
    sinks.push_back(std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
#endif
    // With NDEBUG the sink list is empty, so messages go nowhere until a sink is attached through
    // backend().
    backend_ = std::make_shared<spdlog::logger>("mosalo", sinks.begin(), sinks.end());
    backend_->set_pattern("%H:%M:%S.%e %^%-5l%$ %v");
    // spdlog starts a logger at info, which would drop the messages of t() and d().
    backend_->set_level(spdlog::level::trace);
}

Logger::~Logger() = default;

namespace {
void write(spdlog::logger &backend, spdlog::level::level_enum level, const LogText &message)
{
    try {
        backend.log(level, message.text());
    } catch (...) {
        // A failing sink must never reach the code that logged.
    }
}
} // namespace

void Logger::t(const LogText &message)
{
    write(*backend_, spdlog::level::trace, message);
}
void Logger::d(const LogText &message)
{
    write(*backend_, spdlog::level::debug, message);
}
void Logger::i(const LogText &message)
{
    write(*backend_, spdlog::level::info, message);
}
void Logger::w(const LogText &message)
{
    write(*backend_, spdlog::level::warn, message);
}
void Logger::e(const LogText &message)
{
    write(*backend_, spdlog::level::err, message);
}

std::shared_ptr<spdlog::logger> Logger::backend() const
{
    return backend_;
}

Logger &logger()
{
    static Logger instance;
    return instance;
}

} // namespace mosalo
