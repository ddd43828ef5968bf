/*
 * Simulated time whose alarms ring only inside advance(). An alarm enters itself in the clock's
 * list when built and leaves it when destroyed, so the clock must outlive its alarms.
 */
#include "fake_clock.h"

#include <algorithm>
#include <optional>

namespace zh {

class FakeClock::FakeAlarm : public Alarm {
public:
    FakeAlarm(FakeClock& clock, std::function<void()> ring) : clock_(clock), ring_(std::move(ring))
    {
        clock_.alarms_.push_back(this);
    }
    ~FakeAlarm() override { std::erase(clock_.alarms_, this); }

    void ringAt(ClockTime when) override { when_ = when; }
    void cancel() override { when_.reset(); }

    FakeClock& clock_;
    std::function<void()> ring_;
    std::optional<ClockTime> when_;
};

FakeClock::FakeClock() : now_(std::chrono::hours(1000)), wallStart_(QDate(2026, 3, 14), QTime(9, 30, 0))
{
}

FakeClock::~FakeClock() = default;

QDateTime FakeClock::wallTime() const
{
    return wallStart_.addMSecs(
        std::chrono::duration_cast<std::chrono::milliseconds>(now_ - ClockTime(std::chrono::hours(1000)))
            .count());
}

std::unique_ptr<Alarm> FakeClock::makeAlarm(std::function<void()> ring)
{
    return std::make_unique<FakeAlarm>(*this, std::move(ring));
}

void FakeClock::advance(std::chrono::milliseconds by)
{
    const ClockTime target = now_ + by;
    // Searches afresh each round, since a ring may change the list. An alarm that sets itself 40
    // ms ahead rings at 40 and 80 during advance(100ms), and the clock ends at 100.
    for (;;) {
        FakeAlarm* next = nullptr;
        for (FakeAlarm* alarm : alarms_)
            if (alarm->when_ && *alarm->when_ <= target && (!next || *alarm->when_ < *next->when_))
                next = alarm;
        if (!next)
            break;
        now_ = std::max(now_, *next->when_);
        // Cleared before the ring, so a new time set by the callback survives.
        next->when_.reset();
        next->ring_();  // may set alarms again, or destroy them
    }
    now_ = target;
}

}  // namespace zh
