/*
 * Runs the event generator as a separate process on small tables written to a temporary folder,
 * and judges it by its exit code, its standard error and the files it leaves behind. The refusal
 * cases put one bad line at a known place in an otherwise readable table; the success case reads
 * the generated header back and looks for exact declarations. The generator's path is compiled in
 * through a macro, so no search path is involved.
 */
#include "support/test_registry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A line every table below starts with, so that a fault is found on the line after it.
const QByteArray kGoodLine = "tagCreated\ttag_created\tsource:text tags_total:int\n";

struct Run {
    // Keeps -1 when the process could not be started or did not finish, which matches neither the
    // 1 expected of a refusal nor the 0 of a success.
    int exitCode = -1;
    QString errors;
};

Run generate(const QString &table, const QString &folder)
{
    QProcess generator;
    generator.start(QStringLiteral(MOSALO_ANALYTICS_GENERATOR), { table, folder });
    // Waits up to 30 seconds. On the early return the QProcess destructor kills a generator that
    // is still running.
    if (!generator.waitForFinished(30000))
        return {};
    return { generator.exitCode(), QString::fromUtf8(generator.readAllStandardError()) };
}

} // namespace

// The generator of the analytics event methods stops the build on a table line it cannot turn
// into a method, naming the file, the line and the problem, and writes nothing then.
class AnalyticsGeneratorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refusesALineItCannotRead_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("problem");
        QTest::newRow("unknown type")
            << QByteArray("a\ta_event\tcount:number") << "unknown type of count: number";
        QTest::newRow("key given twice")
            << QByteArray("a\ta_event\tx:text x:int") << "parameter given twice: x";
        QTest::newRow("default of another type")
            << QByteArray("a\ta_event\tx:int?=\"none\"") << "the default of x is no int";
        // A text must carry its quotes to be JSON, so the bare word retry does not parse.
        QTest::newRow("fixed value that is no JSON")
            << QByteArray("a\ta_event\tsource=retry") << "the fixed value of source is not";
        // Clashes with the method of kGoodLine. The event names differ, so the method name alone
        // is the duplicate.
        QTest::newRow("method given twice")
            << QByteArray("tagCreated\tother_event") << "method given twice: tagCreated";
        QTest::newRow("no event name") << QByteArray("a") << "expected method, event name";
        QTest::newRow("event name that is no name")
            << QByteArray("a\tan event") << "event name is not a name: an event";
    }
    void refusesALineItCannotRead()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        const QString table = dir.filePath(QStringLiteral("events.tsv"));
        QFile file(table);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("# comment\n" + kGoodLine + line + "\n");
        file.close();
        const QString out = dir.filePath(QStringLiteral("out"));

        const Run run = generate(table, out);
        QCOMPARE(run.exitCode, 1);
        // Compares from the very start, so nothing may be printed before the message, and the
        // table's path must appear exactly as it was passed in.
        QVERIFY2(run.errors.startsWith(table + QStringLiteral(":3: ") + problem),
            qPrintable(run.errors));
        QVERIFY(!QFile::exists(QDir(out).filePath(QStringLiteral("analytics_events.h"))));
    }

    void writesOneMethodPerLine()
    {
        QTemporaryDir dir;
        const QString table = dir.filePath(QStringLiteral("events.tsv"));
        QFile file(table);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kGoodLine
            + "kitCheckAction\tkit_check_action\taction:text check_id:text? source=\"x\"\n");
        file.close();
        const QString out = dir.filePath(QStringLiteral("out"));

        const Run run = generate(table, out);
        QCOMPARE(run.exitCode, 0);
        QFile header(QDir(out).filePath(QStringLiteral("analytics_events.h")));
        QVERIFY(header.open(QIODevice::ReadOnly));
        const QString declarations = QString::fromUtf8(header.readAll());
        // The key tags_total turns into tagsTotal and its type int into qint64, while a text is
        // taken as a const QString reference.
        QVERIFY(declarations.contains(
            QStringLiteral("void tagCreated(const QString &source, qint64 tagsTotal);")));
        // An optional parameter at the end may be left out; a fixed value is no parameter.
        QVERIFY(declarations.contains(QStringLiteral("void kitCheckAction(const QString &action, "
                                                     "const std::optional<QString> &checkId "
                                                     "= std::nullopt);")));
        QVERIFY(QFile::exists(QDir(out).filePath(QStringLiteral("analytics_events.cpp"))));
        QVERIFY(QFile::exists(QDir(out).filePath(QStringLiteral("analytics_event_calls.cpp"))));
    }
};

MOSALO_TEST(AnalyticsGeneratorTest)
#include "analytics_generator_test.moc"
