#pragma once
// A clock that stands still until the test moves it: advance() rings every
// alarm that falls due on the way, in the order of their times, with now()
// at each alarm's time while it rings.

#include "platform/clock.h"

#include <QDateTime>

#include <vector>

namespace zh {

class FakeClock : public Clock {
public:
    FakeClock();
    ~FakeClock() override;

    ClockTime now() const override { return now_; }
    QDateTime wallTime() const override;
    std::unique_ptr<Alarm> makeAlarm(std::function<void()> ring) override;

    void advance(std::chrono::milliseconds by);

private:
    class FakeAlarm;
    friend class FakeAlarm;

    ClockTime now_;
    QDateTime wallStart_;
    std::vector<FakeAlarm*> alarms_;
};

}  // namespace zh
