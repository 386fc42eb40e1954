#pragma once

#include <QObject>
#include <QPointer>

namespace mosalo {
class ChannelRegistry;

// The host's answers on the storage and clipboard channels: free space of a volume and whether
// the clipboard holds an image. The handlers live as long as this object.
class NativeChannels final : public QObject {
    Q_OBJECT
public:
    explicit NativeChannels(ChannelRegistry *channels, QObject *parent = nullptr);
    ~NativeChannels() override;

private:
    QPointer<ChannelRegistry> channels_;
};

} // namespace mosalo
