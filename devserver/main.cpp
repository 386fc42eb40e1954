#include "dev_server.h"

#include "build_settings.h"
#include "quit_on_signal.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStandardPaths>

#include <cstdio>

namespace {

// The port of --port, else of MOSALO_DEVSERVER_PORT (which scripts/run also hands the program),
// else the build's.
QString defaultPort()
{
    const QString fromEnvironment = qEnvironmentVariable("MOSALO_DEVSERVER_PORT");
    return fromEnvironment.isEmpty() ? QString::number(mosalo::build::kDevServerPort)
                                     : fromEnvironment;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mosalo-devserver"));
    // SIGTERM and Ctrl+C end the event loop, so the databases below are closed (and their
    // write-ahead logs folded in) before the process goes.
    mosalo::QuitOnSignal quitOnSignal;
    QObject::connect(
        &quitOnSignal, &mosalo::QuitOnSignal::quitRequested, &app, &QCoreApplication::quit);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in of the Mosalo services"));
    parser.addHelpOption();
    QCommandLineOption dataOption(QStringLiteral("data"),
        QStringLiteral("Folder that keeps the stand-in's data."),
        QStringLiteral("folder"),
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    QCommandLineOption portOption(QStringLiteral("port"),
        QStringLiteral("Port to listen on (default: MOSALO_DEVSERVER_PORT, else the build's)."),
        QStringLiteral("port"),
        defaultPort());
    parser.addOption(dataOption);
    parser.addOption(portOption);
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "Not a port number: %s\n", qPrintable(parser.value(portOption)));
        return 2;
    }

    mosalo::devserver::DevServer server(parser.value(dataOption));
    if (server.listen(static_cast<quint16>(port)) == 0) {
        std::fprintf(stderr,
            "Could not listen on 127.0.0.1:%u: the port is taken, perhaps by another "
            "stand-in. Choose another with --port or MOSALO_DEVSERVER_PORT.\n",
            port);
        return 1;
    }
    std::printf("Mosalo stand-in services on %s, data in %s\n",
        qPrintable(server.baseUrl()),
        qPrintable(server.dataFolder()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}
