/*
 * Routes a method call to the handler registered under a channel name, with one table per
 * direction, so the same name can have a handler on both sides. The two invoke methods look the
 * handler up when called and pass a copy to one shared coroutine, which awaits it and hands on its
 * result or exception.
 */
#include "platform/channel_registry.h"

namespace mosalo {

ChannelNotImplemented::ChannelNotImplemented(const QString &channel, const QString &method)
    : std::runtime_error(QStringLiteral("No implementation found for method %1 on channel %2")
                             .arg(method, channel)
                             .toStdString())
{
}

ChannelCallError::ChannelCallError(QString code, const QString &message, QVariant details)
    : std::runtime_error(message.toStdString())
    , code_(std::move(code))
    , details_(std::move(details))
{
}

void ChannelRegistry::setHostHandler(const QString &channel, Handler handler)
{
    // Inserting replaces a handler already registered under this name.
    hostHandlers_.insert(channel, std::move(handler));
}

void ChannelRegistry::removeHostHandler(const QString &channel)
{
    hostHandlers_.remove(channel);
}

ChannelRegistry::Handler ChannelRegistry::hostHandler(const QString &channel) const
{
    return hostHandlers_.value(channel);
}

void ChannelRegistry::setAppHandler(const QString &channel, Handler handler)
{
    appHandlers_.insert(channel, std::move(handler));
}

void ChannelRegistry::removeAppHandler(const QString &channel)
{
    appHandlers_.remove(channel);
}

QCoro::Task<QVariant> ChannelRegistry::invokeHost(
    QString channel, QString method, QVariant arguments)
{
    // An unknown channel gives an empty handler, which call() turns into ChannelNotImplemented.
    Handler handler = hostHandlers_.value(channel);
    return call(std::move(handler), std::move(channel), std::move(method), std::move(arguments));
}

QCoro::Task<QVariant> ChannelRegistry::invokeApp(
    QString channel, QString method, QVariant arguments)
{
    Handler handler = appHandlers_.value(channel);
    return call(std::move(handler), std::move(channel), std::move(method), std::move(arguments));
}

// As this is a coroutine, the exception is kept in the task and reaches the caller when it awaits.
QCoro::Task<QVariant> ChannelRegistry::call(
    Handler handler, QString channel, QString method, QVariant arguments)
{
    // The handler is copied into this frame, so removing it while a call runs is safe.
    if (!handler)
        throw ChannelNotImplemented(channel, method);
    co_return co_await handler(std::move(method), std::move(arguments));
}

} // namespace mosalo
