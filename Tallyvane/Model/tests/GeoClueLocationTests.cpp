// The position service client against our fake GeoClue on a private bus standing in for the
// system bus; its deadline runs on a manual clock.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <fmt/format.h>

#include "MeterCore/tests/support/TemporaryHome.h"
#include "Tallyvane/Model/GeoClueLocation.h"
#include "Tallyvane/Model/ManualLoopClock.h"
#include "Tallyvane/Model/tests/FakeGeoClue.h"

namespace tallyvane {
namespace {

// Records each callback of the client as text in `events`, so a test can compare both the kind and
// the order of what was reported. Tests that need a service start the fake before they call
// make().
class GeoClueLocationTest : public TemporaryHome {
protected:
    void SetUp() override
    {
        TemporaryHome::SetUp();
        // The fake keeps its log under root(), so the base class has to be set up first.
        fake = std::make_unique<FakeGeoClue>(root());
        ASSERT_TRUE(fake->connected());
    }
    void TearDown() override
    {
        // The client goes first because it was given the fake's bus. Events still queued are then
        // run before the base class tears down the folder holding the log.
        location.reset();
        fake.reset();
        drainEvents();
        TemporaryHome::TearDown();
    }
    GeoClueLocation& make()
    {
        location = std::make_unique<GeoClueLocation>(fake->bus(), clock, "tallyvane");
        location->authorizationChanged = [this] {
            // The callback carries no value, so the state is read back at the moment of the
            // report.
            const auto now = location->authorization();
            events.push_back(now == LocationAuthorization::authorized ? "authorized"
                    : now == LocationAuthorization::denied            ? "denied"
                                                                      : "not determined");
        };
        location->located
            = [this](LocationFix fix) { events.push_back(fmt::format("fix {},{}", fix.latitude, fix.longitude)); };
        location->failed = [this](LocationFailure failure) {
            events.push_back(failure == LocationFailure::denied ? "failed: denied"
                    : failure == LocationFailure::timedOut      ? "failed: timed out"
                                                                : "failed: unavailable");
        };
        return *location;
    }
    bool waitForEvents(std::size_t count)
    {
        // Returns as soon as enough events are in; the exact comparison in the tests then catches
        // a surplus that has arrived by that time.
        return pumpUntil([&] { return events.size() >= count; });
    }

    // Moves only when a test advances it, so a request's deadline cannot pass by itself in a slow
    // run.
    ManualLoopClock clock;
    std::unique_ptr<FakeGeoClue> fake;
    std::unique_ptr<GeoClueLocation> location;
    std::vector<std::string> events;
};

TEST_F(GeoClueLocationTest, AGrantedRequestDeliversOneFixAndEndsItsClient)
{
    ASSERT_TRUE(fake->start({ "--answer", "grant", "--fix", "48.8566,2.3522" }));
    auto& geoclue = make();
    geoclue.requestLocation();
    geoclue.requestLocation(); // joins the running request
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(events, (std::vector<std::string> { "authorized", "fix 48.8566,2.3522" }));
    EXPECT_EQ(geoclue.authorization(), LocationAuthorization::authorized);
    // The fix can be reported before the service has logged the calls that end the client, so the
    // whole log is compared only once its last line is there.
    ASSERT_TRUE(fake->waitForLog("DeleteClient\n"));
    // A single CreateClient and a single Start show that the second request made no client of its
    // own.
    EXPECT_EQ(fake->log(),
        "CreateClient\nSet DesktopId tallyvane\nSet RequestedAccuracyLevel 5\nStart\nStop\nDeleteClient\n");

    // 60 s is past the 45 s deadline, so a timer left behind would add a "timed out" event here.
    clock.advance(Seconds(60));
    EXPECT_EQ(events.size(), 2U) << "the ended request's deadline is gone";
}

TEST_F(GeoClueLocationTest, TheAgentsRefusalTurnsAccessOff)
{
    ASSERT_TRUE(fake->start({ "--answer", "deny" }));
    auto& geoclue = make();
    geoclue.requestLocation();
    ASSERT_TRUE(waitForEvents(2));
    // The change of authorization is reported before the failure, so a handler of the failure
    // already sees access denied.
    EXPECT_EQ(events, (std::vector<std::string> { "denied", "failed: denied" }));
    EXPECT_EQ(geoclue.authorization(), LocationAuthorization::denied);
    EXPECT_TRUE(fake->waitForLog("DeleteClient\n"));
}

// An agent that never answers: the request still ends, by its deadline, and the next one starts
// a new client.
TEST_F(GeoClueLocationTest, ARequestNobodyAnswersEndsAfterFortyFiveSeconds)
{
    ASSERT_TRUE(fake->start({ "--answer", "silent" }));
    auto& geoclue = make();
    geoclue.requestLocation();
    // Makes sure the request has got as far as waiting for the agent before time moves.
    ASSERT_TRUE(fake->waitForLog("Start\n"));
    clock.advance(Seconds(44.9));
    drainEvents();
    EXPECT_TRUE(events.empty());
    // 44.9 s plus 0.1 s reaches the 45 s deadline. The failure is expected straight after the
    // call, with no turn of the event loop between.
    clock.advance(Seconds(0.1));
    EXPECT_EQ(events, (std::vector<std::string> { "failed: timed out" }));
    // Silence is not a refusal: the state stays undetermined, and no authorization event came
    // before the failure.
    EXPECT_EQ(geoclue.authorization(), LocationAuthorization::notDetermined);
    ASSERT_TRUE(fake->waitForLog("DeleteClient\n"));

    geoclue.requestLocation();
    // The log already begins with a CreateClient from the first request, so the text looked for
    // spans the end of that client and the creation of the next.
    EXPECT_TRUE(fake->waitForLog("Start\nStop\nDeleteClient\nCreateClient\n"));
}

// A service that never answers the creation of a client (an activation that hangs) fails as
// unavailable within seconds of real time, long before the request's 45 s on the loop clock.
TEST_F(GeoClueLocationTest, AServiceThatNeverCreatesAClientFailsInSeconds)
{
    ASSERT_TRUE(fake->start({ "--answer", "stalled" }));
    auto& geoclue = make();
    // Measures real time, since the manual clock stands still throughout this test and its 45 s
    // deadline cannot be what ends the request.
    QElapsedTimer waited;
    waited.start();
    geoclue.requestLocation();
    ASSERT_TRUE(fake->waitForLog("CreateClient\n"));
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(events, (std::vector<std::string> { "failed: unavailable" }));
    EXPECT_LT(waited.elapsed(), 20'000);
}

TEST_F(GeoClueLocationTest, ABusWithoutTheServiceFailsAsUnavailable)
{
    // The fake's service is not started here: the bus is up, but nothing owns the service's name.
    auto& geoclue = make();
    geoclue.requestLocation();
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(events, (std::vector<std::string> { "failed: unavailable" }));
    EXPECT_EQ(geoclue.authorization(), LocationAuthorization::notDetermined);
}

} // namespace
} // namespace tallyvane
