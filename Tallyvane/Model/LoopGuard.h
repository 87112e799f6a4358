#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <utility>

#include <QPointer>

#include "MeterCore/Generation.h"
#include "Tallyvane/Model/MainThread.h"

namespace tallyvane {

// What a main-thread loop checks after every co_await before it applies anything, in this order:
// that it was not cancelled, that its owner still exists, and that the owner's generation for it
// still equals the one the loop was started with. The loop holds its owner only through this
// guard: a loop body is a free (or static) coroutine, never a member, so it keeps no `this`.
//
//     auto* owner = guard.live();
//     if (!owner)
//         co_return;
//
// Copyable; main thread only, except that relay() builds a function for any thread.
template <class Owner> class LoopGuard {
public:
    using Current = std::function<Generation(const Owner&)>;

    // A loop whose results are dropped only by cancellation and the owner's end.
    LoopGuard(std::stop_token stop, Owner* owner)
        : m_stop(std::move(stop))
        , m_owner(owner)
    {
    }
    // A loop that also ends once current(owner) differs from `generation`.
    LoopGuard(std::stop_token stop, Owner* owner, Generation generation, Current current)
        : m_stop(std::move(stop))
        , m_owner(owner)
        , m_generation(generation)
        , m_current(std::move(current))
    {
    }

    // The owner when all three checks pass, else null.
    Owner* live() const
    {
        if (m_stop.stop_requested())
            return nullptr;
        Owner* owner = m_owner.data();
        if (!owner)
            return nullptr;
        if (m_current && m_current(*owner) != m_generation)
            return nullptr;
        return owner;
    }

    bool cancelled() const { return m_stop.stop_requested(); }
    const std::stop_token& stop() const { return m_stop; }
    Generation generation() const { return m_generation; }

    // A function a core may call on its worker with each intermediate result: the value is copied
    // there and queued to the main thread, where apply(owner, copy) runs only while the guard is
    // live. The owner never reads the worker's reference. With `atTick` the copies wait for the
    // shared tick (MainThread::postAtTick).
    template <class T>
    std::function<void(const T&)> relay(std::function<void(Owner&, T)> apply, bool atTick = false) const
    {
        struct Relay {
            LoopGuard guard;
            std::function<void(Owner&, T)> apply;
        };
        // Shared so the worker copies only a pointer and the value, never the guard's QPointer.
        auto relay = std::make_shared<const Relay>(Relay { *this, std::move(apply) });
        return [relay, atTick](const T& value) {
            auto call = [relay, copy = T(value)]() mutable {
                if (Owner* owner = relay->guard.live())
                    relay->apply(*owner, std::move(copy));
            };
            if (atTick)
                MainThread::postAtTick(std::move(call));
            else
                MainThread::post(std::move(call));
        };
    }

private:
    std::stop_token m_stop;
    QPointer<Owner> m_owner;
    Generation m_generation;
    Current m_current;
};

} // namespace tallyvane
