/*
 * Drives the crash reporter against a real temporary folder and reads the outcome back from disk
 * and from the captured log. A recorded error must become one JSON report and one error line, and
 * a folder that cannot be made must cost the caller no more than a warning.
 */
#include "platform/file_crash_reporter.h"
#include "support/log_capture.h"
#include "support/test_registry.h"
#include "utils/json.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace mosalo;

class FileCrashReporterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writesOneReportFileWithKeysAndUser()
    {
        QTemporaryDir dir;
        // Neither level of this folder exists yet, so the reporter has to create the whole path
        // itself.
        const QString folder = dir.filePath("reports/crash");
        FileCrashReporter reporter(folder);
        reporter.setUserIdentifier("user-1");
        reporter.setCustomKey("sync_mode", "powersync");
        // Capturing starts before the error is recorded, since the line logged by that call is
        // counted below.
        test::LogCapture capture;
        reporter.recordError("HTTP 400", "frame 1", "Upload entries rejected by the server");

        // The folder is read with no turn of the event loop, so the report has to be on disk when
        // recordError returns.
        const QStringList files = QDir(folder).entryList({ "*.json" }, QDir::Files);
        QCOMPARE(files.size(), 1);
        QFile file(QDir(folder).filePath(files.first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const Json report = Json::parse(file.readAll().toStdString());
        QCOMPARE(report["reason"].get<std::string>(), "Upload entries rejected by the server");
        QCOMPARE(report["error"].get<std::string>(), "HTTP 400");
        QCOMPARE(report["stack"].get<std::string>(), "frame 1");
        QCOMPARE(report["userId"].get<std::string>(), "user-1");
        QCOMPARE(report["customKeys"]["sync_mode"].get<std::string>(), "powersync");
        QCOMPARE(capture.count(test::LogCapture::Level::error, "Upload entries rejected"), 1);
    }

    void anUnwritableFolderDoesNotFailTheCaller()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The path runs through a regular file, so no folder can be created there, whatever rights
        // the test runs with.
        FileCrashReporter reporter(dir.filePath("file/below"));
        test::LogCapture capture;
        reporter.recordError("error", {}, "reason");
        QCOMPARE(capture.count(test::LogCapture::Level::warning, "crash report"), 1);
    }
};

MOSALO_TEST(FileCrashReporterTest)
#include "file_crash_reporter_test.moc"
