/*
 * Ties a channel name to a registry that may be destroyed first: outgoing calls then fail with
 * ChannelNotImplemented, while setting a handler quietly does nothing.
 */
#include "platform/method_channel.h"

namespace mosalo {

MethodChannel::MethodChannel(QString name, ChannelRegistry *registry)
    : name_(std::move(name))
    , registry_(registry)
{
}

QCoro::Task<QVariant> MethodChannel::invoke(QString method, QVariant arguments) const
{
    if (!registry_)
        throw ChannelNotImplemented(name_, method);
    co_return co_await registry_->invokeHost(name_, std::move(method), std::move(arguments));
}

void MethodChannel::setMethodCallHandler(ChannelRegistry::Handler handler)
{
    if (!registry_)
        return;
    // An empty handler takes the current one out.
    if (handler)
        registry_->setAppHandler(name_, std::move(handler));
    else
        registry_->removeAppHandler(name_);
}

} // namespace mosalo
