#pragma once

#include <atomic>
#include <optional>
#include <utility>

#include "Tallyvane/Model/WorkResult.h"

namespace tallyvane {

// A call left on a worker for the loop to collect at the end of its next wait, without a wake-up
// of the main thread when the call returns (LoopWorkers::handOff). For passes that end long before
// the loop's next whole-second tick, which wakes it anyway: the hop back would cost the main
// thread more than most passes do. The worker sets it once; the main thread reads it.
template <class T> class WorkHandoff {
public:
    bool ready() const { return m_ready.load(std::memory_order_acquire); }
    // The call's value or exception, once ready(); taken once.
    WorkResult<T> take() { return std::move(*m_result); }

    void set(WorkResult<T> result)
    {
        m_result.emplace(std::move(result));
        m_ready.store(true, std::memory_order_release);
    }

private:
    std::optional<WorkResult<T>> m_result;
    std::atomic<bool> m_ready = false;
};

} // namespace tallyvane
