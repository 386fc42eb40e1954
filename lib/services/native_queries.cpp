/*
 * Asks the host program over method channels for the free bytes of a volume and for whether the
 * clipboard holds an image. Each coroutine builds its channel, awaits the answer and checks its
 * type before using it. A std::exception on the way ends in the neutral answer, and only the disk
 * query logs it.
 */
#include "services/native_queries.h"

#include "platform/method_channel.h"
#include "utils/logger.h"

#include <QVariantMap>

#include <exception>
#include <stdexcept>

namespace mosalo {

namespace {
// Channel and method names are shared with the host program; renaming one breaks the call.
const QString kStorageChannel = QStringLiteral("mosalo_native/storage");
const QString kClipboardChannel = QStringLiteral("mosalo_native/clipboard");
const QString kFreeBytes = QStringLiteral("freeBytes");
const QString kHasImage = QStringLiteral("hasImage");

// The type is checked because QVariant::toLongLong() would also convert the text "12" or a double.
bool isWholeNumber(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}
} // namespace

QCoro::Task<std::optional<qint64>> freeDiskSpace(ChannelRegistry *channels, QString directory)
{
    try {
        const MethodChannel channel(kStorageChannel, channels);
        QVariantMap arguments;
        arguments.insert(QStringLiteral("path"), directory);
        const QVariant answer = co_await channel.invoke(kFreeBytes, arguments);
        // A null answer means the host has no figure, so it is not logged as a failure.
        if (answer.isNull())
            co_return std::nullopt;
        if (!isWholeNumber(answer)) {
            // Caught just below, so a wrong type is logged and answered like a failed call.
            throw std::runtime_error(QStringLiteral("answer is not a whole number: %1")
                                         .arg(answer.toString())
                                         .toStdString());
        }
        co_return answer.toLongLong();
    } catch (const std::exception &error) {
        logger().w(QStringLiteral("Free disk space unknown: %1").arg(error.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<bool> clipboardHasImage(ChannelRegistry *channels)
{
    try {
        const MethodChannel channel(kClipboardChannel, channels);
        const QVariant answer = co_await channel.invoke(kHasImage);
        // toBool() alone would also turn a nonzero number or most texts into true.
        co_return answer.metaType().id() == QMetaType::Bool &&answer.toBool();
    } catch (const std::exception &) {
        // A host without the channel simply offers no pasting.
    }
    co_return false;
}

} // namespace mosalo
