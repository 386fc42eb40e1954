#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <functional>
#include <stdexcept>

namespace mosalo {

// Thrown when nobody answers a channel or a method of it.
class ChannelNotImplemented final : public std::runtime_error {
public:
    ChannelNotImplemented(const QString &channel, const QString &method);
};

// A call that the other side answered with an error.
class ChannelCallError final : public std::runtime_error {
public:
    ChannelCallError(QString code, const QString &message, QVariant details = {});
    [[nodiscard]] const QString &code() const { return code_; }
    [[nodiscard]] const QVariant &details() const { return details_; }

private:
    QString code_;
    QVariant details_;
};

// The meeting point of the host program and the application library. Each side registers its
// handlers by channel name; values are maps, lists, strings, integers, booleans and null.
class ChannelRegistry final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<QCoro::Task<QVariant>(QString method, QVariant arguments)>;

    using QObject::QObject;

    // Handlers of the host: the application calls them.
    void setHostHandler(const QString &channel, Handler handler);
    void removeHostHandler(const QString &channel);
    // The handler now registered for `channel` (empty when none), so that an owner can tell
    // whether it is still its own before removing it.
    [[nodiscard]] Handler hostHandler(const QString &channel) const;
    QCoro::Task<QVariant> invokeHost(QString channel, QString method, QVariant arguments);

    // Handlers of the application: the host calls them (for example to push progress).
    void setAppHandler(const QString &channel, Handler handler);
    void removeAppHandler(const QString &channel);
    QCoro::Task<QVariant> invokeApp(QString channel, QString method, QVariant arguments);

private:
    static QCoro::Task<QVariant> call(
        Handler handler, QString channel, QString method, QVariant arguments);
    QHash<QString, Handler> hostHandlers_;
    QHash<QString, Handler> appHandlers_;
};

} // namespace mosalo
