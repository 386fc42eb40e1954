#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

namespace mosalo {

// The exit code of a program whose start failed.
inline constexpr int kStartFailedExitCode = 1;

// What a failed start does after its log line: shows a text to the person, then ends the program
// with an exit code.
struct StartFailureActions {
    std::function<void(const QString &text)> show;
    std::function<void(int exitCode)> quit;

    // A message box, then the end of the application's event loop (also when the start failed
    // before the loop began).
    [[nodiscard]] static StartFailureActions program();
};

// The text shown when the start failed for `reason`: the catalogue's `startFailed` and the
// error's details, in the language the start chose, else in the device's.
[[nodiscard]] QString startFailureText(const QString &reason);

// Awaits the start-up. When it fails, logs why, shows startFailureText() and quits with
// kStartFailedExitCode, so that a failed start never leaves a process without a window.
QCoro::Task<> watchStart(
    QCoro::Task<> start, StartFailureActions actions = StartFailureActions::program());

} // namespace mosalo
