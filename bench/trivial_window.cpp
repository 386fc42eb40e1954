// The reference for the start-up benchmark: a Qt window with nothing in it. Reports its first
// paint as the program reports its library's ("trivial-window-painted <CLOCK_MONOTONIC in ns>
// 1" on standard error, once the window is flushed), and ends.
#include "paint_report.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    auto *report = new mosalo::FirstPaintReport(
        QByteArrayLiteral("trivial-window-painted"), [](QWidget &) { return 1; }, &app);
    QObject::connect(report, &QObject::destroyed, &app, &QCoreApplication::quit);
    QWidget window;
    window.resize(1024, 640);
    window.show();
    return QApplication::exec();
}
