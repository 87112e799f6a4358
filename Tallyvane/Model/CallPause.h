#pragma once

#include <memory>
#include <stop_token>

#include "Tallyvane/Model/LoopClock.h"

namespace tallyvane {

// The wait a worker call takes before its work, so that a loop's pause between passes does not
// wake the main thread: made on the main thread for each call (a ManualLoopClock counts the worker
// from then on) and dropped by the worker once the work is done. Copies share it; an empty one
// does not wait.
class CallPause {
public:
    CallPause() = default;
    explicit CallPause(LoopClock& clock)
        : m_pauser(std::make_shared<std::unique_ptr<LoopPauser>>(clock.pauser()))
    {
    }

    // True once `delay` has passed (at once without a pauser), false when `stop` ended the wait.
    bool wait(Seconds delay, std::stop_token stop) const
    {
        return !m_pauser || !*m_pauser || (*m_pauser)->pause(delay, std::move(stop));
    }
    // The worker is done with the clock. Worker side only, once.
    void done() const
    {
        if (m_pauser)
            m_pauser->reset();
    }

private:
    std::shared_ptr<std::unique_ptr<LoopPauser>> m_pauser;
};

} // namespace tallyvane
