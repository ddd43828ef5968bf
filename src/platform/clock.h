#pragma once
// The time that the window's timeouts run on: a steady clock for durations,
// the wall clock for what the user is told, and alarms. SystemClock is the
// real one; tests drive a clock of their own forward without waiting.

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>

namespace zh {

using ClockTime = std::chrono::steady_clock::time_point;

// Rings its function once at the time it is set to, or soon after.
class Alarm {
public:
    virtual ~Alarm() = default;
    // Replaces the time set before.
    virtual void ringAt(ClockTime when) = 0;
    virtual void cancel() = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual ClockTime now() const = 0;
    virtual QDateTime wallTime() const = 0;
    // An alarm that calls `ring` on the window thread; it is quiet until set.
    virtual std::unique_ptr<Alarm> makeAlarm(std::function<void()> ring) = 0;
};

// The steady clock, the local wall clock and timers of the event loop.
class SystemClock : public Clock {
public:
    ClockTime now() const override;
    QDateTime wallTime() const override;
    std::unique_ptr<Alarm> makeAlarm(std::function<void()> ring) override;
};

}  // namespace zh
