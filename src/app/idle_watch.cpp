/*
 * Input only stores the time and leaves the alarm alone. When the alarm rings, onAlarm() compares
 * that time with the limit and either waits for the rest or calls the handler. Each return from
 * onAlarm() has set the alarm again, so the watch goes on as long as the object lives.
 */
#include "app/idle_watch.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>

namespace zh {

namespace {

// How soon an idle call that could not act is tried again.
constexpr std::chrono::seconds kRetry{5};

bool IsInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletPress: return true;
    default: return false;
    }
}

}  // namespace

IdleWatch::IdleWatch(Clock& clock, std::chrono::minutes after, std::function<bool()> onIdle)
    : clock_(clock)
    , after_(after)
    , onIdle_(std::move(onIdle))
    , alarm_(clock.makeAlarm([this] { onAlarm(); }))
    , lastInput_(clock.now())
{
    // The application object must exist before the watch is made.
    QCoreApplication::instance()->installEventFilter(this);
    alarm_->ringAt(lastInput_ + after_);
}

IdleWatch::~IdleWatch()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

void IdleWatch::noteInput()
{
    // Only the time is taken here; the alarm looks at it when it rings.
    lastInput_ = clock_.now();
}

bool IdleWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (IsInput(event->type()))
        noteInput();
    return QObject::eventFilter(watched, event);
}

void IdleWatch::onAlarm()
{
    const ClockTime due = lastInput_ + after_;
    // With a limit of 10 minutes from 12:00 and input at 12:07, the alarm rings at 12:10, finds
    // 12:17 due and is set to that.
    if (clock_.now() < due) {
        alarm_->ringAt(due);
        return;
    }
    if (!onIdle_()) {
        alarm_->ringAt(clock_.now() + kRetry);
        return;
    }
    // A full period starts from now, even without new input; counted from the old input it would
    // ring at once.
    alarm_->ringAt(std::max(lastInput_, clock_.now()) + after_);
}

}  // namespace zh
