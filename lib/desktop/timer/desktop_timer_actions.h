#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>

#include <chrono>
#include <functional>

class QWidget;

namespace mosalo {

template <class T>
struct AccountKey;

class AccountScope;
class Project;
class ProjectsRepository;
class RunningTimerCubit;

// A running stretch that went on for more than six hours: the timer may have been forgotten.
// The question starts with the stretch from `start` to `end` (now).
struct LongSittingQuestion {
    std::chrono::milliseconds unsaved { 0 };
    QDateTime start;
    QDateTime end;
};

// The answer: keep the timer running untouched, save the stretch from `start` to `end`, or
// discard the sitting.
struct LongSittingAnswer {
    enum class Kind { keepRunning, save, discard };
    Kind kind = Kind::keepRunning;
    QDateTime start;
    QDateTime end;
};

// Asks the question over `context` and completes with the answer.
using AskLongSitting
    = std::function<QCoro::Task<LongSittingAnswer>(QWidget *context, LongSittingQuestion question)>;

// What the desktop's stop and discard flows work with.
struct DesktopTimerServices {
    RunningTimerCubit &timer;
    ProjectsRepository &projects;
    // Shows the kit (the desktop selects it); the "View" of a stop's message. May be empty.
    std::function<void(QWidget *context, const Project &kit)> openKit;
    // The question for a stretch over six hours. Without one the hours dialog asks ("Save this
    // session?" over the stretch up to now, with "Keep Running" and Discard).
    AskLongSitting askLongSitting;
};

// A stretch longer than this may have been forgotten, so the stop asks first.
inline constexpr std::chrono::hours kLongestUnaskedStretch { 6 };

// Stops the timer: under a minute of work the sitting is dropped ("Under a minute, so not
// logged" with Undo); a running stretch of more than six hours is asked about first; otherwise
// the sitting is saved ("Added 1m to <kit>" with Undo and View). Each Undo puts the timer and
// its record back as they were when Stop was pressed, while no other timer has been started.
// Nothing happens while idle; no message is shown once `context` is gone.
QCoro::Task<> stopDesktopTimer(QWidget *context, DesktopTimerServices services);

// Pauses the running timer. A pause that cannot be stored leaves the timer running and says so
// over `context`; so do a stop and a discard that cannot be stored.
QCoro::Task<> pauseDesktopTimer(QWidget *context, RunningTimerCubit &timer);

// Asks whether to discard the timer, naming the work so far, and discards it with an Undo.
void discardDesktopTimer(QWidget *context, DesktopTimerServices services);

// The account's running timer, made (and its stored timer restored) on first use with the
// program's preferences and analytics, and closed with the account's objects.
extern const AccountKey<RunningTimerCubit> runningTimerKey;
[[nodiscard]] RunningTimerCubit &runningTimerOf(AccountScope &scope);

} // namespace mosalo
