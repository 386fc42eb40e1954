/*
 * Notes the program an update wants started and launches it detached once the run has ended.
 * request() stores the path and the link-free arguments in the one ProgramRestart of the process;
 * endRun() awaits the shutdown, closes the instance socket and only then calls run(), which
 * launches at most once per request.
 */
#include "program_restart.h"

#include "app_root.h"
#include "single_instance.h"

#include "utils/logger.h"

#include <QProcess>

#include <utility>

namespace mosalo {

ProgramLauncher detachedLauncher()
{
    return [](const QString &program, const QStringList &arguments) {
        return QProcess::startDetached(program, arguments);
    };
}

QStringList withoutLinks(const QStringList &arguments)
{
    QStringList kept;
    for (const QString &argument : arguments) {
        if (!isLinkArgument(argument))
            kept << argument;
    }
    return kept;
}

void ProgramRestart::request(const QString &program, const QStringList &arguments)
{
    program_ = program;
    arguments_ = withoutLinks(arguments);
}

bool ProgramRestart::run(const ProgramLauncher &launch)
{
    if (!program_)
        return false;
    // The note is cleared before the launch, so a launch that fails is not repeated by a second
    // run().
    const QString program = *std::exchange(program_, std::nullopt);
    if (launch(program, arguments_)) {
        logger().i(QStringLiteral("Started the updated program ") + program);
        return true;
    }
    logger().e(QStringLiteral("The updated program could not be started: ") + program);
    return false;
}

ProgramRestart &programRestart()
{
    static ProgramRestart restart;
    return restart;
}

QCoro::Task<> endRun(std::function<QCoro::Task<>()> shutDown,
    SingleInstance &instance,
    ProgramRestart &restart,
    ProgramLauncher launch)
{
    co_await shutDown();
    instance.close();
    restart.run(launch);
}

} // namespace mosalo
