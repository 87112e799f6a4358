/*
 * Drives GeminiConnectionMonitor on its own thread through a harness that supplies cookies, a
 * collect switch and a verification, and records what the monitor reports. A test sets the
 * harness's inputs, starts the monitor, polls until an expected count or state appears, and then
 * compares the recorded states. The loop's thread and the test's thread share the harness: one
 * mutex guards the lists and the cookie-read count, while the flags and the connection count are
 * atomic.
 */
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "MeterCore/MeterError.h"
#include "ModelsCore/GeminiConnectionMonitor.h"
#include "ModelsCore/GeminiReading.h"

using namespace tallyvane;
using namespace std::chrono_literals;
using State = GeminiConnectionMonitor::State;

namespace {

// Expected when a check is asked for with no cookies present, and again when cookies disappear
// after earlier attempts.
const std::string kSignIn = "Sign-in is missing, expired or rejected.";

// Only the value varies, so swapping "a" for "b" changes the sign-in and nothing else.
HttpCookie sessionCookie(const std::string& value)
{
    return { "__Secure-1PSID", value, ".google.com", "/", true, std::nullopt };
}

// The web store, the collect switch and the verification, as the sign-in window would supply them.
class MonitorHarness {
public:
    MonitorHarness()
    {
        GeminiConnectionMonitor::Options options;
        // The gap is thirty pauses long (600 ms against 20 ms), so a retry that waited for the gap
        // can be told from one made at the next pass.
        options.pause = 20ms;
        options.reverifyGap = 600ms;
        // The callbacks keep the harness's address. That address stays good because the mutex
        // member makes the harness impossible to copy or move.
        monitor.emplace(GeminiConnectionMonitor::Callbacks { [this](std::stop_token) {
                                                                std::lock_guard lock(mutex);
                                                                ++cookieReads;
                                                                return cookies;
                                                            },
                            [this] { return mayCollect.load(); },
                            [this](std::stop_token stop) {
                                {
                                    // The lock is released before the wait below, so a test can
                                    // count a verification that is still running, as the stop test
                                    // does with its five-second one.
                                    std::lock_guard lock(mutex);
                                    verifyTimes.push_back(std::chrono::steady_clock::now());
                                }
                                // With the default duration of zero the body does not run.
                                // Otherwise a stop request is noticed within about a millisecond
                                // and ends the wait by throwing.
                                for (auto until = std::chrono::steady_clock::now() + verifyDuration;
                                     std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(1ms))
                                    if (stop.stop_requested())
                                        throw Cancelled();
                                // Read after the wait, so the outcome depends on the flag's value
                                // at the end of the verification.
                                if (!verifySucceeds)
                                    throw ProbeError::http(500);
                            } },
            options);
        monitor->onState = [this](const State& state) {
            std::lock_guard lock(mutex);
            states.push_back(state);
        };
        monitor->onConnected = [this] { ++connections; };
    }
    // Members are destroyed in reverse order, so the mutex, lists and flags go before the monitor
    // does. The loop has to be stopped first, or its callbacks would touch destroyed members.
    ~MonitorHarness() { monitor->stop(); }

    void setCookies(std::vector<HttpCookie> list)
    {
        std::lock_guard lock(mutex);
        cookies = std::move(list);
    }
    std::vector<State> statesSeen()
    {
        // The copy is made under the lock, so callers can compare it while the loop goes on adding
        // states.
        std::lock_guard lock(mutex);
        return states;
    }
    std::size_t verifications()
    {
        std::lock_guard lock(mutex);
        return verifyTimes.size();
    }
    // The condition runs without the harness's lock and often takes it itself, so waitFor must not
    // be called with that lock held.
    bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 3s)
    {
        for (const auto until = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < until;) {
            if (condition())
                return true;
            std::this_thread::sleep_for(5ms);
        }
        // One last look after the deadline counts a condition that came true during the final
        // sleep.
        return condition();
    }

    std::optional<GeminiConnectionMonitor> monitor;
    std::mutex mutex;
    std::vector<HttpCookie> cookies;
    int cookieReads = 0;
    std::atomic<bool> mayCollect = true;
    std::atomic<bool> verifySucceeds = false;
    // Neither atomic nor guarded, and read on the loop's thread: set it before start().
    std::chrono::milliseconds verifyDuration { 0 };
    std::vector<std::chrono::steady_clock::time_point> verifyTimes;
    std::vector<State> states;
    std::atomic<int> connections = 0;
};

} // namespace

TEST(GeminiConnectionMonitor, WaitsQuietlyForAFirstSignIn)
{
    MonitorHarness harness;
    harness.monitor->start();
    // Four reads show that the loop kept going, so the single waiting state below means that
    // passes without a sign-in are not reported again.
    ASSERT_TRUE(harness.waitFor([&] {
        std::lock_guard lock(harness.mutex);
        return harness.cookieReads >= 4;
    }));
    EXPECT_EQ(harness.statesSeen(), std::vector<State> { State::waiting() });
    EXPECT_EQ(harness.verifications(), 0u);

    // An explicit check turns the same lack of cookies into a reported failure, still without a
    // verification.
    harness.monitor->checkNow();
    ASSERT_TRUE(harness.waitFor([&] { return harness.statesSeen().size() == 2; }));
    EXPECT_EQ(harness.statesSeen().back(), State::failed(kSignIn));
    EXPECT_EQ(harness.verifications(), 0u);
}

TEST(GeminiConnectionMonitor, AUsableSignInIsVerifiedAndEndsTheLoop)
{
    MonitorHarness harness;
    harness.setCookies({ sessionCookie("a") });
    harness.verifySucceeds = true;
    harness.monitor->start();
    ASSERT_TRUE(harness.waitFor([&] { return harness.connections == 1; }));
    EXPECT_EQ(harness.statesSeen(), (std::vector<State> { State::waiting(), State::checking(), State::connected() }));
    // An ended loop stays ended until stop(): a later check does nothing.
    harness.monitor->checkNow();
    // Five pauses long, enough for another pass to show itself if the loop were still running.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(harness.verifications(), 1u);
    EXPECT_EQ(harness.connections, 1);

    harness.monitor->stop();
    harness.monitor->start();
    ASSERT_TRUE(harness.waitFor([&] { return harness.connections == 2; }));
}

TEST(GeminiConnectionMonitor, FailedVerificationsAreRetriedByTheirRules)
{
    MonitorHarness harness;
    harness.setCookies({ sessionCookie("a") });
    harness.monitor->start();
    ASSERT_TRUE(harness.waitFor([&] { return harness.verifications() == 2; }));
    {
        std::lock_guard lock(harness.mutex);
        // Taken in the callback, a little after the monitor's own timestamp of each attempt, so
        // the first can be later than the second by scheduling alone; without the gap the second
        // attempt would follow one 20 ms pause after the first.
        EXPECT_GE(harness.verifyTimes[1] - harness.verifyTimes[0], 500ms) << "an unchanged header waits for the gap";
        // Index 0 holds the waiting state reported at the start, so the first attempt's states
        // begin at 1.
        EXPECT_EQ(harness.states.at(1), State::checking());
        EXPECT_EQ(harness.states.at(2), State::failed("Provider returned HTTP 500."));
    }
    harness.setCookies({ sessionCookie("b") });
    // The limit is shorter than the 600 ms gap, so a retry owed to the gap alone would come too
    // late to satisfy it.
    ASSERT_TRUE(harness.waitFor([&] { return harness.verifications() == 3; }, 550ms))
        << "a changed header is verified at the next pass";

    harness.setCookies({});
    // Unlike during the quiet first wait, missing cookies are now reported without checkNow, and
    // more than once.
    ASSERT_TRUE(harness.waitFor([&] {
        const auto seen = harness.statesSeen();
        return std::count(seen.begin(), seen.end(), State::failed(kSignIn)) >= 2;
    }));
}

TEST(GeminiConnectionMonitor, CollectionSwitchedOffEndsTheLoopSilently)
{
    MonitorHarness harness;
    harness.setCookies({ sessionCookie("a") });
    // Switched off before the start, with a usable cookie in place, so the missing verification is
    // due to the switch alone.
    harness.mayCollect = false;
    harness.monitor->start();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(harness.statesSeen(), std::vector<State> { State::waiting() });
    EXPECT_EQ(harness.verifications(), 0u);
}

TEST(GeminiConnectionMonitor, StopDuringAVerificationReportsNothingMore)
{
    MonitorHarness harness;
    harness.setCookies({ sessionCookie("a") });
    harness.verifySucceeds = true;
    harness.verifyDuration = 5s;
    harness.monitor->start();
    ASSERT_TRUE(harness.waitFor([&] { return harness.verifications() == 1; }));
    const auto started = std::chrono::steady_clock::now();
    harness.monitor->stop();
    // The verification would last five seconds, so returning within one shows that the stop
    // request reached it. The interrupted attempt then adds neither a failed nor a connected
    // state.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    EXPECT_EQ(harness.statesSeen(), (std::vector<State> { State::waiting(), State::checking() }));
    EXPECT_EQ(harness.connections, 0);
}

// The callbacks run on the loop's thread and outside the monitor's lock: stopping from there
// (a window that closes once connected) must neither join that thread nor lock the monitor twice.
TEST(GeminiConnectionMonitor, CallbacksMayStopTheMonitor)
{
    MonitorHarness harness;
    harness.setCookies({ sessionCookie("a") });
    harness.verifySucceeds = true;
    harness.monitor->onConnected = [&] {
        harness.monitor->stop();
        // Counted after stop() has returned, so the test's thread cannot call start() before this
        // stop is over.
        ++harness.connections;
    };
    harness.monitor->start();
    ASSERT_TRUE(harness.waitFor([&] { return harness.connections == 1; }));
    EXPECT_EQ(harness.statesSeen(), (std::vector<State> { State::waiting(), State::checking(), State::connected() }));
    // Stopped, not merely ended: a new start runs a new loop.
    harness.monitor->start();
    ASSERT_TRUE(harness.waitFor([&] { return harness.connections == 2; }));

    harness.monitor->stop();
    std::atomic<int> reports = 0;
    // Replaced only after the stop above, when no loop is running that could be calling the old
    // function.
    harness.monitor->onState = [&](const State&) {
        ++reports;
        harness.monitor->stop();
    };
    harness.monitor->start();
    ASSERT_TRUE(harness.waitFor([&] { return reports == 1; }));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(reports, 1) << "nothing is reported after the stop";
    // Both verifications belong to the two earlier runs; the third run is stopped by its first
    // report, before it verifies anything.
    EXPECT_EQ(harness.verifications(), 2u);
}

TEST(GeminiConnectionMonitor, StatesCompareByCaseAndText)
{
    EXPECT_EQ(State::failed("x"), State::failed("x"));
    EXPECT_NE(State::failed("x"), State::failed("y"));
    // An empty failure text must not make a failed state equal to one that carries no text.
    EXPECT_NE(State::failed(""), State::waiting());
    EXPECT_NE(State::checking(), State::connected());
}
