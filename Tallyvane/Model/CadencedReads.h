#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

#include "MeterCore/Date.h"
#include "Tallyvane/Model/SamplingThread.h"

namespace tallyvane {

// A reading taken on the sampling thread at its next wake-up and then every `step` exactly,
// whatever the main thread does, each value applied on the main thread at the shared tick, in the
// order taken. Only the display waits for the tick: a reply applied late moves no later reading,
// so readings that measure rates keep their spacing. Readings taken while one batch waits for the
// tick are applied together, and so are those taken in one wake-up of the thread; a reading that
// throws is skipped. Started, cancelled and dropped on the main thread.
template <class Value> class CadencedReads {
public:
    using Read = std::function<Value()>;
    using Apply = std::function<void(Value)>;

    CadencedReads() = default;
    ~CadencedReads() { cancel(); }
    CadencedReads(const CadencedReads&) = delete;
    CadencedReads& operator=(const CadencedReads&) = delete;

    // Cancels the readings running, then starts `read`. `apply` may cancel or start them again.
    void start(SamplingThread& thread, Seconds step, Read read, Apply apply)
    {
        cancel();
        m_stop = std::stop_source();
        auto state = std::make_shared<State>(thread, step, m_stop.get_token(), std::move(read), std::move(apply));
        thread.startAfter(Seconds(0), state->stop, [state] { state->take(state); });
    }

    // No value is applied once this returns; a reading under way ends on the sampling thread.
    void cancel()
    {
        m_stop.request_stop();
        m_stop = std::stop_source(std::nostopstate);
    }

    bool held() const { return m_stop.stop_possible(); }

private:
    struct State {
        SamplingThread& thread;
        Seconds step;
        std::stop_token stop;
        Read read;
        Apply apply; // main thread only
        std::mutex mutex;
        std::vector<Value> taken;

        State(SamplingThread& on, Seconds every, std::stop_token token, Read reading, Apply applying)
            : thread(on)
            , step(every)
            , stop(std::move(token))
            , read(std::move(reading))
            , apply(std::move(applying))
        {
        }

        // On the sampling thread: the next reading is set from this wake-up's grid time first, so
        // the reading's own length does not move it.
        void take(const std::shared_ptr<State>& self)
        {
            thread.startAfter(step, stop, [self] { self->take(self); });
            std::optional<Value> value;
            try {
                value.emplace(read());
            } catch (const std::exception&) {
                return; // the next reading comes at its time
            }
            bool first = false;
            {
                const std::lock_guard lock(mutex);
                first = taken.empty();
                taken.push_back(std::move(*value));
            }
            if (first)
                thread.postAtTick([self] { self->deliver(); });
        }

        void deliver()
        {
            std::vector<Value> batch;
            {
                const std::lock_guard lock(mutex);
                batch.swap(taken);
            }
            for (Value& value : batch) {
                if (stop.stop_requested())
                    return;
                apply(std::move(value));
            }
        }
    };

    std::stop_source m_stop { std::nostopstate };
};

} // namespace tallyvane
