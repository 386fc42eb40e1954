// One program per person: a later start hands its link to the running program and ends.
#include "single_instance.h"

#include "support/file_modes.h"
#include "support/metatypes.h"
#include "support/test_registry.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWaitCondition>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>

using namespace mosalo;

namespace {

// The running program: a SingleInstance listening on its own thread, since a later start waits
// for its answer.
class RunningProgram final : public QThread {
public:
    explicit RunningProgram(QString name)
        : name_(std::move(name))
    {
    }
    // Ends the event loop and waits for the thread before the members go, because run still uses
    // the mutex and the list until it returns.
    ~RunningProgram() override
    {
        quit();
        wait();
    }

    // Starts the thread and returns once it has tried to listen, with the result of that try.
    bool startListening()
    {
        start();
        QMutexLocker lock(&mutex_);
        // The loop guards against a wake-up without cause. The flag is set under the same mutex,
        // so a thread that is ready before the wait begins is not missed either.
        while (!ready_)
            readyChanged_.wait(&mutex_);
        return listening_;
    }
    // Gives a copy made under the lock, since the other thread may add to the list at the same
    // time.
    [[nodiscard]] QStringList received() const
    {
        QMutexLocker lock(&mutex_);
        return received_;
    }

protected:
    void run() override
    {
        // Made inside run, so that it belongs to this thread and its socket is served by the event
        // loop below.
        SingleInstance instance(name_);
        // Both handlers are connected before listening starts, so that an early link is not lost.
        // They run on this thread while the test reads on another, hence the lock.
        QObject::connect(&instance, &SingleInstance::linkReceived, [this](const QString &link) {
            QMutexLocker lock(&mutex_);
            received_ << QStringLiteral("link ") + link;
        });
        QObject::connect(&instance, &SingleInstance::showRequested, [this] {
            QMutexLocker lock(&mutex_);
            received_ << QStringLiteral("show");
        });
        {
            QMutexLocker lock(&mutex_);
            listening_ = instance.listen();
            // Set whether or not listening worked, so that a failure also ends the wait in
            // startListening.
            ready_ = true;
            readyChanged_.wakeAll();
        }
        // Without a running event loop, a later start would get no answer to its connection.
        exec();
    }

private:
    QString name_;
    mutable QMutex mutex_;
    QWaitCondition readyChanged_;
    bool ready_ = false;
    bool listening_ = false;
    QStringList received_;
};

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT
private:
    // A new folder for each test and each data row, so that no socket file is carried over.
    std::unique_ptr<QTemporaryDir> dir_;

    [[nodiscard]] QString name() const { return dir_->filePath(QStringLiteral("mosalo.instance")); }

private Q_SLOTS:
    void init() { dir_ = std::make_unique<QTemporaryDir>(); }
    void cleanup() { dir_.reset(); }

    void withNoProgramRunningThisStartIsTheProgram()
    {
        const SingleInstance start(name());
        QCOMPARE(start.handOver(QStringLiteral("mosalo://tab_open/stats")), HandOver::noneRunning);
    }

    void aLaterStartHandsOverItsLinkAndEnds_data()
    {
        QTest::addColumn<std::optional<QString>>("link");
        QTest::addColumn<QStringList>("received");
        // The prefix keeps a received link apart from a plain request to show the window.
        QTest::newRow("with a link") << std::optional<QString>("mosalo://tab_open/stats")
                                     << QStringList { "link mosalo://tab_open/stats" };
        QTest::newRow("without one, the window comes forward")
            << std::optional<QString>() << QStringList { "show" };
    }
    void aLaterStartHandsOverItsLinkAndEnds()
    {
        QFETCH(std::optional<QString>, link);
        QFETCH(QStringList, received);
        RunningProgram running(name());
        QVERIFY(running.startListening());
        // Only the person may reach it.
        QCOMPARE(test::permissionBits(name()) & 077, 0);

        QCOMPARE(SingleInstance(name()).handOver(link), HandOver::taken);
        // The list is filled on the other thread, perhaps after handOver has returned, so the
        // check is repeated for a while.
        QTRY_COMPARE(running.received(), received);
    }

    // A program that ended without closing (a crash) left its socket file behind.
    void aSocketLeftBehindIsTakenOver()
    {
        // Plain system calls are used because QLocalServer removes its socket file when it closes,
        // which is just what a crash does not do.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(name());
        // The address was filled with zeros, which also supply the zero that ends the path.
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        // bind creates the file. Nothing listens on it, so a later connection is refused.
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
        ::close(fd);
        QVERIFY(QFileInfo::exists(name()));

        // The file exists but nobody answers, which must count as no program running.
        QCOMPARE(SingleInstance(name()).handOver(std::nullopt), HandOver::noneRunning);
        RunningProgram running(name());
        // Listening has to work although the name is already taken by the old file.
        QVERIFY(running.startListening());
        QCOMPARE(SingleInstance(name()).handOver(QStringLiteral("mosalo://x")), HandOver::taken);
        QTRY_COMPARE(running.received(), QStringList { "link mosalo://x" });
    }

    void aClosedProgramTakesNoMoreStarts()
    {
        // No second thread is needed here, since the instance is closed before anyone asks it for
        // an answer.
        SingleInstance running(name());
        QVERIFY(running.listen());
        QVERIFY(running.isListening());
        running.close();
        QVERIFY(!running.isListening());
        QCOMPARE(SingleInstance(name()).handOver(std::nullopt), HandOver::noneRunning);
    }

    void theProgramsSocketIsTheUsersOwn()
    {
        const QString folder = QFileInfo(programInstanceName()).absolutePath();
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(QFileInfo(folder).ownerId(), ::getuid());
        // A folder of the program's own must be closed to the group and others; in the temporary
        // folder, the socket's name has to carry the user's number instead.
        if (folder != QFileInfo(QDir::tempPath()).absoluteFilePath())
            QCOMPARE(test::permissionBits(folder) & 077, 0);
        else
            QVERIFY(programInstanceName().contains(QString::number(::getuid())));
    }
};

MOSALO_TEST(SingleInstanceTest)
#include "single_instance_test.moc"
