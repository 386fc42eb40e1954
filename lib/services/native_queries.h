#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace mosalo {
class ChannelRegistry;

// Questions only the host program can answer. Both turn every failure into a neutral answer, so
// that a missing or failing host never stops the feature that asked.

// Free bytes of the volume holding `directory`; absent when the host gives no figure.
QCoro::Task<std::optional<qint64>> freeDiskSpace(ChannelRegistry *channels, QString directory);

// Whether the clipboard holds an image; false whenever the host cannot tell.
QCoro::Task<bool> clipboardHasImage(ChannelRegistry *channels);

} // namespace mosalo
