// A start that fails is logged, shown and ends the program; one that succeeds does nothing more.
#include "start_watch.h"

#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/test_registry.h"
#include "utils/locator.h"

#include <QCoro/QCoroTimer>
#include <QLocale>
#include <QTest>

#include <stdexcept>

using namespace mosalo;

namespace {

// The reason is taken by value, so the coroutine has its own copy to read after the pause.
QCoro::Task<> failingStart(std::string reason)
{
    // The pause makes the failure come from a resumed task, after watchStart has already begun to
    // wait.
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    throw std::runtime_error(reason);
}

// Writes through the pointer after the pause, so the flag must outlive the task.
QCoro::Task<> goodStart(bool *ran)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    *ran = true;
}

} // namespace

class StartWatchTest : public QObject {
    Q_OBJECT
private:
    QStringList shown_;
    QList<int> quits_;

    // Stands in for the message and the quit: both are only noted in the lists, and the test
    // program goes on.
    StartFailureActions recording()
    {
        return { [this](const QString &text) { shown_ << text; },
            [this](int code) { quits_ << code; } };
    }

private Q_SLOTS:
    void init()
    {
        // One test object serves all tests and data rows, so the lists would otherwise keep
        // earlier entries.
        shown_.clear();
        quits_.clear();
    }
    // The locator is shared by the whole process; a scope left from the "de" row would give the
    // next row a language it must not have.
    void cleanup() { locator().unregister<LocalizationScope>(); }

    void aFailedStartIsLoggedShownAndEndsTheProgram_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("in the language the start chose") << "de";
        QTest::newRow("before a language was chosen") << QString();
    }
    void aFailedStartIsLoggedShownAndEndsTheProgram()
    {
        QFETCH(QString, language);
        // With an empty language no scope is installed, as when a start fails very early.
        if (!language.isEmpty())
            locator().emplace<LocalizationScope>().install(lookupAppLocalizations(language));
        // The expected texts come from the system's languages when none was chosen, so this row's
        // wording depends on the computer it runs on.
        const auto catalogue = lookupAppLocalizations(language.isEmpty()
                ? chooseAppLanguage(std::nullopt, QLocale::system().uiLanguages())
                : language);
        const QString reason = QStringLiteral("Preference selected_language does not hold a text");
        test::LogCapture log;

        // watchStart handles the exception itself; if it came through, the test would end here.
        test::awaitTask(watchStart(failingStart(reason.toStdString()), recording()));

        // Comparing the whole list also shows that the failure is logged just once.
        QCOMPARE(log.lines(test::LogCapture::Level::error),
            QStringList { QStringLiteral("The program could not start: ") + reason });
        // The message is the headline, an empty line and then the details with the reason in them.
        QCOMPARE(shown_,
            QStringList { catalogue->startFailed() + QStringLiteral("\n\n")
                + catalogue->errorDetails(reason) });
        QCOMPARE(quits_, QList<int> { kStartFailedExitCode });
        // A zero code would tell the caller of the program that it had ended well.
        QVERIFY(kStartFailedExitCode != 0);
    }

    void aStartThatSucceedsShowsNothing()
    {
        bool ran = false;
        test::LogCapture log;
        test::awaitTask(watchStart(goodStart(&ran), recording()));
        // Shows that the start ran to its end; without this, a start that was never run would pass
        // the checks below.
        QVERIFY(ran);
        QVERIFY(shown_.isEmpty());
        QVERIFY(quits_.isEmpty());
        QVERIFY(log.lines(test::LogCapture::Level::error).isEmpty());
    }
};

MOSALO_TEST(StartWatchTest)
#include "start_watch_test.moc"
