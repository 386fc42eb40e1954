#include "updater_channel.h"

#include "platform/channel_registry.h"
#include "utils/logger.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>
#include <coroutine>
#include <limits>
#include <utility>

namespace mosalo {

namespace {
// Channel and method names are shared with the application library; renaming one breaks it.
const QString kChannel = QStringLiteral("mosalo_native/updater");
const QString kStatus = QStringLiteral("status");
const QString kCheck = QStringLiteral("check");
const QString kDownload = QStringLiteral("download");
const QString kRestart = QStringLiteral("restart");
const QString kDownloadProgress = QStringLiteral("downloadProgress");

const QString kCheckRunning = QStringLiteral("An update check is already running");
const QString kNoRelease = QStringLiteral("No release to download");
const QString kNoDownloadedRelease = QStringLiteral("No downloaded release");
const QString kSessionEnded = QStringLiteral("The update session ended");
const QString kNotStarted = QStringLiteral("Updater not started");

bool isMap(const QVariant &value)
{
    const int type = value.metaType().id();
    return type == QMetaType::QVariantMap || type == QMetaType::QVariantHash;
}

// The "headers" of a call: a map of text to text, or none at all.
QHash<QString, QString> headersOf(const QVariantMap &arguments)
{
    const QVariant headers = arguments.value(QStringLiteral("headers"));
    if (!isMap(headers))
        return {};
    QHash<QString, QString> result;
    const QVariantMap map = headers.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value().metaType().id() != QMetaType::QString)
            return {};
        result.insert(it.key(), it.value().toString());
    }
    return result;
}

// Whole percent of `received` out of `expected` (> 0), rounded down and at most 100.
int percentOf(quint64 received, quint64 expected)
{
    if (received >= expected)
        return 100;
    if (expected <= std::numeric_limits<quint64>::max() / 100)
        return int(received * 100 / expected);
    return int(std::min<quint64>(received / (expected / 100), 99));
}

// Tells the application without waiting for it; whatever it answers, or fails with, is dropped.
QCoro::Task<> tellApplication(QPointer<ChannelRegistry> channels, QString method, QVariant value)
{
    if (!channels)
        co_return;
    try {
        auto call = channels->invokeApp(kChannel, std::move(method), std::move(value));
        co_await std::move(call);
    } catch (...) {
    }
}
} // namespace

// One "check" or "download" call waiting for the engine. The engine's callbacks complete it; the
// waiting call resumes on the next turn of the event loop, after the callback returned, so the
// application may drive the engine again from its answer. The waiting call holds it, so it
// outlives the channel: after resuming, the call reads only this object.
struct UpdaterChannel::Pending final : std::enable_shared_from_this<Pending> {
    explicit Pending(QString errorCode)
        : code(std::move(errorCode))
    {
    }
    Pending(const Pending &) = delete;
    Pending &operator=(const Pending &) = delete;

    void answer(QVariant value)
    {
        result = std::move(value);
        finish();
    }

    void refuse(const QString &message)
    {
        error = message;
        finish();
    }

    // What a waiting call awaits. It only points at the call's state, since GCC may copy the
    // object a coroutine awaits.
    struct Awaiter {
        std::shared_ptr<Pending> pending;

        [[nodiscard]] bool await_ready() const noexcept { return pending->done; }
        void await_suspend(std::coroutine_handle<> caller) const noexcept
        {
            pending->waiting = caller;
        }
        QVariant await_resume() const
        {
            if (pending->error)
                throw ChannelCallError(pending->code, *pending->error);
            return pending->result;
        }
    };

    QString code;
    QVariant result;
    std::optional<QString> error;
    bool done = false;
    std::coroutine_handle<> waiting;

private:
    void finish()
    {
        done = true;
        if (!waiting)
            return;
        auto resume = [weak = weak_from_this()] {
            if (auto self = weak.lock(); self && self->waiting)
                std::exchange(self->waiting, {}).resume();
        };
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, resume, Qt::QueuedConnection);
        else
            resume();
    }
};

// The handler registered on the channel. It holds the channel weakly, and tells the destructor
// whether the registered handler is still this channel's.
struct UpdaterChannel::HostCall {
    QPointer<UpdaterChannel> channel;

    QCoro::Task<QVariant> operator()(QString method, QVariant arguments) const
    {
        if (!channel)
            throw ChannelNotImplemented(kChannel, method);
        return channel->handle(std::move(method), std::move(arguments));
    }
};

UpdaterChannel::UpdaterChannel(ChannelRegistry *channels, EngineFactory makeEngine, QObject *parent)
    : QObject(parent)
    , channels_(channels)
    , makeEngine_(std::move(makeEngine))
{
    if (channels_)
        channels_->setHostHandler(kChannel, HostCall { this });
}

UpdaterChannel::~UpdaterChannel()
{
    if (channels_) {
        const ChannelRegistry::Handler current = channels_->hostHandler(kChannel);
        const HostCall *registered = current.target<HostCall>();
        if (registered && registered->channel == this)
            channels_->removeHostHandler(kChannel);
    }
    if (engine_) {
        engine_->setListener(nullptr);
        engine_.reset();
    }
    // Calls still waiting end with an error rather than never.
    fail(kSessionEnded);
}

QCoro::Task<QVariant> UpdaterChannel::handle(QString method, QVariant arguments)
{
    const QVariantMap map = arguments.toMap();
    const QVariant feedUrl = map.value(QStringLiteral("feedUrl"));
    if (feedUrl.metaType().id() == QMetaType::QString) {
        feedUrl_ = feedUrl.toString();
        if (engine_)
            engine_->setFeedUrl(*feedUrl_);
    }

    if (!startIfPossible()) {
        // A client reads null from "download" as downloaded and from "restart" as about to
        // relaunch, so those two fail instead.
        if (method == kStatus)
            co_return QVariantMap { { QStringLiteral("installed"), false } };
        if (method == kDownload || method == kRestart)
            throw ChannelCallError(method, kNotStarted);
        co_return QVariant();
    }

    engine_->setHttpHeaders(headersOf(map));

    if (method == kStatus)
        co_return status();
    if (method == kCheck) {
        // The channel may be gone once this resumes; only the answer is read.
        auto task = check();
        QVariant answer = co_await std::move(task);
        co_return answer;
    }
    if (method == kDownload) {
        auto task = download();
        QVariant answer = co_await std::move(task);
        co_return answer;
    }
    if (method == kRestart)
        co_return restart();
    throw ChannelNotImplemented(kChannel, method);
}

bool UpdaterChannel::startIfPossible()
{
    if (started_)
        return true;
    if (!engine_) {
        engine_ = makeEngine_ ? makeEngine_() : nullptr;
        if (!engine_) {
            logger().w("Mosalo updater: no update engine on this system");
            return false;
        }
        engine_->setListener(this);
        if (feedUrl_)
            engine_->setFeedUrl(*feedUrl_);
    }
    UpdateEngineError error;
    if (!engine_->start(error)) {
        logger().w(QStringLiteral("Mosalo updater: %1 did not start: %2")
                       .arg(engine_->productName(), error.text()));
        return false;
    }
    started_ = true;
    return true;
}

QVariant UpdaterChannel::status() const
{
    const std::optional<QString> version = engine_->currentVersion();
    return QVariantMap {
        { QStringLiteral("installed"), true },
        { QStringLiteral("currentVersion"), version ? QVariant(*version) : QVariant() },
    };
}

QCoro::Task<QVariant> UpdaterChannel::check()
{
    if (stagedVersion_)
        co_return QVariantMap { { QStringLiteral("version"), *stagedVersion_ } };
    if (pendingCheck_ || pendingDownload_ || !engine_->canCheckNow())
        throw ChannelCallError(kCheck, kCheckRunning);
    const auto pending = std::make_shared<Pending>(kCheck);
    pendingCheck_ = pending;
    engine_->checkForUpdates();
    Pending::Awaiter answered { pending };
    QVariant answer = co_await answered;
    co_return answer;
}

QCoro::Task<QVariant> UpdaterChannel::download()
{
    if (installWaiting_)
        co_return QVariant();
    if (!updateFoundWaiting_)
        throw ChannelCallError(kDownload, kNoRelease);
    updateFoundWaiting_ = false;
    const auto pending = std::make_shared<Pending>(kDownload);
    pendingDownload_ = pending;
    expectedBytes_ = 0;
    receivedBytes_ = 0;
    reportedPercent_ = -1;
    engine_->installFoundUpdate();
    Pending::Awaiter answered { pending };
    QVariant answer = co_await answered;
    co_return answer;
}

QVariant UpdaterChannel::restart()
{
    if (!installWaiting_)
        throw ChannelCallError(kRestart, kNoDownloadedRelease);
    installWaiting_ = false;
    // The answer reaches the application first; the engine then replaces the program and quits.
    QTimer::singleShot(0, this, [this] {
        if (engine_)
            engine_->installAndRelaunch();
    });
    return {};
}

void UpdaterChannel::fail(const QString &message)
{
    if (auto check = std::exchange(pendingCheck_, {}))
        check->refuse(message);
    if (auto download = std::exchange(pendingDownload_, {}))
        download->refuse(message);
}

void UpdaterChannel::sendProgress(int percent)
{
    tellApplication(channels_, kDownloadProgress, percent);
}

void UpdaterChannel::updateFound(const QString &displayVersion, bool staged)
{
    // Only the application's own check may lead to a download.
    if (!pendingCheck_) {
        engine_->dismissFoundUpdate();
        return;
    }
    const auto check = std::exchange(pendingCheck_, {});
    foundVersion_ = displayVersion;
    if (staged) {
        installWaiting_ = true;
        stagedVersion_ = foundVersion_;
    } else {
        updateFoundWaiting_ = true;
    }
    check->answer(QVariantMap { { QStringLiteral("version"), displayVersion } });
}

void UpdaterChannel::updateNotFound()
{
    if (auto check = std::exchange(pendingCheck_, {}))
        check->answer(QVariant());
}

void UpdaterChannel::updaterError(const UpdateEngineError &error)
{
    fail(error.text());
}

void UpdaterChannel::expectedContentLength(quint64 bytes)
{
    expectedBytes_ = bytes;
    receivedBytes_ = 0;
}

void UpdaterChannel::dataReceived(quint64 bytes)
{
    receivedBytes_ = bytes > std::numeric_limits<quint64>::max() - receivedBytes_
        ? std::numeric_limits<quint64>::max()
        : receivedBytes_ + bytes;
    if (expectedBytes_ == 0)
        return;
    const int percent = percentOf(receivedBytes_, expectedBytes_);
    if (percent == reportedPercent_)
        return;
    reportedPercent_ = percent;
    sendProgress(percent);
}

void UpdaterChannel::readyToInstall()
{
    installWaiting_ = true;
    stagedVersion_ = foundVersion_;
    if (auto download = std::exchange(pendingDownload_, {}))
        download->answer(QVariant());
}

void UpdaterChannel::sessionEnded()
{
    fail(kSessionEnded);
    updateFoundWaiting_ = false;
    installWaiting_ = false;
    stagedVersion_.reset();
}

} // namespace mosalo
