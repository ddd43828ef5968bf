#pragma once
// Notices when nobody has used the program for a while: an application-wide
// event filter takes the time of every key press and mouse use, and an alarm
// calls `onIdle` once that time lies `after` in the past. Input starts the
// time again.

#include "platform/clock.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace zh {

class IdleWatch : public QObject {
public:
    // `onIdle` returns false when it cannot act now; it is then called again
    // a little later while no input comes.
    IdleWatch(Clock& clock, std::chrono::minutes after, std::function<bool()> onIdle);
    ~IdleWatch() override;

    // Takes this moment as the last input.
    void noteInput();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onAlarm();

    Clock& clock_;
    std::chrono::minutes after_;
    std::function<bool()> onIdle_;
    std::unique_ptr<Alarm> alarm_;
    ClockTime lastInput_;
};

}  // namespace zh
