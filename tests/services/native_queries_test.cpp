/*
 * Checks how freeDiskSpace and clipboardHasImage turn a host's answer into a plain result. Two
 * helpers build coroutine handlers, one returning a given QVariant and one throwing a
 * ChannelCallError. A test registers a handler under a channel name on a local ChannelRegistry,
 * awaits the query, then compares both the result and the captured log. The handler has to be set
 * before the query starts, and leaving it out is itself a tested case. Disk space failures log one
 * warning, while clipboard failures stay silent.
 */
#include "platform/channel_registry.h"
#include "services/native_queries.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/test_registry.h"

#include <QTest>

using namespace mosalo;
using test::awaitTask;
using test::LogCapture;

namespace {
ChannelRegistry::Handler answering(QVariant answer)
{
    return [answer](QString, QVariant) -> QCoro::Task<QVariant> { co_return answer; };
}

ChannelRegistry::Handler failingWith(QString code)
{
    return [code](QString, QVariant) -> QCoro::Task<QVariant> {
        throw ChannelCallError(code, QStringLiteral("The host could not tell"));
        // Never reached, but a co_return is what makes the lambda a coroutine, so the throw above
        // travels in the task to whoever awaits it.
        co_return {};
    };
}
} // namespace

class NativeQueriesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sendsTheFolderPathAndReturnsTheAnswer()
    {
        ChannelRegistry channels;
        QString askedMethod;
        QVariant askedArguments;
        channels.setHostHandler(
            "mosalo_native/storage", [&](QString method, QVariant args) -> QCoro::Task<QVariant> {
                askedMethod = method;
                askedArguments = args;
                // Larger than 4294967295, so narrowing the figure to 32 bits anywhere on the way
                // would fail the comparison.
                co_return QVariant(qint64(5'000'000'000));
            });
        QCOMPARE(awaitTask(freeDiskSpace(&channels, "/home/someone/exports")),
            std::optional<qint64>(5'000'000'000));
        QCOMPARE(askedMethod, QStringLiteral("freeBytes"));
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(askedArguments.toMap(), (QVariantMap { { "path", "/home/someone/exports" } }));
    }

    void nullAnswerGivesNoFigureWithoutWarning()
    {
        ChannelRegistry channels;
        channels.setHostHandler("mosalo_native/storage", answering(QVariant()));
        LogCapture log;
        // Null is a valid reply meaning that there is no figure, so it must stay apart from the
        // failures below, which do warn.
        QCOMPARE(awaitTask(freeDiskSpace(&channels, "/tmp")), std::nullopt);
        QCOMPARE(log.allLines().size(), 0);
    }

    void failingQueryGivesNoFigureWithOneWarning_data()
    {
        QTest::addColumn<bool>("withHandler");
        QTest::addColumn<QVariant>("answer");
        QTest::newRow("no handler") << false << QVariant();
        // QVariant could convert this text, and the 12.5 in the next row, to an integer; both rows
        // require a refusal instead.
        QTest::newRow("text answer") << true << QVariant(QStringLiteral("12345"));
        QTest::newRow("real number answer") << true << QVariant(12.5);
        QTest::newRow("map answer") << true << QVariant(QVariantMap { { "bytes", 1 } });
    }

    void failingQueryGivesNoFigureWithOneWarning()
    {
        QFETCH(bool, withHandler);
        QFETCH(QVariant, answer);
        ChannelRegistry channels;
        if (withHandler)
            channels.setHostHandler("mosalo_native/storage", answering(answer));
        LogCapture log;
        QCOMPARE(awaitTask(freeDiskSpace(&channels, "/tmp")), std::nullopt);
        QCOMPARE(log.lines(LogCapture::Level::warning).size(), 1);
        // The size check returns from the test on a mismatch, so first() is not reached with an
        // empty list.
        QVERIFY(
            log.lines(LogCapture::Level::warning).first().startsWith("Free disk space unknown: "));
    }

    void hostErrorGivesNoFigureWithOneWarning()
    {
        ChannelRegistry channels;
        channels.setHostHandler("mosalo_native/storage", failingWith("io"));
        LogCapture log;
        QCOMPARE(awaitTask(freeDiskSpace(&channels, "/tmp")), std::nullopt);
        QCOMPARE(log.count(LogCapture::Level::warning,
                     "Free disk space unknown: The host could not tell"),
            1);
    }

    void clipboardAnswers_data()
    {
        QTest::addColumn<int>("host"); // 0: none, 1: answers, 2: fails
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("expected");
        QTest::newRow("no handler") << 0 << QVariant() << false;
        QTest::newRow("true") << 1 << QVariant(true) << true;
        QTest::newRow("false") << 1 << QVariant(false) << false;
        QTest::newRow("null counts as false") << 1 << QVariant() << false;
        // QVariant's own conversion to bool would give true here, so the row demands a check of
        // the type as well.
        QTest::newRow("text is no flag") << 1 << QVariant(QStringLiteral("true")) << false;
        QTest::newRow("host error") << 2 << QVariant() << false;
    }

    void clipboardAnswers()
    {
        QFETCH(int, host);
        QFETCH(QVariant, answer);
        QFETCH(bool, expected);
        ChannelRegistry channels;
        if (host == 1)
            channels.setHostHandler("mosalo_native/clipboard", answering(answer));
        else if (host == 2)
            channels.setHostHandler("mosalo_native/clipboard", failingWith("busy"));
        LogCapture log;
        QCOMPARE(awaitTask(clipboardHasImage(&channels)), expected);
        QCOMPARE(log.allLines().size(), 0);
    }
};

MOSALO_TEST(NativeQueriesTest)
#include "native_queries_test.moc"
