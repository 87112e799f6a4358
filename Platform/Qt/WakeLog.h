#pragma once

#include <QString>

// A record of the main thread's wake-ups for measuring the program at rest: with
// TALLYVANE_WAKE_LOG naming a file, each turn of the main event loop that handled something is
// appended to it as "<monotonic seconds> <thread CPU microseconds> <sources>", the sources being
// the timers, sockets and posted calls it served (joined by ';'). Without the variable it installs
// nothing.
namespace tallyvane::WakeLog {

// Starts the record when the variable is set; once, on the main thread, after the application exists.
void installFromEnvironment();
// Whether the record runs: callers check it before they build a note.
bool recording();
// Names a source of the current turn that the event alone would not tell (the loop waits share
// one timer object).
void note(const QString& source);

} // namespace tallyvane::WakeLog
