/*
 * Logs a reported failure and writes it as indented JSON to a new file in the report folder. The
 * user id and custom keys stay in memory once set and go into the reports made afterwards, so they
 * have to be set before the failure they should describe. A report that cannot be written ends as
 * a warning in the log, and a std::exception raised while building it is caught here instead of
 * reaching the caller.
 */
#include "platform/file_crash_reporter.h"

#include "utils/clock.h"
#include "utils/json.h"
#include "utils/logger.h"

#include <QDir>
#include <QSaveFile>

namespace mosalo {

FileCrashReporter::FileCrashReporter(QString folder)
    : folder_(std::move(folder))
{
}

void FileCrashReporter::recordError(
    const QString &error, const QString &stack, const QString &reason)
{
    logger().e(QStringLiteral("Recording a crash report (%1): %2").arg(reason, error));
    try {
        const QDateTime now = appClock().now().toUTC();
        Json keys = Json::object();
        for (auto it = customKeys_.cbegin(); it != customKeys_.cend(); ++it)
            keys[it.key().toStdString()] = it.value().toStdString();
        Json report = {
            { "time", now.toString(Qt::ISODateWithMs).toStdString() },
            { "reason", reason.toStdString() },
            { "error", error.toStdString() },
            { "stack", stack.isEmpty() ? Json() : Json(stack.toStdString()) },
            { "userId", userId_.isEmpty() ? Json() : Json(userId_.toStdString()) },
            { "customKeys", keys },
        };
        if (!QDir().mkpath(folder_)) {
            logger().w(QStringLiteral("Could not create the crash report folder ") + folder_);
            return;
        }
        // Two reports of the same millisecond share the time part and differ only in the counter,
        // as in 090507042-1.json and 090507042-2.json.
        const QString name = QStringLiteral("crash-%1-%2.json")
                                 .arg(now.toString(QStringLiteral("yyyyMMdd-HHmmsszzz")))
                                 .arg(++written_);
        // QSaveFile writes to a temporary file and renames it on commit(), so a failed write
        // leaves no half report under the final name.
        QSaveFile file(QDir(folder_).filePath(name));
        if (!file.open(QIODevice::WriteOnly)) {
            logger().w(QStringLiteral("Could not write the crash report ") + file.fileName());
            return;
        }
        const std::string text = report.dump(2);
        file.write(text.data(), static_cast<qint64>(text.size()));
        if (!file.commit())
            logger().w(QStringLiteral("Could not write the crash report ") + file.fileName());
    } catch (const std::exception &e) {
        logger().w(std::string("Could not write a crash report: ") + e.what());
    }
}

void FileCrashReporter::setUserIdentifier(const QString &userId)
{
    userId_ = userId;
}

void FileCrashReporter::setCustomKey(const QString &key, const QString &value)
{
    customKeys_.insert(key, value);
}

} // namespace mosalo
