#pragma once

#include <QString>

#include <memory>
#include <string>
#include <string_view>

namespace spdlog {
class logger;
}

namespace mosalo {

// A log message: a plain English sentence with the value appended.
class LogText {
public:
    LogText(const char *text)
        : text_(text ? text : "")
    {
    }
    LogText(std::string_view text)
        : text_(text)
    {
    }
    LogText(const std::string &text)
        : text_(text)
    {
    }
    LogText(const QString &text)
        : text_(text.toStdString())
    {
    }
    [[nodiscard]] const std::string &text() const { return text_; }

private:
    std::string text_;
};

// The program's one logger. Debug builds print to the console; release builds print nothing.
// Logging never throws into the caller.
class Logger final {
public:
    Logger();
    ~Logger();
    Logger(const Logger &) = delete;
    Logger &operator=(const Logger &) = delete;

    void t(const LogText &message);
    void d(const LogText &message);
    void i(const LogText &message);
    void w(const LogText &message);
    void e(const LogText &message);

    // The underlying spdlog logger, for attaching further sinks (tests capture lines this way).
    [[nodiscard]] std::shared_ptr<spdlog::logger> backend() const;

private:
    std::shared_ptr<spdlog::logger> backend_;
};

Logger &logger();

} // namespace mosalo
