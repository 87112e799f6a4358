#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "MeterCore/Clock.h"
#include "MeterCore/Generation.h"
#include "ModelsCore/HttpCookie.h"
#include "ModelsCore/ModelsServiceConfiguration.h"

namespace tallyvane {

// Watches the cookies of the Gemini sign-in web session while its window is open, decides when a
// sign-in is worth verifying (the first usable Cookie header, a changed header, a check the user
// asked for, otherwise at most every 30 s), has it verified, and reports its progress. It knows
// nothing of web views or windows: everything outside is reached through the callbacks.
//
// Thread-safe. The loop runs on a thread of its own, one pass every 2 s; the callbacks and the
// reports are called there, never under the monitor's lock, and may call stop(), start() or
// checkNow(). stop() waits for the loop, which ends when `cookies` and `verify` honour their
// stop_token; called from the loop's own thread it returns at once, and the loop ends when the
// callback returns.
class GeminiConnectionMonitor {
public:
    struct State {
        enum class Kind { waiting, checking, connected, failed };
        Kind kind = Kind::waiting;
        std::string text; // the error's sentence of `failed`

        bool operator==(const State&) const = default;
        static State waiting() { return { Kind::waiting, {} }; }
        static State checking() { return { Kind::checking, {} }; }
        static State connected() { return { Kind::connected, {} }; }
        static State failed(std::string text) { return { Kind::failed, std::move(text) }; }
    };

    struct Callbacks {
        // All cookies of the sign-in web store (none once the window is gone).
        std::function<std::vector<HttpCookie>(std::stop_token)> cookies;
        // Whether the models module may collect (false once the window is gone).
        std::function<bool()> mayCollect;
        // Verifies the sign-in with one probe; returns normally on success, throws otherwise.
        std::function<void(std::stop_token)> verify;
    };

    struct Options {
        std::chrono::milliseconds pause { 2'000 };
        std::chrono::milliseconds reverifyGap { 30'000 };
        const Clock* clock = &Clock::system(); // for the cookies' expiry
        std::string cookieDomain = ModelsServiceConfiguration::standard().googleCookieDomain;
    };

    explicit GeminiConnectionMonitor(Callbacks callbacks);
    GeminiConnectionMonitor(Callbacks callbacks, Options options);
    ~GeminiConnectionMonitor();
    GeminiConnectionMonitor(const GeminiConnectionMonitor&) = delete;
    GeminiConnectionMonitor& operator=(const GeminiConnectionMonitor&) = delete;

    // Every state reported; set before start().
    std::function<void(const State&)> onState;
    // Called once after a successful verification; set before start().
    std::function<void()> onConnected;

    // Starts the loop unless one is held (running or ended); the loop reports `waiting` first.
    void start();
    // Asks for a verification at the next pass and starts the loop if none is held.
    void checkNow();
    // Ends the loop and forgets the verification history; nothing is reported.
    void stop();

private:
    using SteadyClock = std::chrono::steady_clock;
    void loop(std::uint64_t generation, std::stop_token stop);
    bool current(std::uint64_t generation, const std::stop_token& stop);
    void report(const State& state);

    const Callbacks m_callbacks;
    const Options m_options;
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::optional<std::jthread> m_task;
    // Loops stopped from their own thread, still to be joined.
    std::vector<std::jthread> m_stopped;
    Generation m_generation;
    bool m_requested = false;
    std::optional<SteadyClock::time_point> m_lastAttempt; // none: the distant past
    std::optional<std::size_t> m_lastFingerprint;
};

} // namespace tallyvane
