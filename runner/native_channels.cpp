/*
 * Ties two host handlers to the lifetime of a NativeChannels object: the constructor registers
 * them with the channel registry and the destructor takes them off again. Both handlers are
 * coroutines that await nothing; each checks the method name before touching the system. A
 * ChannelNotImplemented thrown inside one is held in its task and reaches the caller when that
 * task is awaited.
 */
#include "native_channels.h"

#include "platform/channel_registry.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStorageInfo>
#include <QVariantMap>

namespace mosalo {

namespace {
// Channel and method names are shared with the application library; renaming one breaks it.
const QString kStorageChannel = QStringLiteral("mosalo_native/storage");
const QString kClipboardChannel = QStringLiteral("mosalo_native/clipboard");

QCoro::Task<QVariant> answerStorage(QString method, QVariant arguments)
{
    const QVariant path = arguments.toMap().value(QStringLiteral("path"));
    // A missing path is refused just like an unknown method, because an absent key yields an
    // invalid QVariant, whose type is not QString.
    if (method != QStringLiteral("freeBytes") || path.metaType().id() != QMetaType::QString)
        throw ChannelNotImplemented(kStorageChannel, method);
    const QStorageInfo volume(path.toString());
    // An unreadable volume reports -1; a full one rightly reports 0.
    if (!volume.isValid() || !volume.isReady() || volume.bytesAvailable() < 0)
        co_return QVariant();
    co_return QVariant(qint64(volume.bytesAvailable()));
}

QCoro::Task<QVariant> answerClipboard(QString method, QVariant)
{
    if (method != QStringLiteral("hasImage"))
        throw ChannelNotImplemented(kClipboardChannel, method);
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    co_return QVariant(data != nullptr && data->hasImage());
}
} // namespace

NativeChannels::NativeChannels(ChannelRegistry *channels, QObject *parent)
    : QObject(parent)
    , channels_(channels)
{
    channels_->setHostHandler(kStorageChannel, answerStorage);
    channels_->setHostHandler(kClipboardChannel, answerClipboard);
}

NativeChannels::~NativeChannels()
{
    // The QPointer is null if the registry was destroyed first, which leaves nothing to
    // unregister.
    if (!channels_)
        return;
    channels_->removeHostHandler(kStorageChannel);
    channels_->removeHostHandler(kClipboardChannel);
}

} // namespace mosalo
