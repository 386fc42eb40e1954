/*
 * Provides two kinds of timers behind one interface: some run on a QTimer, the others wait in a
 * list and fire only inside advance(). There, start() adds an entry and returns a handle that
 * knows it by its id, and cancelling or dropping the handle takes the entry out. The shared alive_
 * flag tells handles and a running advance() that the source has been destroyed.
 */
#include "timer_source.h"

#include "clock.h"

#include <QTimer>

#include <algorithm>

namespace mosalo {

namespace {

class QtTimerHandle final : public TimerHandle {
public:
    QtTimerHandle(std::chrono::milliseconds delay, bool repeating, std::function<void()> fire)
    {
        timer_.setSingleShot(!repeating);
        timer_.setTimerType(Qt::CoarseTimer);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(fire));
        timer_.start(delay);
    }
    void cancel() override { timer_.stop(); }

private:
    QTimer timer_;
};

class QtTimerSource final : public TimerSource {
public:
    std::unique_ptr<TimerHandle> start(
        std::chrono::milliseconds delay, bool repeating, std::function<void()> fire) override
    {
        return std::make_unique<QtTimerHandle>(delay, repeating, std::move(fire));
    }
};

} // namespace

TimerSource &systemTimers()
{
    static QtTimerSource source;
    return source;
}

struct ManualTimerSource::Entry {
    int id = 0;
    std::chrono::milliseconds due { 0 };
    std::chrono::milliseconds interval { 0 };
    bool repeating = false;
    bool cancelled = false;
    std::function<void()> fire;
};

class ManualTimerSource::Handle final : public TimerHandle {
public:
    Handle(ManualTimerSource *source, std::shared_ptr<bool> alive, int id)
        : source_(source)
        , alive_(std::move(alive))
        , id_(id)
    {
    }
    ~Handle() override { cancel(); }
    void cancel() override
    {
        // The flag is shared and outlives the source, so it must be read before source_ is used.
        if (*alive_)
            source_->remove(id_);
    }

private:
    ManualTimerSource *source_;
    std::shared_ptr<bool> alive_;
    int id_;
};

ManualTimerSource::ManualTimerSource(ManualClock *clock)
    : clock_(clock)
    , alive_(std::make_shared<bool>(true))
{
}

ManualTimerSource::~ManualTimerSource()
{
    *alive_ = false;
}

std::unique_ptr<TimerHandle> ManualTimerSource::start(
    std::chrono::milliseconds delay, bool repeating, std::function<void()> fire)
{
    auto entry = std::make_shared<Entry>();
    entry->id = nextId_++;
    entry->interval = std::max(delay, std::chrono::milliseconds(0));
    entry->due = now_ + entry->interval;
    // A repeating timer without an interval becomes a single shot: its due time would never move
    // on, and advance() would loop forever.
    entry->repeating = repeating && entry->interval.count() > 0;
    entry->fire = std::move(fire);
    entries_.push_back(entry);
    return std::make_unique<Handle>(this, alive_, entry->id);
}

void ManualTimerSource::remove(int id)
{
    for (auto &entry : entries_) {
        if (entry->id == id)
            entry->cancelled = true;
    }
    // May run while advance() is firing, which holds its own pointer to the entry and searches the
    // list anew each round. An id that is already gone removes nothing.
    std::erase_if(entries_, [id](const auto &entry) { return entry->id == id; });
}

int ManualTimerSource::activeCount() const
{
    return static_cast<int>(entries_.size());
}

void ManualTimerSource::advance(std::chrono::milliseconds step)
{
    const std::chrono::milliseconds end = now_ + step;
    // A copy of the pointer, because a callback that destroys this source takes the member with
    // it.
    const auto alive = alive_;
    while (true) {
        std::shared_ptr<Entry> next;
        for (const auto &entry : entries_) {
            // The strict "<" leaves equal due times in list order, which is the order of starting.
            if (entry->due <= end && (!next || entry->due < next->due))
                next = entry;
        }
        if (!next)
            break;
        // With a repeating 10 s timer, a step of 25 s moves the clock by 10, 10 and, after the
        // loop, the last 5.
        const auto moveBy = next->due - now_;
        now_ = next->due;
        if (clock_)
            clock_->advanceMs(moveBy.count());
        // Done before the callback, so that a cancel() inside it also stops the next repeat, and
        // activeCount() no longer includes a single shot that is firing.
        if (next->repeating)
            next->due += next->interval;
        else
            std::erase_if(entries_, [&next](const auto &entry) { return entry == next; });
        // The callback may cancel its own or other timers, or end this source.
        const auto fire = next->fire;
        fire();
        if (!*alive)
            return;
    }
    if (clock_)
        clock_->advanceMs((end - now_).count());
    now_ = end;
}

} // namespace mosalo
