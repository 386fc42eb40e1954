/*
 * Carries the application's update requests to the host over one channel and brings the host's
 * progress reports back. Each request builds the same argument map, waits for the host's answer
 * and reads it strictly by type, so an answer of another shape counts as nothing found. Reports
 * come in through a separate handler, which passes them to the callback that a running download
 * has stored.
 */
#include "desktop_updater.h"

#include "build_settings.h"
#include "platform/channel_registry.h"
#include "utils/service_addresses.h"

namespace mosalo {

namespace {
const QString kUidHeader = QStringLiteral("X-Mosalo-Uid");
const QString kDownloadProgress = QStringLiteral("downloadProgress");
} // namespace

QString desktopUpdateFeedUrl()
{
    return serviceAddresses().updateFeedUrl + QLatin1Char('/') + QString::fromUtf8(build::kPlatform)
        + QStringLiteral("/appcast.xml");
}

DesktopUpdater::DesktopUpdater(QString feedUrl, ChannelRegistry *channels, QObject *parent)
    : QObject(parent)
    , feedUrl_(std::move(feedUrl))
    , channels_(channels)
{
    // The handler captures this object, so the destructor has to take it off the channel again;
    // the registry must therefore outlive the updater.
    channels_->setAppHandler(kUpdaterChannel, [this](QString method, QVariant arguments) {
        return handleHostCall(std::move(method), std::move(arguments));
    });
}

DesktopUpdater::~DesktopUpdater()
{
    channels_->removeAppHandler(kUpdaterChannel);
}

QVariantMap DesktopUpdater::arguments(const std::optional<QString> &uid) const
{
    QVariantMap headers;
    // An absent uid leaves the map empty, but the "headers" key is still sent.
    if (uid)
        headers.insert(kUidHeader, *uid);
    return { { QStringLiteral("feedUrl"), feedUrl_ }, { QStringLiteral("headers"), headers } };
}

QCoro::Task<DesktopUpdaterStatus> DesktopUpdater::status(std::optional<QString> uid)
{
    auto call = channels_->invokeHost(kUpdaterChannel, QStringLiteral("status"), arguments(uid));
    const QVariant answer = co_await std::move(call);
    // An answer that is not a map becomes an empty one, which leaves the status at its defaults:
    // not installed, no version.
    const QVariantMap map = answer.toMap();
    const QVariant installed = map.value(QStringLiteral("installed"));
    const QVariant version = map.value(QStringLiteral("currentVersion"));
    DesktopUpdaterStatus status;
    // Only the boolean true counts: a missing key, a number or a text "true" do not.
    status.installed = installed.typeId() == QMetaType::Bool && installed.toBool();
    if (version.typeId() == QMetaType::QString)
        status.currentVersion = version.toString();
    co_return status;
}

QCoro::Task<std::optional<QString>> DesktopUpdater::check(std::optional<QString> uid)
{
    auto call = channels_->invokeHost(kUpdaterChannel, QStringLiteral("check"), arguments(uid));
    const QVariant answer = co_await std::move(call);
    const QVariant version = answer.toMap().value(QStringLiteral("version"));
    // A missing version and one that is not text both mean that there is no update.
    if (version.typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return version.toString();
}

QCoro::Task<> DesktopUpdater::download(
    std::function<void(int)> progress, std::optional<QString> uid)
{
    // Stored before the host is called, so that a report arriving while the call runs finds it.
    progress_ = std::move(progress);
    try {
        auto call
            = channels_->invokeHost(kUpdaterChannel, QStringLiteral("download"), arguments(uid));
        co_await std::move(call);
    } catch (...) {
        // Cleared on failure as well as on success: a late report must not reach a callback whose
        // caller has already been answered. The error itself goes on to the caller.
        progress_ = nullptr;
        throw;
    }
    progress_ = nullptr;
}

QCoro::Task<> DesktopUpdater::restart(std::optional<QString> uid)
{
    auto call = channels_->invokeHost(kUpdaterChannel, QStringLiteral("restart"), arguments(uid));
    co_await std::move(call);
}

QCoro::Task<QVariant> DesktopUpdater::handleHostCall(QString method, QVariant arguments)
{
    if (method != kDownloadProgress)
        co_return QVariant {};
    // A number that is not whole (or not a number at all) is the host's mistake: it hears of
    // it, and the download goes on.
    bool whole = false;
    // The type is tested before the conversion because toInt() would also accept the text "55" or
    // round 55.4. Only integer types set the flag, so even a floating 55.0 is refused.
    const int percent = arguments.typeId() == QMetaType::Int
            || arguments.typeId() == QMetaType::LongLong || arguments.typeId() == QMetaType::UInt
            || arguments.typeId() == QMetaType::ULongLong
        ? arguments.toInt(&whole)
        : 0;
    if (!whole)
        throw ChannelCallError(kDownloadProgress,
            QStringLiteral("The download progress is not a whole number: %1")
                .arg(arguments.toString()));
    // A report outside a download finds no callback and is dropped without an error.
    if (progress_)
        progress_(percent);
    co_return QVariant {};
}

} // namespace mosalo
