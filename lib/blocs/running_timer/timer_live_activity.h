#pragma once

#include "platform/method_channel.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace mosalo {

class ChannelRegistry;
class ProjectsRepository;
class RunningTimerCubit;
struct WorkLogRecord;

// The texts the live activity shows, in the interface's language.
struct TimerLiveActivityTexts {
    QString running; // "Timer Running"
    QString paused; // "Paused"
    QString pause;
    QString resume;
    QString stop;
    bool operator==(const TimerLiveActivityTexts &) const = default;
};

// Mirrors the running timer into a live activity of the host platform (a view of the timer
// outside the program, with Pause, Resume and Stop) over the channel
// "mosalo_native/timer_activity", and applies the taps made there when it learns of them.
// Whether the host has one is a constant of the build: the desktop host has none, and with the
// switch off this object registers nothing, sends nothing and follows nothing.
class TimerLiveActivity final : public QObject {
    Q_OBJECT
public:
    // The desktop build has no live activity.
    static constexpr bool kSupportedOnThisPlatform = false;
    static constexpr char kChannel[] = "mosalo_native/timer_activity";

    // Tells the user that a Stop tapped outside stored the record on the kit of that name.
    using TellStopped = std::function<void(const WorkLogRecord &record, const QString &kitName)>;

    // With support, starts at once: takes the host's calls, follows the timer and the kits, and
    // makes its first pass over waiting taps in the next turn of the event loop.
    TimerLiveActivity(RunningTimerCubit &timer,
        ProjectsRepository &projects,
        ChannelRegistry *registry,
        TellStopped tellStopped = {},
        bool supported = kSupportedOnThisPlatform,
        QObject *parent = nullptr);
    ~TimerLiveActivity() override;

    [[nodiscard]] bool isSupported() const { return supported_; }
    // True once the taps waiting at the start were applied; nothing is shown before.
    [[nodiscard]] bool isReady() const { return ready_; }

    // Set at the start and at every change of language; what is shown follows.
    void setTexts(const TimerLiveActivityTexts &texts);
    // The program came back to the foreground: taps may be waiting.
    void applicationResumed();
    // Takes the taps the host keeps and applies them in order, after any pass still running.
    QCoro::Task<> applyPendingActions();
    // Ends the mirror: the host's calls are no longer taken and what it shows goes.
    void close();

Q_SIGNALS:
    void passFinished();

private:
    void sync();
    QCoro::Task<> applyTakenActions();
    QCoro::Task<> stopAndTell(QDateTime at);
    void send(const QString &method, const QVariant &arguments = {});
    void runPass();

    RunningTimerCubit &timer_;
    ProjectsRepository &projects_;
    MethodChannel channel_;
    TellStopped tellStopped_;
    bool supported_ = false;
    bool closed_ = false;
    bool ready_ = false;
    bool sentOnce_ = false;
    bool passRunning_ = false;
    std::optional<QVariantMap> shown_;
    TimerLiveActivityTexts texts_;
};

} // namespace mosalo
