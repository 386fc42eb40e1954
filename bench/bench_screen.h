#pragma once

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QObject>
#include <QString>
#include <QTest>

#include <memory>
#include <type_traits>

// What the benchmarks of a screen share: running the posted work after a gesture, the one screen
// a program measures, and timing one gesture until the screen has settled.
namespace mosalo::bench {

// Runs what the last gesture posted: the holders' recomputations, the layouts and the repaints.
inline void settle()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The program's one screen of type Screen. main() resets it while the application still runs,
// since what it holds (a database, windows) closes on the event loop.
template <class Screen>
std::unique_ptr<Screen> &screenInstance()
{
    static std::unique_ptr<Screen> instance;
    return instance;
}

// The program's screen, made on first use.
template <class Screen>
Screen &sharedScreen()
{
    auto &instance = screenInstance<Screen>();
    if (!instance)
        instance = std::make_unique<Screen>();
    return *instance;
}

// Runs `gesture` and settles, and reports that time as the iteration's; gives what the gesture
// gave.
template <class Gesture>
auto timeUntilSettled(benchmark::State &state, Gesture &&gesture)
{
    QElapsedTimer clock;
    clock.start();
    const auto report = [&] {
        settle();
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    };
    if constexpr (std::is_void_v<std::invoke_result_t<Gesture>>) {
        gesture();
        report();
    } else {
        auto result = gesture();
        report();
        return result;
    }
}

// Counts the paints of the widget it filters (a view's viewport), so that a measurement sees what
// was drawn.
class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// The step-th key of typing `typed` into `input` and deleting it again, key by key.
inline void typeOrDeleteKey(QLineEdit *input, const QString &typed, int step)
{
    const int length = step % (2 * typed.size());
    if (length < typed.size())
        QTest::keyClick(input, typed.at(length).toLatin1());
    else
        QTest::keyClick(input, Qt::Key_Backspace);
}

} // namespace mosalo::bench
