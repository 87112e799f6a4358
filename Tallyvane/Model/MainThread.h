#pragma once

#include <functional>
#include <optional>

#include "MeterCore/Date.h"

namespace tallyvane::MainThread {

// Runs `call` on the application's thread at a later turn of its event loop; callable from any
// thread. Nothing runs once the application object is gone.
void post(std::function<void()> call);

// The caller runs on the application's thread (false while there is no application object).
bool isCurrent();

// Runs `call` at once when the caller runs on the application's thread and `defer` is false;
// otherwise posts it.
void runOrPost(bool defer, std::function<void()> call);

// Posts `call` for the shared tick while one runs: a reply the main thread need not see before
// the tick's next turn waits for it, so that one wake-up serves the reply, the others held with
// it and the tick's own work. Without a tick it is post(). Callable from any thread.
void postAtTick(std::function<void()> call);

// Called in a turn of the shared tick: the least whole number of the tick's periods (at least one)
// that is not shorter than `rest`, so that a wait of that length, which whole-second waits keep on
// the tick's second, ends on a later turn. None elsewhere: without a tick, or outside its turn.
std::optional<Seconds> pauseToTick(Seconds rest);

// The program's periodic main-thread tick, which runs the calls held for it. One at a time; while
// it lives, postAtTick holds calls for it, and at its end the calls still held are posted. Its
// turns come every `period` (whole seconds).
class SharedTick {
public:
    explicit SharedTick(Seconds period);
    ~SharedTick();
    SharedTick(const SharedTick&) = delete;
    SharedTick& operator=(const SharedTick&) = delete;

    // Runs, in the order they came, the calls held since the previous turn. Main thread only.
    void turn();

private:
    Seconds m_period;
};

} // namespace tallyvane::MainThread
