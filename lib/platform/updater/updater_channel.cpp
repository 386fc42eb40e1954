#include "updater_channel.h"

#include "platform/channel_registry.h"

namespace mosalo {

// Placeholder until the channel lands.
struct UpdaterChannel::Pending { };

UpdaterChannel::UpdaterChannel(ChannelRegistry *channels, EngineFactory makeEngine, QObject *parent)
    : QObject(parent)
    , channels_(channels)
    , makeEngine_(std::move(makeEngine))
{
}

UpdaterChannel::~UpdaterChannel() = default;

QCoro::Task<QVariant> UpdaterChannel::handle(QString, QVariant)
{
    co_return QVariant {};
}

bool UpdaterChannel::startIfPossible()
{
    return false;
}

QCoro::Task<QVariant> UpdaterChannel::check()
{
    co_return QVariant {};
}

QCoro::Task<QVariant> UpdaterChannel::download()
{
    co_return QVariant {};
}

QVariant UpdaterChannel::restart()
{
    return {};
}

void UpdaterChannel::fail(const QString &) { }
void UpdaterChannel::sendProgress(int) { }
void UpdaterChannel::updateFound(const QString &, bool) { }
void UpdaterChannel::updateNotFound() { }
void UpdaterChannel::updaterError(const UpdateEngineError &) { }
void UpdaterChannel::expectedContentLength(quint64) { }
void UpdaterChannel::dataReceived(quint64) { }
void UpdaterChannel::readyToInstall() { }
void UpdaterChannel::sessionEnded() { }

} // namespace mosalo
