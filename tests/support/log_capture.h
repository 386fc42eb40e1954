#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace mosalo::test {

// Records every line logged while it lives, so that a test can check what was reported.
class LogCapture final {
public:
    enum class Level { trace, debug, info, warning, error };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    [[nodiscard]] QStringList lines(Level level) const;
    [[nodiscard]] QStringList allLines() const;
    // The number of lines at `level` that contain `text`.
    [[nodiscard]] int count(Level level, const QString &text) const;
    void clear();

    struct Sink;

private:
    std::shared_ptr<Sink> sink_;
};

} // namespace mosalo::test
