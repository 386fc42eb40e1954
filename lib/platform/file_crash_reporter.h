#pragma once

#include "utils/crash_reporter.h"

#include <QMap>
#include <QString>

namespace mosalo {

// Writes each reported failure as one JSON file into a folder of the application data, with
// the reason, the error text, the stack where one is known, the custom keys and the user id.
class FileCrashReporter final : public CrashReporter {
public:
    explicit FileCrashReporter(QString folder);

    void recordError(const QString &error, const QString &stack, const QString &reason) override;
    void setUserIdentifier(const QString &userId) override;
    void setCustomKey(const QString &key, const QString &value) override;

    [[nodiscard]] const QString &folder() const { return folder_; }

private:
    QString folder_;
    QString userId_;
    QMap<QString, QString> customKeys_;
    int written_ = 0;
};

} // namespace mosalo
