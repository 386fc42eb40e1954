#pragma once

#include <QString>
#include <QtGlobal>

class QHttpServer;

namespace mosalo::devserver {

// The events log never grows past this many bytes: a line that would take it past the cap first
// moves the log to "events.ndjson.1" (replacing the one before), so the newest events are kept
// and the two files together stay below twice the cap. Every line is shorter than the cap: a
// request body is at most kMaxJsonBodyBytes, an eighth of it, and its compact form is less than
// four times as long even when it holds nothing but short numbers that print long ("1e15").
inline constexpr qint64 kMaxEventsLogBytes = 8 * 1024 * 1024;

// The analytics collector: POST /api/events takes one batch of events of a session and appends
// it as one line to "events.ndjson" in the data folder; a malformed batch gets 400.
void addEventsRoute(QHttpServer &http, const QString &dataFolder);

} // namespace mosalo::devserver
