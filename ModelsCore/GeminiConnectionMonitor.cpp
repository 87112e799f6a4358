/*
 * Runs the watching loop on its own thread. Each loop carries the generation number it was started
 * with, and stop() advances the number, so a loop that was stopped finds itself outdated after its
 * callback returns and reports nothing more. The mutex guards the request flag, the verification
 * history and the thread handles, and it is released before any callback or report.
 */
#include "ModelsCore/GeminiConnectionMonitor.h"

#include "MeterCore/MeterError.h"
#include "MeterCore/ThreadName.h"
#include "ModelsCore/GeminiReading.h"
#include "ModelsCore/SessionCookiePolicy.h"

namespace tallyvane {

GeminiConnectionMonitor::GeminiConnectionMonitor(Callbacks callbacks)
    : GeminiConnectionMonitor(std::move(callbacks), Options {})
{
}

GeminiConnectionMonitor::GeminiConnectionMonitor(Callbacks callbacks, Options options)
    : m_callbacks(std::move(callbacks))
    , m_options(std::move(options))
{
}

GeminiConnectionMonitor::~GeminiConnectionMonitor()
{
    stop();
}

void GeminiConnectionMonitor::start()
{
    std::lock_guard lock(m_mutex);
    if (m_task)
        return;
    const auto generation = m_generation.advance();
    m_task.emplace([this, generation](std::stop_token stop) {
        ThreadName::nameThisThread("tv-gemini-check");
        loop(generation, stop);
    });
}

void GeminiConnectionMonitor::checkNow()
{
    {
        std::lock_guard lock(m_mutex);
        // Set before start(), so that the first pass of a new loop already sees the request.
        m_requested = true;
    }
    start();
}

void GeminiConnectionMonitor::stop()
{
    // Declared outside the locked block, so the joins happen after the mutex is released. The loop
    // locks the same mutex in current(), and joining it under the lock could block both threads
    // for good.
    std::vector<std::jthread> tasks;
    {
        std::lock_guard lock(m_mutex);
        m_generation.advance();
        if (m_task)
            m_stopped.push_back(std::move(*m_task));
        m_task.reset();
        m_requested = false;
        m_lastFingerprint.reset();
        m_lastAttempt.reset();
        // A loop cannot join itself: stopped from its own callback, it is joined by a later stop()
        // or the destructor, and ends as soon as the callback returns.
        for (auto& task : std::exchange(m_stopped, {})) {
            // The stop request also ends the pause between passes and reaches `cookies` and
            // `verify` through their token.
            task.request_stop();
            if (task.get_id() == std::this_thread::get_id())
                m_stopped.push_back(std::move(task));
            else
                tasks.push_back(std::move(task));
        }
    }
    // Leaving this scope joins the loops.
}

bool GeminiConnectionMonitor::current(std::uint64_t generation, const std::stop_token& stop)
{
    std::lock_guard lock(m_mutex);
    return !stop.stop_requested() && m_generation.value == generation;
}

void GeminiConnectionMonitor::report(const State& state)
{
    if (onState)
        onState(state);
}

void GeminiConnectionMonitor::loop(std::uint64_t generation, std::stop_token stop)
{
    if (!current(generation, stop))
        return;
    report(State::waiting());
    for (;;) {
        if (!current(generation, stop) || !m_callbacks.mayCollect())
            return;
        bool requested = false;
        {
            std::lock_guard lock(m_mutex);
            // Taking the flag clears it, so one request forces one verification; a request made
            // later in the pass is left for the next.
            requested = std::exchange(m_requested, false);
        }
        const auto cookies = m_callbacks.cookies(stop);
        if (!current(generation, stop) || !m_callbacks.mayCollect())
            return;
        std::optional<std::string> header;
        // A ProbeError here means the cookies give no usable header; `header` then stays empty,
        // the verification is skipped and the watch goes on.
        try {
            header = SessionCookiePolicy::cookieHeader(cookies, m_options.clock->now(), m_options.cookieDomain);
        } catch (const ProbeError& error) {
            if (!current(generation, stop))
                return;
            bool signedInBefore = false;
            {
                std::lock_guard lock(m_mutex);
                signedInBefore = m_lastFingerprint.has_value();
            }
            // A window that waits for the user's first sign-in stays "waiting".
            if (signedInBefore || requested)
                report(State::failed(error.what()));
        }
        if (header) {
            // A hash is enough to notice a changed header, so the cookie text itself is not kept
            // in the history.
            const auto fingerprint = std::hash<std::string> {}(*header);
            const auto now = SteadyClock::now();
            bool verifyNow = false;
            {
                std::lock_guard lock(m_mutex);
                verifyNow = requested || m_lastFingerprint != fingerprint || !m_lastAttempt
                    || now - *m_lastAttempt >= m_options.reverifyGap;
                if (verifyNow) {
                    // Recorded before the verification runs, so a failed attempt also starts the
                    // gap. With the default options, an unchanged header refused at 0 s is tried
                    // again at the first pass from 30 s on, unless a check is requested.
                    m_lastFingerprint = fingerprint;
                    m_lastAttempt = now;
                }
            }
            if (verifyNow) {
                report(State::checking());
                try {
                    m_callbacks.verify(stop);
                    if (current(generation, stop) && m_callbacks.mayCollect()) {
                        report(State::connected());
                        if (onConnected)
                            onConnected();
                    }
                    // Success ends the loop; its thread stays in `m_task`, so watching again takes
                    // a stop() and then a start().
                    return;
                } catch (const Cancelled&) {
                    // A cancelled verification ends the loop without a report, whereas other
                    // exceptions are reported and the watch continues.
                    return;
                } catch (const std::exception& error) {
                    if (!current(generation, stop))
                        return;
                    report(State::failed(error.what()));
                }
            }
        }
        std::unique_lock lock(m_mutex);
        // The predicate is constantly false, so the wait lasts until the pause is over or a stop
        // is requested and returns false either way. The second test is what detects the stop.
        if (m_wake.wait_for(lock, stop, m_options.pause, [] { return false; }) || stop.stop_requested())
            return;
    }
}

} // namespace tallyvane
