#pragma once

#include "platform/channel_registry.h"

#include <QPointer>

namespace mosalo {

// One named channel as the application sees it: calls go to the host's handler, and the
// host's calls come to the handler set here.
class MethodChannel final {
public:
    MethodChannel(QString name, ChannelRegistry *registry);

    [[nodiscard]] const QString &name() const { return name_; }

    // Fails with ChannelNotImplemented when the host has no handler for the channel.
    QCoro::Task<QVariant> invoke(QString method, QVariant arguments = {}) const;

    void setMethodCallHandler(ChannelRegistry::Handler handler);

private:
    QString name_;
    QPointer<ChannelRegistry> registry_;
};

} // namespace mosalo
