/*
 * Checks when SupplementalForecastCache answers from its stored entries, calls its loader or
 * refuses, and what it keeps in its state file. Each cache gets callbacks that read the fixture's
 * gate and loader at the moment of a call, so a test can change them between two forecasts of the
 * same cache. The expected sentences also fix the order of the checks: a fresh entry comes first,
 * then the gate, and the pause after a failure is reported ahead of the minimum gap. A call is
 * recorded before its load runs, so a failed or cancelled one still counts. Some later tests run
 * forecasts on several threads and order them with promises.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "MeterCore/AppFiles.h"
#include "MeterCore/MeterError.h"
#include "MeterCore/tests/support/TemporaryHome.h"
#include "WeatherCore/SupplementalForecastCache.h"
#include "WeatherCore/tests/ExpectSentence.h"
#include "WeatherCore/tests/TestDates.h"

using namespace tallyvane;
using State = SupplementalForecastCache::State;

namespace {

const Place kBerlinPlace { "Berlin", 52.52, 13.405 };
const Place kNairobi { "Nairobi", -1.2921, 36.8219 };

class SupplementalCacheTest : public TemporaryHome {
protected:
    // The name stays the same whatever source a test picks, so caches made with a file in one test
    // share their state through it.
    std::filesystem::path stateFile() const { return AppFiles::folder("cache") / "apple-weather.json"; }

    // A forecast of `source` fetched now with hourly points from the current hour.
    SourceForecast goodForecast(WeatherSource source = WeatherSource::apple, std::size_t hours = 24) const
    {
        SourceForecast forecast;
        forecast.source = source;
        forecast.fetchedAt = clock.now();
        // Points lie one hour apart, so 24 of them reach from 12:00 to 11:00 the next day. The
        // cache refuses a forecast made with 0 or 241 hours.
        for (std::size_t i = 0; i < hours; ++i)
            forecast.points.push_back(ForecastPoint { clock.now() + Seconds(3600.0 * double(i)), 12 });
        return forecast;
    }

    // `limit` is the number of calls per month, with nullopt for no budget, and `interval` is in
    // seconds, both the life of an entry and the least time between calls. Without a file the
    // state lives in the cache object alone, which keeps a second cache in a test independent of
    // the first.
    std::unique_ptr<SupplementalForecastCache> makeCache(std::optional<std::int64_t> limit = 300,
        double interval = 10'800, bool withFile = true, WeatherSource source = WeatherSource::apple)
    {
        return std::make_unique<SupplementalForecastCache>(
            source, withFile ? std::optional(stateFile()) : std::nullopt, clock, limit,
            [this] { return gateOpen.load(); }, interval,
            [this](const Place&, std::stop_token stop) {
                // Counted before the loader runs, so the first load already sees 1 and a load that
                // throws is counted too. The count covers all caches of a test, not one of them.
                ++loads;
                return loader(stop);
            });
    }

    // The first load runs until its caller is cancelled (telling `started` once it runs), as a
    // request of a superseded weather task does; later loads bring a good forecast.
    void cancelFirstLoad(std::function<void()> started = {})
    {
        // `started` is moved into the lambda because the loader runs long after cancelFirstLoad
        // has returned.
        loader = [this, started = std::move(started)](std::stop_token stop) -> SourceForecast {
            if (loads > 1)
                return goodForecast();
            if (started)
                started();
            // Must be declared before `onStop`: locals are destroyed in reverse order, so the
            // callback is unregistered, and has finished if it was running, before the promise it
            // sets goes away.
            std::promise<void> stopped;
            // If the stop was requested before this line, the callback runs at once in the
            // constructor and the wait below returns immediately, so a cancellation that comes
            // early is not lost.
            const std::stop_callback onStop(stop, [&] { stopped.set_value(); });
            stopped.get_future().wait();
            throw Cancelled();
        };
    }

    nlohmann::json storedState() const { return nlohmann::json::parse(*AppFiles::readBytes(stateFile(), 4'000'000)); }

    ManualClock clock { utc(2026, 5, 20, 12) };
    // The gate and the counter are atomic because some tests load on a thread of their own while
    // the test body reads them.
    std::atomic<bool> gateOpen { true };
    std::atomic<int> loads { 0 };
    std::function<SourceForecast(std::stop_token)> loader = [this](std::stop_token) { return goodForecast(); };
};

constexpr const char* kRetrySentence
    = "This optional weather source will retry automatically. Other forecasts remain available.";
constexpr const char* kLimitSentence = "Apple Weather has reached this computer's monthly limit and resumes next "
                                       "month. Other forecasts remain available.";

} // namespace

TEST_F(SupplementalCacheTest, FirstCallRecordsItselfInTheStateFile)
{
    auto cache = makeCache();
    EXPECT_EQ(cache->forecast(kBerlinPlace), goodForecast());
    // The month is stored without a leading zero and the place key has three decimals. The entry
    // expires one interval, here 10,800 s, after the call.
    const auto stored = storedState();
    EXPECT_EQ(stored["calls"], 1);
    EXPECT_EQ(stored["month"], "2026-5");
    EXPECT_EQ(stored["lastCall"], referenceSeconds(clock.now()));
    EXPECT_FALSE(stored.contains("retryAfter"));
    ASSERT_TRUE(stored["entries"].contains("52.520,13.405"));
    EXPECT_EQ(stored["entries"]["52.520,13.405"]["refreshAfter"], referenceSeconds(clock.now()) + 10'800);

    // A restart serves the stored entry without a call.
    auto restarted = makeCache();
    EXPECT_EQ(restarted->forecast(kBerlinPlace), goodForecast());
    EXPECT_EQ(loads, 1);
}

TEST_F(SupplementalCacheTest, FreshEntryIsServedWhateverBlocksACall)
{
    // With a limit of 1 the first call uses up the budget. Ten minutes later the gate is closed
    // and the gap of three hours still runs, so all three would block a call, yet Berlin's entry
    // is served. Nairobi has no entry and is refused with the gate's sentence, which therefore
    // goes ahead of the other two.
    auto cache = makeCache(1);
    cache->forecast(kBerlinPlace);
    gateOpen = false;
    clock.advance(Seconds(600));
    EXPECT_NO_THROW(cache->forecast(kBerlinPlace));
    EXPECT_EQ(loads, 1);
    expectSentence(
        [&] { cache->forecast(kNairobi); }, "Apple Weather is paused for now. Other forecasts remain available.");
}

TEST_F(SupplementalCacheTest, MonthlyBudgetTurnsOverWithTheUTCMonth)
{
    // No last call is set, so the gap cannot be what refuses here. The stored 300 equals the
    // limit, which is already too many for one more call.
    State full;
    full.month = "2026-5";
    full.calls = 300;
    AppFiles::write(full, stateFile());
    auto cache = makeCache();
    expectSentence([&] { cache->forecast(kBerlinPlace); }, kLimitSentence);
    clock.set(utc(2026, 5, 31, 23, 59, 59));
    expectSentence([&] { cache->forecast(kBerlinPlace); }, kLimitSentence);
    EXPECT_EQ(loads, 0);
    // One second after the last refusal the month key changes from 2026-5 to 2026-6 and the count
    // starts again, so this call is number 1.
    clock.set(utc(2026, 6, 1));
    EXPECT_NO_THROW(cache->forecast(kBerlinPlace));
    EXPECT_EQ(cache->state().month, "2026-6");
    EXPECT_EQ(cache->state().calls, 1);
}

TEST_F(SupplementalCacheTest, ZeroLimitRefusesEveryCall)
{
    auto cache = makeCache(0);
    expectSentence([&] { cache->forecast(kBerlinPlace); }, kLimitSentence);
    EXPECT_EQ(loads, 0);
    // A refused call leaves no trace: were lastCall set here, refusals would start a gap of their
    // own.
    EXPECT_FALSE(cache->state().lastCall);
}

TEST_F(SupplementalCacheTest, MinimumGapAppliesAcrossPlaces)
{
    auto cache = makeCache(9000, 3600, true, WeatherSource::pirateWeather);
    loader = [this](std::stop_token) { return goodForecast(WeatherSource::pirateWeather); };
    cache->forecast(kBerlinPlace);
    clock.advance(Seconds(600));
    expectSentence([&] { cache->forecast(kNairobi); },
        "Pirate Weather refreshes every 1 hour to stay within its free allowance. Other forecasts remain available.");

    // Has no file, so it does not take over the last call recorded by the first cache. Its second
    // request comes at the same instant as its first, well inside the 1,800 s.
    auto halfHourly = makeCache(100'000, 1800, false, WeatherSource::weatherAPI);
    loader = [this](std::stop_token) { return goodForecast(WeatherSource::weatherAPI); };
    halfHourly->forecast(kBerlinPlace);
    expectSentence([&] { halfHourly->forecast(kNairobi); },
        "WeatherAPI.com refreshes every 30 minutes to stay within its free allowance. Other forecasts remain "
        "available.");

    // A last call in the future (the clock was set back) does not block.
    clock.advance(Seconds(-7200));
    // The loader is shared by both caches and must bring the source of the one being asked, since
    // a forecast of another source is refused. The clock now stands at 10:10, before that cache's
    // last call at 12:00.
    loader = [this](std::stop_token) { return goodForecast(WeatherSource::pirateWeather); };
    EXPECT_NO_THROW(cache->forecast(kNairobi));
}

TEST_F(SupplementalCacheTest, UnusableForecastsCountAndPause)
{
    // Each case breaks one rule for a usable forecast. A single usable temperature is enough, so
    // the fourth case spoils them all. The last is three hours old, whereas one of 3,700 s is
    // accepted in EntryIsServedUntilTheIntervalOrCurrencyEnds.
    std::vector<std::pair<const char*, std::function<SourceForecast()>>> cases {
        { "other source", [this] { return goodForecast(WeatherSource::weatherAPI); } },
        { "no points", [this] { return goodForecast(WeatherSource::apple, 0); } },
        { "241 points", [this] { return goodForecast(WeatherSource::apple, 241); } },
        { "no finite temperature",
            [this] {
                auto f = goodForecast();
                for (auto& p : f.points)
                    p.temperature = std::nan("");
                return f;
            } },
        { "not current",
            [this] {
                auto f = goodForecast();
                f.fetchedAt -= Seconds(10'800);
                return f;
            } },
    };
    for (const auto& [name, make] : cases) {
        // Without this the next cache would load the count and pause left by the previous case and
        // refuse before its loader ran.
        std::filesystem::remove(stateFile());
        loader = [&makeForecast = make](std::stop_token) { return makeForecast(); };
        auto cache = makeCache();
        try {
            cache->forecast(kBerlinPlace);
            ADD_FAILURE() << name;
        } catch (const MeterError& error) {
            EXPECT_EQ(error.sentence(), "Response changed or could not be read (optional forecast).") << name;
        }
        const auto state = cache->state();
        EXPECT_EQ(state.calls, 1) << name;
        // A bad answer starts the same pause of 1,800 s as a loader that throws.
        EXPECT_EQ(state.retryAfter, clock.now() + Seconds(1800)) << name;
        EXPECT_TRUE(state.entries.empty()) << name;
    }
}

TEST_F(SupplementalCacheTest, LoaderFailureStartsAHalfHourPause)
{
    // The pause of 1,800 s is shorter than the interval of 3,600 s, so both can be seen in turn.
    // At 1,799 s the pause refuses, at 1,800 s it has ended and the gap refuses, and at 3,600 s
    // the call goes through. Both limits end exactly on their second.
    auto cache = makeCache(300, 3600);
    loader = [](std::stop_token) -> SourceForecast {
        throw MeterError::unavailable("Apple returned no current forecast.");
    };
    expectSentence([&] { cache->forecast(kBerlinPlace); }, "Apple returned no current forecast.");
    clock.advance(Seconds(1799));
    expectSentence([&] { cache->forecast(kBerlinPlace); }, kRetrySentence);
    clock.advance(Seconds(1));
    expectSentence([&] { cache->forecast(kBerlinPlace); },
        "Apple Weather refreshes every 1 hour to stay within its free allowance. Other forecasts remain available.");
    clock.advance(Seconds(1800));
    loader = [this](std::stop_token) { return goodForecast(); };
    EXPECT_NO_THROW(cache->forecast(kBerlinPlace));
    EXPECT_FALSE(cache->state().retryAfter);
    // The two refusals never reached the loader, so just the failed call and the last one count.
    EXPECT_EQ(loads, 2);
}

TEST_F(SupplementalCacheTest, EntryIsServedUntilTheIntervalOrCurrencyEnds)
{
    auto cache = makeCache(std::nullopt, 3600);
    cache->forecast(kBerlinPlace);
    // One second short of the interval the entry is still served; at 3,600 s exactly it has
    // expired and the gap has ended too, so a second load runs.
    clock.advance(Seconds(3599));
    cache->forecast(kBerlinPlace);
    EXPECT_EQ(loads, 1);
    clock.advance(Seconds(1));
    cache->forecast(kBerlinPlace);
    EXPECT_EQ(loads, 2);

    // Stored but never served: fetched longer ago than the interval.
    auto old = makeCache(std::nullopt, 3600, false);
    loader = [this](std::stop_token) {
        auto f = goodForecast();
        f.fetchedAt -= Seconds(3700);
        return f;
    };
    old->forecast(kBerlinPlace);
    EXPECT_EQ(old->state().entries.size(), 1U);
    // A full interval has to pass, or the gap would refuse the next call. The counter then stands
    // at 4: two loads of the first cache and two of this one.
    clock.advance(Seconds(3600));
    old->forecast(kBerlinPlace);
    EXPECT_EQ(loads, 4);
}

TEST_F(SupplementalCacheTest, ThirteenthPlaceDropsTheOldestEntry)
{
    // An interval of 0 sets no gap, so 13 calls can follow one another. The second between them
    // gives each entry its own age, which makes place 0 clearly the oldest.
    auto cache = makeCache(std::nullopt, 0, false);
    for (int i = 0; i < 13; ++i) {
        cache->forecast(Place { "p", double(i), 0 });
        clock.advance(Seconds(1));
    }
    const auto entries = cache->state().entries;
    EXPECT_EQ(entries.size(), 12U);
    EXPECT_FALSE(entries.count("0.000,0.000"));
    EXPECT_TRUE(entries.count("12.000,0.000"));
}

TEST_F(SupplementalCacheTest, UnreadableStateFilesStartEmpty)
{
    State recorded;
    recorded.calls = 5;
    recorded.month = "2026-5";
    std::string big = nlohmann::json(recorded).dump();
    // The spaces go in before the closing brace, so the text stays valid JSON and the size alone
    // is the reason it is not loaded. A file of exactly 4,000,000 bytes is already too large.
    big.insert(big.size() - 1, std::string(4'000'000 - big.size(), ' '));
    ASSERT_EQ(big.size(), 4'000'000U);
    AppFiles::writeBytes(big, stateFile());
    EXPECT_EQ(makeCache()->state(), State {});

    AppFiles::writeBytes(R"({"month":"2026-5","calls":5,"entries":[1]})", stateFile());
    EXPECT_EQ(makeCache()->state().calls, 5); // the budget outlives entries that do not decode

    // A null date reads like an absent one and does not cost the count beside it.
    AppFiles::writeBytes(R"({"entries":{},"month":"2026-5","calls":5,"retryAfter":null})", stateFile());
    EXPECT_EQ(makeCache()->state().calls, 5);

    EXPECT_EQ(nlohmann::json::parse(nlohmann::json(recorded).dump()).get<State>(), recorded);
}

// One forecast that no longer decodes must not cost the month's count: with the count lost, a
// restart would start the metered source's budget from zero.
TEST_F(SupplementalCacheTest, UndecodableEntryKeepsTheMonthsCount)
{
    State recorded;
    recorded.month = "2026-5";
    recorded.calls = 300;
    // Longer ago than the 10,800 s gap, so the refusal below can come from the budget alone.
    recorded.lastCall = clock.now() - Seconds(20'000);
    recorded.entries["1.000,2.000"] = { goodForecast(), clock.now() + Seconds(60) };
    nlohmann::json stored = recorded;
    stored["entries"]["9.000,9.000"] = { { "forecast", { { "source", "nowhere" } } }, { "refreshAfter", 0 } };
    AppFiles::writeBytes(stored.dump(), stateFile());

    auto cache = makeCache();
    const State loaded = cache->state();
    EXPECT_EQ(loaded.month, "2026-5");
    EXPECT_EQ(loaded.calls, 300);
    EXPECT_EQ(loaded.lastCall, recorded.lastCall);
    // The entry with the unknown source is dropped by itself; its readable neighbour survives.
    EXPECT_EQ(loaded.entries, recorded.entries);

    expectSentence([&] { cache->forecast(kBerlinPlace); }, kLimitSentence);
    EXPECT_EQ(loads, 0);

    // Fields are read one by one: a month and a count of the wrong type end up unset, while the
    // valid last call next to them is kept.
    AppFiles::writeBytes(R"({"entries":{},"month":7,"calls":"many","lastCall":12})", stateFile());
    const State partly = makeCache()->state();
    EXPECT_FALSE(partly.month);
    EXPECT_FALSE(partly.calls);
    EXPECT_EQ(partly.lastCall, dateFromReferenceSeconds(12));
}

TEST_F(SupplementalCacheTest, PlaceKeysAndInvalidPlaces)
{
    EXPECT_EQ(SupplementalForecastCache::placeKey(kNairobi), "-1.292,36.822");
    // Rounding to three decimals keeps the sign of a tiny negative value, so the key says -0.000
    // and differs from that of a plain zero.
    EXPECT_EQ(SupplementalForecastCache::placeKey(Place { "", 0.0004, -0.0004 }), "0.000,-0.000");
    auto cache = makeCache();
    try {
        cache->forecast(Place { "", 91, 0 });
        ADD_FAILURE();
    } catch (const MeterError& error) {
        EXPECT_EQ(error.sentence(), "Response changed or could not be read (location).");
    }
    EXPECT_EQ(SupplementalForecastCache::monthKey(utc(2026, 12, 31, 23, 59)), "2026-12");
}

TEST_F(SupplementalCacheTest, CancelledCallerSetsNoPauseAndWritesNothing)
{
    auto cache = makeCache();
    std::stop_source stop;
    loader = [&](std::stop_token) {
        // The call was recorded on file before the load; what follows must not write again.
        std::filesystem::remove(stateFile());
        stop.request_stop(); // the caller goes away while the load runs
        return goodForecast();
    };
    // The load did bring a good forecast, but the caller's stop decides: it gets Cancelled and the
    // forecast is not stored.
    EXPECT_THROW(cache->forecast(kBerlinPlace, stop.get_token()), Cancelled);
    EXPECT_FALSE(std::filesystem::exists(stateFile()));
    const auto state = cache->state();
    EXPECT_TRUE(state.entries.empty());
    EXPECT_FALSE(state.retryAfter);
    EXPECT_EQ(state.calls, 1);
    // The call counts against the gap whatever its outcome.
    EXPECT_EQ(state.lastCall, clock.now());
    clock.advance(Seconds(60));
    expectSentence([&] { cache->forecast(kNairobi); },
        "Apple Weather refreshes every 3 hours to stay within its free allowance. Other forecasts remain available.");

    // The loader sees the cancellation and ends with its own error, which is passed on.
    auto second = makeCache(300, 0, false);
    std::stop_source stop2;
    loader = [&](std::stop_token loadStop) -> SourceForecast {
        stop2.request_stop();
        // The loader's token follows the caller's, so a stop requested outside shows up inside the
        // load.
        EXPECT_TRUE(loadStop.stop_requested());
        throw MeterError::timeout();
    };
    EXPECT_THROW(second->forecast(kBerlinPlace, stop2.get_token()), MeterError);
    // A timeout would normally start the half-hour pause; with the caller gone it must not, or one
    // abandoned request would block the next caller.
    EXPECT_FALSE(second->state().retryAfter);
}

TEST_F(SupplementalCacheTest, SecondCallForThePlaceJoinsTheRunningLoad)
{
    auto cache = makeCache();
    std::promise<void> started;
    std::promise<void> release;
    auto releaseFuture = release.get_future().share();
    loader = [&](std::stop_token) {
        // A promise can be set just once, so a second load would throw here instead of passing
        // unnoticed.
        started.set_value();
        releaseFuture.wait();
        return goodForecast();
    };
    // The futures of std::async wait for their threads when destroyed. They are declared after the
    // cache and the promises, so the threads end before what they refer to is gone.
    auto first = std::async(std::launch::async, [&] { return cache->forecast(kBerlinPlace); });
    started.get_future().wait();
    auto joined = std::async(std::launch::async, [&] { return cache->forecast(kBerlinPlace); });
    // A different key meanwhile is refused by the gap, since the first call counted.
    expectSentence([&] { cache->forecast(kNairobi); },
        "Apple Weather refreshes every 3 hours to stay within its free allowance. Other forecasts remain available.");
    // Gives the second thread time to join. Should it come later, it gets the stored entry and the
    // counts below are the same.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    release.set_value();
    EXPECT_EQ(first.get(), joined.get());
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(cache->state().calls, 1);
}

// A caller that comes after a cancelled call ended (not one that joined it) is not held by the gap
// that call set: it brought nobody a forecast.
TEST_F(SupplementalCacheTest, ACallerAfterACancelledCallAsksAgain)
{
    auto cache = makeCache();
    cancelFirstLoad();
    std::stop_source superseded;
    auto first = std::async(std::launch::async, [&] { return cache->forecast(kBerlinPlace, superseded.get_token()); });
    // The counter rises just before the loader starts, so leaving this loop means the call is
    // under way.
    while (loads == 0)
        std::this_thread::yield();
    superseded.request_stop();
    // Has to finish before the next request, which would otherwise join the running load.
    EXPECT_THROW(first.get(), Cancelled);

    // The clock has not moved since the cancelled call, so a gap of three hours would refuse this
    // one if it applied. Both calls still count against the month.
    EXPECT_EQ(cache->forecast(kBerlinPlace), goodForecast());
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(cache->state().calls, 2);
}

TEST_F(SupplementalCacheTest, AForecastWithAnUnusableHourStillReachesTheFile)
{
    loader = [this](std::stop_token) {
        auto forecast = goodForecast();
        forecast.points[3].temperature = std::nan("");
        forecast.points[4].humidity = std::numeric_limits<double>::infinity();
        return forecast;
    };
    auto cache = makeCache();
    cache->forecast(kBerlinPlace);
    const auto stored = storedState();
    EXPECT_EQ(stored["calls"], 1);
    // Two of the 24 hours carry a value that JSON cannot express, yet just one hour is dropped and
    // the rest are written.
    EXPECT_EQ(stored["entries"]["52.520,13.405"]["forecast"]["points"].size(), 23U);
}

TEST_F(SupplementalCacheTest, AJoinerAsksAgainWhenTheCallerThatRanTheLoadIsCancelled)
{
    auto cache = makeCache();
    std::promise<void> started;
    // The weather task that made the call is superseded while the request runs.
    cancelFirstLoad([&started] { started.set_value(); });
    std::stop_source superseded;
    auto first = std::async(std::launch::async, [&] { return cache->forecast(kBerlinPlace, superseded.get_token()); });
    // The second caller may start only once the load runs, or it could become the one that makes
    // the first call.
    started.get_future().wait();
    auto joined = std::async(std::launch::async, [&] { return cache->forecast(kBerlinPlace); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the new task joins the running load
    superseded.request_stop();

    EXPECT_THROW(first.get(), Cancelled);
    // The joiner has no stop of its own, so it does not inherit the other caller's cancellation
    // but makes a second call, at the same clock time and past the gap.
    EXPECT_EQ(joined.get(), goodForecast());
    EXPECT_EQ(loads, 2);
    const auto state = cache->state();
    EXPECT_EQ(state.calls, 2);
    EXPECT_FALSE(state.retryAfter);
    EXPECT_EQ(state.entries.size(), 1u);
}
