/*
 * Runs the server program as a separate process and judges it from outside, by its output, its
 * exit code and the files in its data folder. init() makes a fresh temporary folder, start()
 * launches the program there, and the test then waits either for the line that says it listens or
 * for its end. Standard output gathers in output_ while waiting, whereas standard error is read
 * straight from the process. cleanup() ends a program that is still running before the next row
 * begins.
 */
#include "support/test_registry.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <csignal>

namespace {

// A loopback port nobody listens on right now.
quint16 freePort()
{
    // Listening on port 0 lets the system pick an unused port. The probe closes when the function
    // returns, which leaves the port free for the program to bind.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// Compares the end of the whole path, so ".db" finds "a.db" but not "a.db-wal". The result follows
// the order of the directory walk, and it is empty when nothing matches or the folder is missing.
QStringList filesEndingIn(const QString &folder, const QStringList &suffixes)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        for (const auto &suffix : suffixes) {
            if (path.endsWith(suffix))
                found << path;
        }
    }
    return found;
}

// Each step runs only if the one before it succeeded. quick_check answers with the single row "ok"
// for a sound database and with descriptions of the damage otherwise, so the first row decides.
bool databaseReadsCleanly(const QString &path)
{
    sqlite3 *db = nullptr;
    // Read-only mode does not create a missing file, so a wrong path fails here and does not pass
    // as an empty database.
    bool ok = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        == SQLITE_OK;
    sqlite3_stmt *check = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK
        && sqlite3_step(check) == SQLITE_ROW
        && QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(check, 0))) == "ok";
    // The statement goes first because sqlite3_close() refuses a connection that still has one.
    // Both calls accept null, and a failed open can still leave a handle to close, so they run on
    // every path.
    sqlite3_finalize(check);
    sqlite3_close(db);
    return ok;
}

} // namespace

// The mosalo-devserver program as scripts/run starts it: its own process, a port, a data folder.
class DevServerProgramTest : public QObject {
    Q_OBJECT
private:
    // Declared before program_ and therefore destroyed after it, so the folder outlasts the
    // process that writes to it.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QProcess> program_;
    // Reading standard output drains it, so the pieces are joined here; the awaited message may
    // arrive in parts.
    QByteArray output_;

    QString dataFolder() const { return dir_->filePath(QStringLiteral("data")); }

    // Returns without waiting for the launch. A program that cannot be started shows up later as
    // NotRunning, which makes waitUntilListening() answer false.
    void start(const QStringList &arguments,
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        program_ = std::make_unique<QProcess>();
        program_->setProcessEnvironment(environment);
        program_->start(QStringLiteral(MOSALO_DEVSERVER_PROGRAM),
            QStringList { QStringLiteral("--data"), dataFolder() } + arguments);
    }

    // True once the program says it listens; false when it ended or never said so.
    bool waitUntilListening()
    {
        // The 30 seconds cover the whole loop; the 100 ms waits inside it only set how often
        // output and state are looked at again.
        const QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            // Read before the state is checked, so that a message printed just before the program
            // ended still counts.
            output_ += program_->readAllStandardOutput();
            if (output_.contains("stand-in services on"))
                return true;
            if (program_->state() == QProcess::NotRunning)
                return false;
            program_->waitForReadyRead(100);
        }
        return false;
    }

    // waitForFinished() answers false for a program that has already ended.
    bool waitUntilEnded()
    {
        return program_->state() == QProcess::NotRunning || program_->waitForFinished(30000);
    }

private Q_SLOTS:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        // The test object is shared by all rows. Text left from an earlier one would make
        // waitUntilListening() answer true at once.
        output_.clear();
    }

    void cleanup()
    {
        // Reached with a live program when a check failed midway or the test never stops it.
        // kill() only sends the request, so the wait is needed before the process object is
        // dropped.
        if (program_ && program_->state() != QProcess::NotRunning) {
            program_->kill();
            program_->waitForFinished();
        }
        program_.reset();
    }

    void quitsInOrderOnSignalAndLeavesItsDatabasesClosed_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }

    void quitsInOrderOnSignalAndLeavesItsDatabasesClosed()
    {
        QFETCH(int, signal);
        const quint16 port = freePort();
        start({ QStringLiteral("--port"), QString::number(port) });
        QVERIFY2(waitUntilListening(), program_->readAllStandardError().constData());
        QVERIFY(output_.contains(QByteArray("127.0.0.1:") + QByteArray::number(port)));
        // Taken while the program runs: only if logs exist now does their absence after the exit
        // prove an orderly close.
        const QStringList openLogs = filesEndingIn(dataFolder(), { "-wal" });
        QVERIFY2(!openLogs.isEmpty(), "the open databases keep write-ahead logs");

        // The signal goes directly to the process id because QProcess::terminate() would send only
        // SIGTERM, never SIGINT.
        QCOMPARE(::kill(static_cast<pid_t>(program_->processId()), signal), 0);
        QVERIFY(waitUntilEnded());
        // A process that dies from an unhandled signal is reported as CrashExit, so this shows
        // that the program caught it and returned by itself.
        QCOMPARE(program_->exitStatus(), QProcess::NormalExit);
        QCOMPARE(program_->exitCode(), 0);

        // Closing the last connection folds the write-ahead log in and removes it.
        QCOMPARE(filesEndingIn(dataFolder(), { "-wal", "-shm", "-journal" }), QStringList());
        const QStringList databases = filesEndingIn(dataFolder(), { ".db", ".sqlite" });
        // Without this the loop below would pass on an empty list.
        QVERIFY(!databases.isEmpty());
        for (const auto &database : databases)
            QVERIFY2(databaseReadsCleanly(database), qPrintable(database));
    }

    void stopsWithAMessageWhenThePortIsTaken()
    {
        // Stays in scope to the end of the test, which keeps the port occupied while the program
        // tries to bind it.
        QTcpServer someoneElse;
        QVERIFY(someoneElse.listen(QHostAddress::LocalHost, 0));
        const QString port = QString::number(someoneElse.serverPort());
        start({ QStringLiteral("--port"), port });
        // False can mean either an early end or a timeout; waitUntilEnded() below makes sure the
        // program really stopped.
        QVERIFY(!waitUntilListening());
        QVERIFY(waitUntilEnded());
        QCOMPARE(program_->exitStatus(), QProcess::NormalExit);
        QCOMPARE(program_->exitCode(), 1);
        const QByteArray error = program_->readAllStandardError();
        QVERIFY2(
            error.contains("Could not listen on 127.0.0.1:" + port.toUtf8()), error.constData());
    }

    void takesItsPortFromTheEnvironment()
    {
        const quint16 port = freePort();
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MOSALO_DEVSERVER_PORT"), QString::number(port));
        // No --port is passed, so the number found in the output can only have come from the
        // variable.
        start({}, environment);
        QVERIFY2(waitUntilListening(), program_->readAllStandardError().constData());
        QVERIFY2(
            output_.contains("http://127.0.0.1:" + QByteArray::number(port)), output_.constData());
    }

    void refusesAPortThatIsNotANumber_data()
    {
        QTest::addColumn<QString>("port");
        QTest::newRow("word") << QStringLiteral("http");
        // One above 65535, the largest value a 16-bit port can hold.
        QTest::newRow("too large") << QStringLiteral("65536");
    }

    void refusesAPortThatIsNotANumber()
    {
        QFETCH(QString, port);
        start({ QStringLiteral("--port"), port });
        QVERIFY(waitUntilEnded());
        // Differs from the code 1 expected for a taken port, so a bad argument can be told apart
        // from a failed bind.
        QCOMPARE(program_->exitCode(), 2);
        QVERIFY(program_->readAllStandardError().contains("Not a port number"));
    }
};

MOSALO_TEST(DevServerProgramTest)
#include "dev_server_program_test.moc"
