/*
 * Pure calculations over the three timer states: nothing here reads the clock, stores anything or
 * changes a state, so callers pass in each instant they want measured. The readers visit the
 * variant and turn idle into none or zero, which spares callers from unpacking the alternatives
 * themselves. Stretch lengths come from one signed difference, and each user of it decides what a
 * negative length means. sittingRecord builds on the same stretch arithmetic to turn a running
 * sitting into a record.
 */
#include "blocs/running_timer/running_timer_state.h"

#include "utils/overloaded.h"

#include <QHashFunctions>

#include <algorithm>

namespace mosalo {

namespace {

using std::chrono::milliseconds;

// Compared with a strict less-than, so exactly 1000 ms still makes a record and 999 ms does not.
constexpr milliseconds kShortestRecord { 1000 };

// Signed: the result is negative when `to` lies before `from`, so callers must clamp or reject it.
milliseconds between(const QDateTime &from, const QDateTime &to)
{
    return milliseconds(from.msecsTo(to));
}

QString optionalText(const std::optional<QString> &text)
{
    return text ? *text : QStringLiteral("null");
}

QString dateText(const QDateTime &at)
{
    return at.toString(Qt::ISODateWithMs);
}

} // namespace

milliseconds RunningTimerRunning::unsavedBy(const QDateTime &at) const
{
    // `at` can precede the stretch start, for instance after the clock was set back. A stretch
    // begun at 10:00:00 and measured at 09:59:50 gives -10000 ms, which becomes 0 and so cannot
    // eat into the work done before it.
    return std::max(milliseconds(0), between(stretchStart(), at));
}

bool isIdle(const RunningTimerState &state)
{
    return std::holds_alternative<RunningTimerIdle>(state);
}

std::optional<QString> projectIdOf(const RunningTimerState &state)
{
    // The idle overload wins for idle because it is an exact non-template match; the generic one
    // serves both other alternatives, so each of them must have a projectId member to compile.
    return std::visit(
        overloaded {
            [](const RunningTimerIdle &) -> std::optional<QString> { return std::nullopt; },
            [](const auto &timer) -> std::optional<QString> { return timer.projectId; } },
        state);
}

std::optional<QDateTime> startedAtOf(const RunningTimerState &state)
{
    return std::visit(
        overloaded {
            [](const RunningTimerIdle &) -> std::optional<QDateTime> { return std::nullopt; },
            [](const auto &timer) -> std::optional<QDateTime> { return timer.startedAt; } },
        state);
}

std::optional<QString> sessionIdOf(const RunningTimerState &state)
{
    return std::visit(overloaded { [](const RunningTimerIdle &) -> std::optional<QString> {
                                      return std::nullopt;
                                  },
                          [](const auto &timer) { return timer.sessionId; } },
        state);
}

std::optional<QDateTime> countingFrom(const RunningTimerState &state)
{
    return std::visit(overloaded { [](const RunningTimerIdle &) -> std::optional<QDateTime> {
                                      return std::nullopt;
                                  },
                          [](const RunningTimerRunning &running) -> std::optional<QDateTime> {
                              // Resumed at 10:30 with 20 minutes worked before gives 10:10; at
                              // 10:40 the distance from there is 30 minutes, the same as workedBy
                              // reports.
                              return running.stretchStart().addMSecs(-running.workedBefore.count());
                          },
                          [](const RunningTimerPaused &paused) -> std::optional<QDateTime> {
                              // Paused at 10:30 with 20 minutes worked also gives 10:10. The work
                              // is then the distance to pausedAt, not to the present.
                              return paused.pausedAt.addMSecs(-paused.worked.count());
                          } },
        state);
}

milliseconds workedBy(const RunningTimerState &state, const QDateTime &at)
{
    return std::visit(overloaded { [](const RunningTimerIdle &) { return milliseconds(0); },
                          [&at](const RunningTimerRunning &running) {
                              return running.workedBefore + running.unsavedBy(at);
                          },
                          [](const RunningTimerPaused &paused) { return paused.worked; } },
        state);
}

QString toString(const RunningTimerState &state)
{
    return std::visit(
        overloaded {
            [](const RunningTimerIdle &) { return QStringLiteral("RunningTimerState.idle()"); },
            [](const RunningTimerRunning &running) {
                // The first arg call fills %1 to %3 together; each later call takes the lowest
                // marker left, so the calls must stay in marker order.
                return QStringLiteral("RunningTimerState.running(projectId: %1, startedAt: %2, "
                                      "resumedAt: %3, workedBefore: %4 ms, sessionId: %5)")
                    .arg(running.projectId,
                        dateText(running.startedAt),
                        running.resumedAt ? dateText(*running.resumedAt) : QStringLiteral("null"))
                    .arg(running.workedBefore.count())
                    .arg(optionalText(running.sessionId));
            },
            [](const RunningTimerPaused &paused) {
                return QStringLiteral("RunningTimerState.paused(projectId: %1, startedAt: %2, "
                                      "pausedAt: %3, worked: %4 ms, sessionId: %5)")
                    .arg(paused.projectId, dateText(paused.startedAt), dateText(paused.pausedAt))
                    .arg(paused.worked.count())
                    .arg(optionalText(paused.sessionId));
            } },
        state);
}

size_t qHash(const RunningTimerState &state, size_t seed)
{
    // Must agree with operator==: equal states have to give equal hashes. Instants go in as epoch
    // milliseconds, which match for equal QDateTime values even when their time zones differ.
    QtPrivate::QHashCombine combine;
    // The alternative's index goes in first, so a running and a paused timer with the same shared
    // fields start from different input.
    seed = combine(seed, state.index());
    if (const auto project = projectIdOf(state))
        seed = combine(seed, *project);
    if (const auto started = startedAtOf(state))
        seed = combine(seed, started->toMSecsSinceEpoch());
    if (const auto session = sessionIdOf(state))
        seed = combine(seed, *session);
    if (const auto *running = std::get_if<RunningTimerRunning>(&state)) {
        seed = combine(seed, running->workedBefore.count());
        if (running->resumedAt)
            seed = combine(seed, running->resumedAt->toMSecsSinceEpoch());
    }
    if (const auto *paused = std::get_if<RunningTimerPaused>(&state)) {
        seed = combine(seed, paused->worked.count());
        seed = combine(seed, paused->pausedAt.toMSecsSinceEpoch());
    }
    return seed;
}

std::optional<WorkLogRecord> sittingRecord(const RunningTimerRunning &running,
    const QDateTime &end,
    const std::optional<QDateTime> &start,
    const QString &newId)
{
    // A given start replaces the stretch start for this calculation alone; the running state keeps
    // its own.
    const QDateTime stretchStart = start.value_or(running.stretchStart());
    const milliseconds stretch = between(stretchStart, end);
    // An existing session id takes precedence, so every later write of the sitting addresses the
    // same record.
    const QString id = running.sessionId.value_or(newId);
    if (!running.resumedAt) {
        // This also turns away an end before the start, as a negative stretch is below the limit.
        if (stretch < kShortestRecord)
            return std::nullopt;
        return WorkLogRecord { id, stretchStart, end, std::nullopt };
    }
    // Started 9:00, 20 minutes worked, resumed 10:00, ended 10:15: the total is 35 minutes in a
    // record from 9:00 to 10:15. With an end of 9:50 the stretch counts as 0, the total stays 20
    // minutes and the record ends at 10:00.
    const milliseconds total = running.workedBefore + std::max(milliseconds(0), stretch);
    if (total < kShortestRecord)
        return std::nullopt;
    return WorkLogRecord { id, running.startedAt, end < stretchStart ? stretchStart : end, total };
}

} // namespace mosalo
