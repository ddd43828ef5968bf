/*
 * Reads the steady and wall clocks and builds alarms on a single-shot Qt timer. Setting an alarm
 * stores its target and starts one timer step; a timeout then either starts another step or calls
 * the ring function.
 */
#include "platform/clock.h"

#include <QTimer>

#include <algorithm>
#include <climits>

namespace zh {

namespace {

// A timer takes at most INT_MAX milliseconds; a later time is reached in
// several steps.
class TimerAlarm : public Alarm {
public:
    explicit TimerAlarm(std::function<void()> ring) : ring_(std::move(ring))
    {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::CoarseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { onTimeout(); });
    }

    void ringAt(ClockTime when) override
    {
        when_ = when;
        startStep();
    }

    void cancel() override { timer_.stop(); }

private:
    void startStep()
    {
        using std::chrono::milliseconds;
        // Rounded up, so 0.4 ms left waits 1 ms instead of spinning on zero-length steps; a time
        // already past gives 0.
        const auto left = std::chrono::ceil<milliseconds>(when_ - std::chrono::steady_clock::now());
        timer_.start(int(std::clamp<milliseconds::rep>(left.count(), 0, INT_MAX)));
    }

    void onTimeout()
    {
        // A coarse timer may fire slightly early, so the clock decides.
        if (std::chrono::steady_clock::now() < when_)
            startStep();
        else
            ring_();
    }

    std::function<void()> ring_;
    QTimer timer_;
    ClockTime when_{};
};

}  // namespace

ClockTime SystemClock::now() const
{
    return std::chrono::steady_clock::now();
}

QDateTime SystemClock::wallTime() const
{
    return QDateTime::currentDateTime();
}

std::unique_ptr<Alarm> SystemClock::makeAlarm(std::function<void()> ring)
{
    return std::make_unique<TimerAlarm>(std::move(ring));
}

}  // namespace zh
