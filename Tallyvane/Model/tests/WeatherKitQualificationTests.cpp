/*
 * Runs WeatherKitQualification against fake loaders in a temporary home and checks what it leaves
 * behind: the JSON result, the log lines, the cache files and the quit calls. Each test hands a
 * loader to the fixture's run(), which launches the qualification, pumps events until it is
 * finished and destroys it on return, so the assertions read a settled outcome. One manual clock
 * drives both the forecast ages and the watchdog, so the time-out is reached without waiting for
 * it in real time.
 */
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>

#include "MeterCore/tests/support/TemporaryHome.h"
#include "Tallyvane/Model/ManualLoopClock.h"
#include "Tallyvane/Model/WeatherKitQualification.h"
#include "Tallyvane/Model/tests/LoopTestSupport.h"
#include "WeatherCore/NativeWeatherKit.h"

namespace tallyvane {
namespace weatherkit_qualification_tests {

// Counters and log lines add up over the runs of one test, since run() does not reset them; gtest
// builds a new fixture for each test.
class WeatherKitQualificationTest : public TemporaryHome {
protected:
    // Runs one qualification to its end (or until `advance` moves the watchdog's clock).
    void run(SupplementalForecastCache::Loader loader, std::optional<Seconds> advance = std::nullopt)
    {
        // The same clock is passed twice, so one advance() moves the wall time and the loop timers
        // together. The log callback turns the error flag into a prefix, so a test checks level
        // and text in one comparison.
        WeatherKitQualification qualification({ .loader = std::move(loader),
            .clock = clock,
            .loopClock = clock,
            .quit = [this] { ++quits; },
            .log = [this](bool error, const std::string& line) { lines.push_back((error ? "E " : "I ") + line); } });
        qualification.launch();
        if (advance) {
            // The worker posts nothing when the loader starts: look again every few milliseconds.
            QElapsedTimer waited;
            waited.start();
            // The clock may move only once the loader has been entered, so that the watchdog fires
            // during a running call. The 5,000 ms bound is real time and keeps a loader that is
            // never called from blocking the test here.
            while (calls == 0 && waited.elapsed() < 5'000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            clock.advance(*advance);
        }
        ASSERT_TRUE(pumpUntil([&] { return qualification.finished(); }));
    }
    nlohmann::json result() const
    {
        // Call this only after run(): parsing a missing or empty file throws, which fails the
        // test.
        std::ifstream file(root() / "data" / "Skyloam" / "qualification" / WeatherKitQualification::kResultFile);
        return nlohmann::json::parse(file);
    }
    int cacheFiles() const
    {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(root() / "data" / "Skyloam" / "qualification"))
            count += entry.path().filename().string().starts_with("weatherkit-cache-");
        return count;
    }
    // A current forecast of 48 hours, fetched `age` ago.
    SupplementalForecastCache::Loader forecastLoader(Seconds age = Seconds(0))
    {
        return [this, age](const Place&, std::stop_token) {
            ++calls;
            SourceForecast forecast;
            forecast.source = WeatherSource::apple;
            forecast.fetchedAt = clock.now() - age;
            // Rounds down to the hour, so the first point covers the present moment: 1,750,000,000
            // becomes 1,749,999,600, which is 400 s before the clock's start.
            const Date hour = dateFromUnixSeconds(std::floor(unixSeconds(clock.now()) / 3600) * 3600);
            for (int h = 0; h < 48; ++h) {
                ForecastPoint point;
                point.time = hour + Seconds(3600.0 * h);
                point.temperature = 21;
                point.condition = "Clear";
                forecast.points.push_back(point);
            }
            return forecast;
        };
    }

    ManualLoopClock clock { dateFromUnixSeconds(1'750'000'000) };
    // Atomic because the loader increments it on a worker while run() polls it from the test's
    // thread.
    std::atomic<int> calls = 0;
    int quits = 0;
    std::vector<std::string> lines;
};

TEST_F(WeatherKitQualificationTest, WithoutWeatherKitTheResultSaysSoAtOnce)
{
    run({});
    EXPECT_EQ(quits, 1);
    const auto document = result();
    EXPECT_EQ(document["ok"], false);
    EXPECT_FALSE(document.contains("forecast"));
    EXPECT_EQ(document["restartUsedCache"], false);
    EXPECT_EQ(document["error"], NativeWeatherKit::kUnavailable);
    EXPECT_EQ(clock.pendingTimers(), 0U); // the watchdog is gone with the run
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[0], "I Isolated WeatherKit qualification started");
    EXPECT_TRUE(lines[1].starts_with("I Qualification directory: ")) << lines[1];
    EXPECT_EQ(lines[2], std::string("E WeatherKit qualification failed: ") + NativeWeatherKit::kUnavailable);
    EXPECT_EQ(
        std::filesystem::status(root() / "data" / "Skyloam" / "qualification" / WeatherKitQualification::kResultFile)
                .permissions()
            & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(WeatherKitQualificationTest, ASecondCacheAnswersFromTheFileOfTheFirst)
{
    run(forecastLoader());
    EXPECT_EQ(calls, 1); // the second cache never called its loader
    auto document = result();
    EXPECT_EQ(document["ok"], true);
    EXPECT_EQ(document["restartUsedCache"], true);
    EXPECT_FALSE(document.contains("error"));
    EXPECT_EQ(document["forecast"]["points"].size(), 48U);
    EXPECT_EQ(lines.back(), "I WeatherKit returned 48 points; cache restart passed");
    EXPECT_EQ(cacheFiles(), 1);
    run(forecastLoader());
    EXPECT_EQ(cacheFiles(), 2); // each run its own state file, never removed
}

TEST_F(WeatherKitQualificationTest, AnEntryTheFileCannotServeFailsTheRestart)
{
    // Fetched two hours ago: the stored entry is due again, so the second cache cannot answer from
    // the file (its rationing refuses a second call within the hour before the loader is reached).
    run(forecastLoader(Seconds(7200)));
    EXPECT_EQ(calls, 1);
    const auto document = result();
    EXPECT_EQ(document["ok"], false);
    EXPECT_FALSE(document.contains("forecast"));
    EXPECT_EQ(document["restartUsedCache"], false);
    // Tells this failure apart from a run without a loader, which reports kUnavailable.
    EXPECT_NE(document["error"], NativeWeatherKit::kUnavailable);
    EXPECT_EQ(lines.back(), "E WeatherKit qualification failed: " + document["error"].get<std::string>());
}

TEST_F(WeatherKitQualificationTest, TheWatchdogEndsARunThatHangs)
{
    std::mutex mutex;
    std::condition_variable_any wake;
    run(
        [&](const Place&, std::stop_token stop) -> SourceForecast {
            // Counted before blocking, since run() holds the clock still until it sees a call.
            ++calls;
            std::unique_lock lock(mutex);
            // The predicate is never true, so only a stop request ends this wait; the loader then
            // leaves by throwing, as it has no forecast to return.
            wake.wait(lock, stop, [] { return false; });
            throw Cancelled();
        },
        WeatherKitQualification::kWatchdog);
    EXPECT_EQ(quits, 1);
    const auto document = result();
    EXPECT_EQ(document["ok"], false);
    EXPECT_EQ(document["error"], WeatherKitQualification::kTimedOut);
    EXPECT_EQ(lines.size(), 2U); // nothing logged for the time-out
}

} // namespace weatherkit_qualification_tests
} // namespace tallyvane
