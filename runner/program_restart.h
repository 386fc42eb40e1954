#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace mosalo {

class SingleInstance;

// Starts a program on its own; true when it started.
using ProgramLauncher = std::function<bool(const QString &program, const QStringList &arguments)>;
[[nodiscard]] ProgramLauncher detachedLauncher();

// `arguments` without the links among them: an updated program starts without the link the
// old one was started with, which was opened already.
[[nodiscard]] QStringList withoutLinks(const QStringList &arguments);

// The start of the updated program that the update engine asks for when it restarts to
// update. It is only noted then; endRun() starts it once this program has closed the
// account's database and stopped taking later starts, so the two never overlap.
class ProgramRestart final {
public:
    // Notes the program to start, without the links among `arguments`; the last ask counts.
    void request(const QString &program, const QStringList &arguments);
    [[nodiscard]] bool isRequested() const { return program_.has_value(); }
    // Starts the noted program, if any, and forgets it; false when it did not start (logged).
    bool run(const ProgramLauncher &launch);

private:
    std::optional<QString> program_;
    QStringList arguments_;
};

// The program's one.
[[nodiscard]] ProgramRestart &programRestart();

// Ends a run in its order: `shutDown` (the window, then the account's database), then this
// program stops taking later starts, and only then an updated program that was asked for
// starts.
QCoro::Task<> endRun(std::function<QCoro::Task<>()> shutDown,
    SingleInstance &instance,
    ProgramRestart &restart,
    ProgramLauncher launch = detachedLauncher());

} // namespace mosalo
