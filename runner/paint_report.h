#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <functional>
#include <utility>

namespace mosalo {

// The variable that asks for the library's paint report.
inline constexpr const char *kLibraryPaintReportVariable = "MOSALO_REPORT_LIBRARY_PAINT";

// Writes a report line to standard error at once.
inline void writeToStandardError(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
}

// Watches every paint of the application until a widget paints what `shown` counts (a count
// above zero), then, once the window has been flushed, writes one line (to standard error
// unless told otherwise): "<word> <CLOCK_MONOTONIC in ns> <count>\n", and deletes itself
// (`destroyed` tells that the line is out). The clock is the system's, so that the process
// that started this one can subtract its own reading. Header-only, so that a program that links
// Qt alone can report the same way.
class FirstPaintReport final : public QObject {
public:
    FirstPaintReport(QByteArray word,
        std::function<int(QWidget &)> shown,
        QObject *parent = nullptr,
        std::function<void(const QByteArray &)> write = writeToStandardError)
        : QObject(parent)
        , word_(std::move(word))
        , shown_(std::move(shown))
        , write_(std::move(write))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (reported_ || event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        const int count = shown_(*static_cast<QWidget *>(watched));
        if (count <= 0)
            return false;
        reported_ = true;
        // The widget paints after this filter, and the window is flushed once every widget of
        // this turn has painted: the next turn of the event loop comes after both.
        QTimer::singleShot(0, this, [this, count] {
            timespec now {};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            const qint64 ns = static_cast<qint64>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
            write_(word_ + ' ' + QByteArray::number(ns) + ' ' + QByteArray::number(count) + '\n');
            QCoreApplication::instance()->removeEventFilter(this);
            deleteLater();
        });
        return false;
    }

private:
    QByteArray word_;
    std::function<int(QWidget &)> shown_;
    std::function<void(const QByteArray &)> write_;
    bool reported_ = false;
};

// For measuring the start-up from outside: when the environment has
// MOSALO_REPORT_LIBRARY_PAINT=1, the program reports (FirstPaintReport,
// "mosalo-library-painted") the first paint of the library with its kits, the count being the
// kits in its list. Without the variable nothing is installed.
void reportLibraryPaintWhenAsked(QCoreApplication &app);

} // namespace mosalo
