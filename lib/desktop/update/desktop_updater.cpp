#include "desktop_updater.h"

namespace mosalo {

// Placeholder until the client lands.
QString desktopUpdateFeedUrl()
{
    return {};
}

DesktopUpdater::DesktopUpdater(QString feedUrl, ChannelRegistry *channels, QObject *parent)
    : QObject(parent)
    , feedUrl_(std::move(feedUrl))
    , channels_(channels)
{
}

DesktopUpdater::~DesktopUpdater() = default;

QCoro::Task<DesktopUpdaterStatus> DesktopUpdater::status(std::optional<QString>)
{
    co_return DesktopUpdaterStatus {};
}

QCoro::Task<std::optional<QString>> DesktopUpdater::check(std::optional<QString>)
{
    co_return std::nullopt;
}

QCoro::Task<> DesktopUpdater::download(std::function<void(int)>, std::optional<QString>)
{
    co_return;
}

QCoro::Task<> DesktopUpdater::restart(std::optional<QString>)
{
    co_return;
}

QCoro::Task<QVariant> DesktopUpdater::handleHostCall(QString, QVariant)
{
    co_return QVariant {};
}

QVariantMap DesktopUpdater::arguments(const std::optional<QString> &) const
{
    return {};
}

} // namespace mosalo
