#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "Tallyvane/Model/LoopClock.h"

namespace tallyvane {

// A LoopClock that moves only when a test advances it: the waits of a loop then finish in
// microseconds, however long they are. now() is thread-safe, so workers may read it.
class ManualLoopClock final : public LoopClock {
public:
    explicit ManualLoopClock(Date start = dateFromUnixSeconds(1'700'000'000.0));

    Date now() const override;
    std::unique_ptr<LoopTimer> after(Seconds delay, std::function<void()> fire) override;
    // `low` plus the offset set last, kept within the range.
    std::int64_t spread(std::int64_t low, std::int64_t high) override;

    // Pausers' threads wait until this clock has moved past their delay.
    std::unique_ptr<LoopPauser> pauser() override;

    // Moves time on by `by`, firing on the way, in the order of their due times, every timer that
    // falls due, with now() standing at each one's due time while it fires; a timer set by a fired
    // callback that falls due within the step fires too. A pauser's thread due at the same time
    // runs before the timers, and each step waits until every pauser's thread is waiting again
    // (or has dropped its pauser), so a test sees the threads' work done. Main thread only.
    void advance(Seconds by);
    void setSpread(std::int64_t offset) { m_spread = offset; }
    // Timers set and not yet fired or dropped.
    std::size_t pendingTimers() const;

private:
    using Key = std::pair<Date, std::uint64_t>; // due time, then the order they were set in
    struct Timers {
        std::map<Key, std::function<void()>> pending;
        std::uint64_t next = 0;
    };
    class Timer;
    class Pauser;
    // Every pauser's thread waiting, each until a time after now. Called with m_mutex held.
    bool pausersWaiting() const;

    mutable std::mutex m_mutex;
    std::condition_variable_any m_pauses;
    // Per pauser: the time it waits for, none while its thread runs.
    std::map<std::uint64_t, std::optional<Date>> m_pausers;
    std::uint64_t m_nextPauser = 0;
    Date m_now;
    std::int64_t m_spread = 0;
    std::shared_ptr<Timers> m_timers = std::make_shared<Timers>();
};

} // namespace tallyvane
