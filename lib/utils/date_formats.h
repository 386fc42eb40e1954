#pragma once

#include <QString>

#include <utility>

class QDate;

namespace mosalo {

// The two shared date formats, written in the current default locale.
// dateFormatter: "MMMM dd, yyyy" ("May 01, 2024"); shortDateFormatter: "MMM dd, yyyy".
class DateFormat final {
public:
    explicit DateFormat(QString pattern)
        : pattern_(std::move(pattern))
    {
    }
    [[nodiscard]] QString format(const QDate &date) const;
    [[nodiscard]] const QString &pattern() const { return pattern_; }

private:
    QString pattern_;
};

[[nodiscard]] const DateFormat &dateFormatter();
[[nodiscard]] const DateFormat &shortDateFormatter();

} // namespace mosalo
