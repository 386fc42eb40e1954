/*
 * Checks, through captured log lines, that each logger method writes at its own level and leaves
 * the text unchanged, and that the crash reporter still logs when nothing was registered with it.
 */
#include "support/log_capture.h"
#include "support/test_registry.h"
#include "utils/crash_reporter.h"
#include "utils/logger.h"

#include <QTest>

using namespace mosalo;
using test::LogCapture;

class LoggerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writesEachLevel()
    {
        LogCapture capture;
        // The calls also vary the text type: a literal, std::string, QString and std::string_view
        // all have to be accepted.
        logger().t("Trace line");
        logger().d(std::string("Debug line"));
        logger().i(QStringLiteral("Info line"));
        logger().w(std::string_view("Warning line"));
        logger().e(QStringLiteral("Error line: %1").arg(42));
        QCOMPARE(capture.lines(LogCapture::Level::trace), QStringList { "Trace line" });
        QCOMPARE(capture.lines(LogCapture::Level::debug), QStringList { "Debug line" });
        QCOMPARE(capture.lines(LogCapture::Level::info), QStringList { "Info line" });
        QCOMPARE(capture.lines(LogCapture::Level::warning), QStringList { "Warning line" });
        QCOMPARE(capture.lines(LogCapture::Level::error), QStringList { "Error line: 42" });
    }

    void keepsTextThatLooksLikeAFormat()
    {
        LogCapture capture;
        // The message must be passed on as data. Used as a format string, its placeholders would
        // ask for arguments that aren't there.
        logger().e("Value {} {:d} %s");
        QCOMPARE(capture.allLines(), QStringList { "Value {} {:d} %s" });
    }

    void crashReporterWithoutRegistrationOnlyLogs()
    {
        LogCapture capture;
        CrashReporter::instance().recordError("boom", {}, "Some reason");
        // The reason is what has to appear in the log, exactly once.
        QCOMPARE(capture.count(LogCapture::Level::error, "Some reason"), 1);
    }
};

MOSALO_TEST(LoggerTest)
#include "logger_test.moc"
