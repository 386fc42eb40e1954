#include "desktop_update_routes.h"

#include <QHttpServer>

namespace mosalo::devserver {

// Placeholder until the routes land.
struct DesktopUpdateRoutes::Data {
    std::optional<UpdateRequestSeen> feed;
    std::optional<UpdateRequestSeen> policy;
};

DesktopUpdateRoutes::DesktopUpdateRoutes(QHttpServer &, QObject *parent)
    : QObject(parent)
    , d_(std::make_unique<Data>())
{
}

DesktopUpdateRoutes::~DesktopUpdateRoutes() = default;

void DesktopUpdateRoutes::setRelease(std::optional<StandInRelease>) { }
void DesktopUpdateRoutes::setPolicy(const QString &) { }
void DesktopUpdateRoutes::setPolicyAnswer(int, const QByteArray &) { }
void DesktopUpdateRoutes::setSigningSeed(const QString &) { }

QString DesktopUpdateRoutes::publicKey() const
{
    return {};
}

const std::optional<UpdateRequestSeen> &DesktopUpdateRoutes::lastFeedRequest() const
{
    return d_->feed;
}

const std::optional<UpdateRequestSeen> &DesktopUpdateRoutes::lastPolicyRequest() const
{
    return d_->policy;
}

int DesktopUpdateRoutes::archiveRequests() const
{
    return 0;
}

QString signWithSeed(const QByteArray &, const QString &)
{
    return {};
}

} // namespace mosalo::devserver
