#pragma once

#include <functional>

#include <QCoreApplication>
#include <QTimer>

namespace tallyvane {

// Runs the event loop until `done` holds, giving up after 30 s (a loaded machine under the
// sanitizers can take several seconds for what takes milliseconds here); returns done(). It waits
// for what a worker or a queued call posts, never for time a loop sleeps: that is a ManualLoopClock's.
inline bool pumpUntil(const std::function<bool()>& done)
{
    bool expired = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&] { expired = true; });
    deadline.start(30'000);
    // A condition can turn true without an event (a pool thread counts itself idle only after
    // its result was posted), so the wait wakes every millisecond to look again.
    QTimer tick;
    tick.start(1);
    while (!done() && !expired)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return done();
}

// Delivers the calls queued so far and those they queue in turn.
inline void drainEvents()
{
    for (int round = 0; round < 4; ++round)
        QCoreApplication::sendPostedEvents();
}

} // namespace tallyvane
