#include "dev_server.h"

#include "build_settings.h"
#include "desktop_update_routes.h"
#include "quit_on_signal.h"
#include "release_zip.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>
#include <optional>
#include <variant>

namespace {

// The port of --port, else of MOSALO_DEVSERVER_PORT (which scripts/run also hands the program),
// else the build's.
QString defaultPort()
{
    // A variable that is set but empty counts as unset. The text is not checked here: main parses
    // it like a --port value, so a bad one ends in the same message.
    const QString fromEnvironment = qEnvironmentVariable("MOSALO_DEVSERVER_PORT");
    return fromEnvironment.isEmpty() ? QString::number(mosalo::build::kDevServerPort)
                                     : fromEnvironment;
}

// The first entry is also the default of --update-policy and of UpdateOffer, so the order matters.
const QStringList kUrgencies
    = { QStringLiteral("none"), QStringLiteral("recommended"), QStringLiteral("required") };

// What the update routes offer from the start: a folder served zipped as the one release, and
// the policy's urgency.
struct UpdateOffer {
    // Absent when no folder was given; main hands it on either way.
    std::optional<mosalo::devserver::StandInRelease> release;
    QString urgency = kUrgencies.first();
};

// The offer of the update options, or a message saying what is wrong with them.
std::variant<UpdateOffer, QString> updateOfferOf(
    const QString &folder, const QString &version, const QString &urgency)
{
    UpdateOffer offer;
    if (!kUrgencies.contains(urgency)) {
        return QStringLiteral("Not an update policy: %1 (expected none, recommended or required)")
            .arg(urgency);
    }
    offer.urgency = urgency;
    // True when exactly one of the two is given; an option given with an empty value counts as
    // missing.
    if (folder.isEmpty() != version.isEmpty()) {
        return QStringLiteral(
            "--update-release-folder and --update-release-version go together: give both or "
            "neither");
    }
    if (folder.isEmpty())
        return offer;
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("Not a folder: %1").arg(folder);
    // The archive is built once and kept in memory, so later changes to the folder are not
    // offered. An empty result is how zipFolder reports a failure, such as a file it could not
    // open.
    QByteArray archive = mosalo::devserver::zipFolder(folder);
    if (archive.isEmpty())
        return QStringLiteral("Could not zip the release folder: %1").arg(folder);
    offer.release = mosalo::devserver::StandInRelease {
        .version = version, .displayVersion = {}, .archive = std::move(archive)
    };
    return offer;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Must come before the options are built: the default of --data is a location that contains
    // the application name.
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
    QCommandLineOption releaseFolderOption(QStringLiteral("update-release-folder"),
        QStringLiteral("Folder served zipped as the one release of the update feed "
                       "(with --update-release-version)."),
        QStringLiteral("folder"));
    QCommandLineOption releaseVersionOption(QStringLiteral("update-release-version"),
        QStringLiteral("Version of the release of --update-release-folder."),
        QStringLiteral("version"));
    QCommandLineOption policyOption(QStringLiteral("update-policy"),
        QStringLiteral("Answer of the update policy: none, recommended or required."),
        QStringLiteral("urgency"),
        kUrgencies.first());
    parser.addOption(dataOption);
    parser.addOption(portOption);
    parser.addOption(releaseFolderOption);
    parser.addOption(releaseVersionOption);
    parser.addOption(policyOption);
    // Ends the process itself for --help and for unknown options, so what follows sees only
    // options that parsed.
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    // The upper bound keeps the cast to quint16 below lossless: 70000 would otherwise turn into
    // port 4464. 0 passes this check.
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "Not a port number: %s\n", qPrintable(parser.value(portOption)));
        return 2;
    }

    auto offer = updateOfferOf(parser.value(releaseFolderOption),
        parser.value(releaseVersionOption),
        parser.value(policyOption));
    if (const auto *problem = std::get_if<QString>(&offer)) {
        std::fprintf(stderr, "%s\n", qPrintable(*problem));
        return 2;
    }

    mosalo::devserver::DevServer server(parser.value(dataOption));
    // The message case has returned above, so std::get cannot throw. The names refer into `offer`,
    // which lets the archive be moved out rather than copied.
    auto &[release, urgency] = std::get<UpdateOffer>(offer);
    server.desktopUpdates().setRelease(std::move(release));
    server.desktopUpdates().setPolicy(urgency);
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
    // Output to a pipe or file is buffered in full, so without the flush a script waiting for this
    // line would not see it while the event loop runs.
    std::fflush(stdout);
    // On return the locals go in reverse order, so the server is destroyed while the application
    // object still exists.
    return QCoreApplication::exec();
}
