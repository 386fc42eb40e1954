/*
 * Adds a sink to the application logger's backend on construction and takes it out on destruction,
 * so what the backend hands its sinks in between is stored as level and text pairs in order of
 * arrival. The queries read that one list without changing it, and clearing it does not stop the
 * capture.
 */
#include "support/log_capture.h"

#include "utils/logger.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace mosalo::test {

struct LogCapture::Sink final : spdlog::sinks::base_sink<std::mutex> {
    std::vector<std::pair<Level, QString>> entries;

protected:
    void sink_it_(const spdlog::details::log_msg &msg) override
    {
        Level level = Level::trace;
        switch (msg.level) {
        case spdlog::level::trace:
            level = Level::trace;
            break;
        case spdlog::level::debug:
            level = Level::debug;
            break;
        case spdlog::level::info:
            level = Level::info;
            break;
        case spdlog::level::warn:
            level = Level::warning;
            break;
        // Both err and critical arrive here, so a critical line is found under Level::error.
        default:
            level = Level::error;
            break;
        }
        // The payload is the bare message, without a time or level prefix. It is a view that lasts
        // only for this call, hence the copy.
        entries.emplace_back(level,
            QString::fromUtf8(msg.payload.data(), static_cast<qsizetype>(msg.payload.size())));
    }
    void flush_() override { }
};

LogCapture::LogCapture()
    : sink_(std::make_shared<Sink>())
{
    logger().backend()->sinks().push_back(sink_);
}

LogCapture::~LogCapture()
{
    auto &sinks = logger().backend()->sinks();
    // Matches by pointer, so the logger's other sinks, another capture's included, stay in place.
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
}

QStringList LogCapture::lines(Level level) const
{
    QStringList result;
    for (const auto &[entryLevel, text] : sink_->entries) {
        if (entryLevel == level)
            result << text;
    }
    return result;
}

QStringList LogCapture::allLines() const
{
    QStringList result;
    for (const auto &entry : sink_->entries)
        result << entry.second;
    return result;
}

// The match is a case-sensitive substring, and an empty text counts all entries at the level.
int LogCapture::count(Level level, const QString &text) const
{
    return static_cast<int>(std::count_if(sink_->entries.begin(),
        sink_->entries.end(),
        [&](const auto &entry) { return entry.first == level && entry.second.contains(text); }));
}

void LogCapture::clear()
{
    sink_->entries.clear();
}

} // namespace mosalo::test
