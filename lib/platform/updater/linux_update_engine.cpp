#include "linux_update_engine.h"

namespace mosalo {

// Placeholder until the engine lands.
struct LinuxUpdateEngine::Session { };

LinuxUpdateEngine::LinuxUpdateEngine(LinuxUpdateEngineSettings settings, QObject *parent)
    : QObject(parent)
    , settings_(std::move(settings))
{
}

LinuxUpdateEngine::~LinuxUpdateEngine() = default;

bool LinuxUpdateEngine::start(UpdateEngineError &error)
{
    error.description = QStringLiteral("not built yet");
    return false;
}

QString LinuxUpdateEngine::productName() const
{
    return QStringLiteral("Mosalo updater");
}

std::optional<QString> LinuxUpdateEngine::currentVersion() const
{
    return settings_.runningVersion;
}

void LinuxUpdateEngine::setFeedUrl(const QString &feedUrl)
{
    feedUrl_ = feedUrl;
}

void LinuxUpdateEngine::setHttpHeaders(const QHash<QString, QString> &headers)
{
    headers_ = headers;
}

bool LinuxUpdateEngine::canCheckNow() const
{
    return false;
}

void LinuxUpdateEngine::checkForUpdates() { }
void LinuxUpdateEngine::installFoundUpdate() { }
void LinuxUpdateEngine::dismissFoundUpdate() { }
void LinuxUpdateEngine::installAndRelaunch() { }
void LinuxUpdateEngine::installOnQuit() { }

QString LinuxUpdateEngine::stagingFolder() const
{
    return {};
}

bool isInstalledProgramFolder(const QString &)
{
    return false;
}

} // namespace mosalo
