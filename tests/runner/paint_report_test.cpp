/*
 * Checks a watcher that waits for the first paint with something to show, writes one line and then
 * deletes itself. The line holds a name, the monotonic time in nanoseconds and the count of things
 * shown. The tests pass in the counting function and a sink that collects the lines, and a
 * QPointer tells them when the watcher is gone. The last test covers the environment variable that
 * turns on the library's own report.
 */
#include "paint_report.h"
#include "support/test_registry.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <ctime>

using namespace mosalo;

namespace {

// Reads the clock that the report's time is compared with, as one number: 2 seconds and 5
// nanoseconds give 2000000005.
qint64 monotonicNs()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<qint64>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

// Looks at direct children only, and by dynamic_cast, which needs no Qt meta-object for the class.
QList<FirstPaintReport *> reportsOf(QObject &owner)
{
    QList<FirstPaintReport *> reports;
    for (QObject *child : owner.children()) {
        if (auto *report = dynamic_cast<FirstPaintReport *>(child))
            reports << report;
    }
    return reports;
}

} // namespace

class PaintReportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reportsThePaintThatShowsSomethingOnce()
    {
        QWidget window;
        auto *plain = new QWidget(&window);
        auto *shown = new QWidget(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(plain);
        layout->addWidget(shown);
        window.resize(300, 200);
        QList<QByteArray> lines;
        // The counter gives 3 for one child and 0 for the window and the other child, whose paints
        // must therefore not be reported. The QPointer turns null when the report deletes itself.
        QPointer<FirstPaintReport> report = new FirstPaintReport(
            QByteArrayLiteral("shown-painted"),
            [shown](QWidget &widget) { return &widget == shown ? 3 : 0; },
            nullptr,
            [&lines](const QByteArray &line) { lines << line; });
        // Taken before the window is shown and again after the report is gone, so the paint's time
        // must lie between the two.
        const qint64 before = monotonicNs();
        window.show();
        QTRY_VERIFY(report.isNull());
        const qint64 after = monotonicNs();

        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.at(0).endsWith('\n'));
        // Without trimming, the last word would be "3" with the line end still attached.
        const QList<QByteArray> words = lines.at(0).trimmed().split(' ');
        QCOMPARE(words.size(), 3);
        QCOMPARE(words.at(0), QByteArrayLiteral("shown-painted"));
        const qint64 paintedNs = words.at(1).toLongLong();
        QVERIFY(paintedNs > before && paintedNs < after);
        QCOMPARE(words.at(2), QByteArrayLiteral("3"));

        // repaint paints at once, so a second line would already be in the list at the next check.
        shown->repaint();
        QCOMPARE(lines.size(), 1);
    }

    void waitsUntilAPaintShowsSomething()
    {
        QWidget window;
        window.resize(200, 100);
        bool filled = false;
        QList<QByteArray> lines;
        QPointer<FirstPaintReport> report = new FirstPaintReport(
            QByteArrayLiteral("filled-painted"),
            [&filled](QWidget &) { return filled ? 1 : 0; },
            nullptr,
            [&lines](const QByteArray &line) { lines << line; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Forces a paint while the counter still gives 0; the events are then run so that a line
        // written late would show up too.
        window.repaint();
        QCoreApplication::processEvents();
        QVERIFY(lines.isEmpty());
        QVERIFY(!report.isNull());

        filled = true;
        // Changing the flag causes no paint by itself, so one has to be asked for.
        window.update();
        QTRY_VERIFY(report.isNull());
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.at(0).startsWith("filled-painted "));
    }

    void libraryReportOnlyWhenAsked_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("reports");
        QTest::newRow("unset") << QByteArray() << 0;
        QTest::newRow("0") << QByteArrayLiteral("0") << 0;
        QTest::newRow("1") << QByteArrayLiteral("1") << 1;
    }
    void libraryReportOnlyWhenAsked()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, reports);
        // A null array means that the variable is removed, which differs from setting it to an
        // empty text.
        if (value.isNull())
            qunsetenv(kLibraryPaintReportVariable);
        else
            qputenv(kLibraryPaintReportVariable, value);
        // The application may already have reports among its children, so the test counts the
        // difference: 1 before and 2 after is one new report.
        const int before = static_cast<int>(reportsOf(*qApp).size());
        reportLibraryPaintWhenAsked(*qApp);
        const QList<FirstPaintReport *> made = reportsOf(*qApp);
        qunsetenv(kLibraryPaintReportVariable);
        QCOMPARE(made.size() - before, reports);
        // Left alone, these reports would stay with the application and go on watching during
        // later tests.
        qDeleteAll(made);
    }
};

MOSALO_TEST(PaintReportTest)
#include "paint_report_test.moc"
