// The central model's weather place: the place search, choosing a place and the current location,
// with the geocoders on a loopback TLS server and the position from a scripted provider or from
// our fake GeoClue on a private bus.
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <sstream>

#include "MeterCore/BoundedHTTP.h"
#include "MeterCore/tests/support/LoopbackHttpsServer.h"
#include "Tallyvane/Model/GeoClueLocation.h"
#include "Tallyvane/Model/LocationMessages.h"
#include "Tallyvane/Model/SavedLocations.h"
#include "Tallyvane/Model/tests/FakeGeoClue.h"
#include "Tallyvane/Model/tests/ModelFixture.h"
#include "WeatherCore/PlaceGeocoder.h"

namespace tallyvane {
namespace {

// The reply carries an admin1 region too, yet the saved subtitle is expected to be "France" alone
// and the settings label "Lyon, France".
constexpr auto kLyonSearch = R"({"results":[{"name":"Lyon","latitude":45.74846,"longitude":4.84671,)"
                             R"("country":"France","admin1":"Auvergne-Rhône-Alpes"}]})";
// Here the coordinates are strings and differ slightly from the fix the tests send. The place is
// expected to keep the fix's own coordinate, so these two numbers must not show up in it.
constexpr auto kBerlinReverse = R"({"name":"Berlin","lat":"52.5173885","lon":"13.3951309",)"
                                R"("address":{"city":"Berlin","state":"Berlin","country":"Deutschland"}})";

// The saved places as the weather store would hold them.
struct PlacesList final : WeatherPlacesLink {
    // Tests fill this directly to set up a starting list; that does not count as a save.
    std::vector<WeatherLocation> list;
    // Raised by replaceLocations() alone, so it tells how often the model itself wrote the list.
    int saves = 0;
    const std::vector<WeatherLocation>& locations() const override { return list; }
    void replaceLocations(std::vector<WeatherLocation> locations) override
    {
        list = std::move(locations);
        ++saves;
    }
};

// A position service whose answers the test gives.
struct ScriptedLocation final : LocationProvider {
    LocationAuthorization state = LocationAuthorization::notDetermined;
    // Counts the model's requests. Nothing answers them by itself: the test has to call answer(),
    // located() or failed().
    int requests = 0;
    LocationAuthorization authorization() const override { return state; }
    void requestLocation() override { ++requests; }
    // The new state is in place before the announcement, so a listener that reads authorization()
    // in response finds it. A test that wants a silent change assigns state directly.
    void answer(LocationAuthorization now)
    {
        state = now;
        authorizationChanged();
    }
};

// Both geocoding hosts on one loopback server; each route answers with its own status and body.
struct GeocodingHosts {
    // Declared before the server, whose initialiser reads the two host names from it.
    WeatherServiceConfiguration services;
    LoopbackHttpsServer server { { services.placeSearchHost, services.reverseGeocodingHost } };
    // Shared by both routes, as stall is; only the bodies are separate. A test that sets 429 here
    // makes the search and the reverse lookup fail alike.
    int status = 200;
    std::string searchBody = kLyonSearch;
    std::string reverseBody = kBerlinReverse;
    bool stall = false;

    GeocodingHosts()
    {
        // The handler keeps a pointer to the body, not its text, so a body assigned after
        // construction is what the next request gets. It also keeps this, so the object has to
        // stay at one address while the server runs.
        const auto answer = [this](std::string* body) {
            return [this, body](const httplib::Request&, httplib::Response& response) {
                if (stall)
                    return server.stall(response, "");
                response.status = status;
                response.set_content(*body, "application/json");
            };
        };
        server.get("/v1/search", answer(&searchBody));
        server.get("/reverse", answer(&reverseBody));
    }
    std::shared_ptr<PlaceGeocoder> geocoder() const
    {
        auto options = server.clientOptions({ services.placeSearchHost, services.reverseGeocodingHost });
        // Long enough for a loopback handshake on a loaded machine; only the stalled answer waits it out.
        options.requestTimeout = std::chrono::seconds(2);
        PlaceGeocoder::Options geocoding;
        geocoding.wait = [](auto, std::stop_token) { return true; }; // the gap is the geocoder's own test
        return std::make_shared<PlaceGeocoder>(std::make_shared<BoundedHTTP>(options), geocoding);
    }
    // Both routes share one request log, so the target's prefix tells the lookups apart.
    std::size_t reverseRequests() const
    {
        const auto all = server.requests();
        return std::count_if(all.begin(), all.end(), [](const auto& r) { return r.target.starts_with("/reverse"); });
    }
};

// Joins the model to the loopback geocoders and an in-memory list of places. A test that wants a
// position service sets m_location before it calls placed(), which fetches the model and starts
// it.
class AppModelPlacesTest : public ModelFixture {
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        m_geocoder = hosts.geocoder();
    }
    // Stores the settings first, then fetches and starts the model, so the place is already there
    // when it comes up. The list is attached after the start; withList = false leaves it out, so a
    // test can watch the model manage without one.
    AppModel& placed(std::optional<Place> place, bool withList = true)
    {
        AppSettings settings;
        settings.place = std::move(place);
        m_defaults->set("settings.v1", { DefaultsData { nlohmann::json(settings).dump() } });
        auto& built = model();
        built.start();
        if (withList)
            built.setWeatherPlaces(&places);
        return built;
    }
    // Reads the file anew on each call, so a check sees what was written up to that moment.
    std::string journal() const
    {
        std::ifstream file(cache() / "runtime-events.jsonl");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    WeatherLocation entry(std::string name, std::string subtitle, double latitude, double longitude, bool current)
    {
        auto location = WeatherLocation::make(std::move(name), latitude, longitude, m_clock.now(), std::move(subtitle));
        location.isCurrentLocation = current;
        return location;
    }
    // Pumps the event loop until the busy flag drops. It returns at once if no search is running,
    // so call it after searchPlace().
    bool searchDone(AppModel& m)
    {
        return pumpUntil([&] { return !m.state().searchBusy; });
    }

    GeocodingHosts hosts;
    PlacesList places;
    ScriptedLocation scripted;
    // The model, reset in TearDown, holds the provider: both outlive it.
    std::unique_ptr<FakeGeoClue> fake;
    // Declared after the fake, so it is destroyed before the fake whose bus it was built on.
    std::unique_ptr<GeoClueLocation> geoclue;
};

// Covers the path of a successful search: trimmed text, one request, the first match taken into
// both the settings and the saved list.
TEST_F(AppModelPlacesTest, ASearchChoosesItsFirstMatchAndStopsFollowing)
{
    auto& m = placed(std::nullopt);
    // Switched on first, so that the false at the end can be put down to the search.
    m.setFollowsCurrentLocation(true);
    m.setSearchText(" \t ");
    m.searchPlace();
    EXPECT_FALSE(m.state().searchBusy) << "nothing left after trimming: nothing happens";

    m.setSearchText("  Lyon \n");
    m.searchPlace();
    EXPECT_TRUE(m.state().searchBusy);
    ASSERT_TRUE(searchDone(m));
    // The blanks and the line break around "Lyon" are gone from the query.
    EXPECT_EQ(hosts.server.requests().at(0).target, "/v1/search?name=Lyon&count=10&language=en&format=json");
    // The settings hold one label, "Lyon, France"; the saved list below keeps name and subtitle
    // apart.
    EXPECT_EQ(m.state().settings.place, (Place { "Lyon, France", 45.74846, 4.84671 }));
    EXPECT_EQ(m.state().locationMessage, "");
    EXPECT_FALSE(m.followsCurrentLocation());
    ASSERT_EQ(places.list.size(), 1U);
    EXPECT_EQ(places.list[0].name, "Lyon");
    EXPECT_EQ(places.list[0].subtitle, "France");
}

// A 200 without a usable first match counts as "no matching place", while an error status or
// silence counts as a failed lookup with another message. Oslo has to survive all four cases,
// since a failed search must not touch the chosen place.
TEST_F(AppModelPlacesTest, SearchFailuresSayWhatHappened)
{
    auto& m = placed(Place { "Oslo", 59.91, 10.75 });
    struct Case {
        const char* what;
        int status;
        std::string body;
        bool stall;
        std::string message;
    };
    const std::vector<Case> cases {
        { "nothing found", 200, R"({"generationtime_ms":0.5})", false, "No matching place. Try a city and country." },
        { "a first match without a coordinate", 200, R"({"results":[{"name":"Lyon"}]})", false,
            "No matching place. Try a city and country." },
        { "rate limited", 429, "{}", false, "Could not find that place. Please try again." },
        { "silent", 200, "", true, "Could not find that place. Please try again." },
    };
    for (const auto& c : cases) {
        hosts.status = c.status;
        hosts.searchBody = c.body;
        // The last case ends only when the two-second request time-out set in geocoder() runs out,
        // so searchDone() has to be willing to wait longer than that.
        hosts.stall = c.stall;
        m.setSearchText("Lyon");
        m.searchPlace();
        ASSERT_TRUE(searchDone(m)) << c.what;
        EXPECT_EQ(m.state().locationMessage, c.message) << c.what;
        EXPECT_EQ(m.state().settings.place->name, "Oslo") << c.what;
    }
}

// A newer search cancels a waiting one, which ends as a failed search does before the newer one
// begins: its message never lands on the newer search's result.
TEST_F(AppModelPlacesTest, ASupersededSearchFailsBeforeTheNewerOneBegins)
{
    auto& m = placed(Place { "Oslo", 59.91, 10.75 });
    hosts.stall = true;
    m.setSearchText("Lyon");
    m.searchPlace();
    // Waits until the server has seen the first request, so the second search meets one that is
    // really in flight rather than one not yet sent.
    ASSERT_TRUE(pumpUntil([&] { return !hosts.server.requests().empty(); }));

    std::vector<std::string> seen;
    // Notes each value as it stands when the signal arrives, because the order of the steps is
    // what is tested. It is connected after the first search began, so that search's own "busy" is
    // not in the list.
    const auto connection = QObject::connect(&m, &AppModel::changed, [&](AppModelField field) {
        if (field == AppModelField::locationMessage)
            seen.push_back("message: " + m.state().locationMessage);
        if (field == AppModelField::searchBusy)
            seen.push_back(m.state().searchBusy ? "busy" : "idle");
    });
    // The first request stays held; the second is to be answered normally with the Lyon reply.
    hosts.stall = false;
    m.searchPlace();
    // Compared before any events are pumped, so all four steps must happen inside the
    // searchPlace() call: the old search reports its failure and goes idle, then the new one goes
    // busy and clears the message.
    EXPECT_EQ(seen,
        (std::vector<std::string> {
            "message: Could not find that place. Please try again.", "idle", "busy", "message: " }));
    ASSERT_TRUE(searchDone(m));
    // Past the request time-out, when the stalled answer would have run out had it not been cancelled.
    QElapsedTimer waited;
    waited.start();
    // Three seconds outlast the two-second request time-out. Pumping instead of sleeping lets a
    // late ending of the first search reach the model, where the checks below would notice it.
    pumpUntil([&] { return waited.elapsed() > 3000; });
    QObject::disconnect(connection);
    EXPECT_EQ(m.state().locationMessage, "");
    EXPECT_FALSE(m.state().searchBusy);
    EXPECT_EQ(m.state().settings.place, (Place { "Lyon, France", 45.74846, 4.84671 }));
}

// The settings and the saved list judge "the same place" differently: the settings by the exact
// place, the list by nearness. The steps go from no change at all to a place new to both.
TEST_F(AppModelPlacesTest, ChoosingAPlaceOnlyChangesWhatDiffers)
{
    auto& m = placed(Place { "Lyon, France", 45.75, 4.85 });
    places.list = { entry("Lyon", "France", 45.75, 4.85, false) };
    // Only the latitude is out of range, 91 against a limit of 90; name and longitude are those
    // already set.
    m.choosePlace("Lyon, France", 91, 4.85);
    EXPECT_EQ(m.state().settings.place->latitude, 45.75) << "an invalid coordinate does nothing";

    // One empty forecast serves as a marker: it stays while the place is unchanged and goes when
    // the place changes.
    m.setForecasts({ SourceForecast {} });
    m.choosePlace("Lyon, France", 45.75, 4.85);
    EXPECT_EQ(m.state().forecasts.size(), 1U) << "the same place only refreshes";

    // Both axes move by 0.005°. That is a new place for the settings, so the forecasts and
    // messages of the old one are cleared, but it is too close to the saved Lyon to earn an entry.
    m.choosePlace("Lyon, France", 45.755, 4.855);
    EXPECT_TRUE(m.state().forecasts.empty());
    EXPECT_EQ(m.state().airportMessage, "Not refreshed");
    EXPECT_EQ(m.state().airQualityMessage, "Not refreshed");
    EXPECT_EQ(m.state().settings.place, (Place { "Lyon, France", 45.755, 4.855 }));
    EXPECT_EQ(places.list.size(), 1U) << "within 0.01° of a saved place: none added";

    // The label is split at its commas and the parts are trimmed: "Saint-Denis" becomes the name,
    // and "Île-de-France" and "France" are joined again with ", " as the subtitle.
    m.choosePlace("Saint-Denis,  Île-de-France ,\tFrance", 48.9362, 2.3574);
    ASSERT_EQ(places.list.size(), 2U);
    EXPECT_EQ(places.list[1].name, "Saint-Denis");
    EXPECT_EQ(places.list[1].subtitle, "Île-de-France, France");
    // Four choices were made, but only the last one changed the list.
    EXPECT_EQ(places.saves, 1);
}

// Following is true when the user's choice was stored, or else when the entry marked as current
// location lies at the settings' place.
TEST_F(AppModelPlacesTest, FollowingIsStoredOrReadFromTheCurrentLocationEntry)
{
    auto& m = placed(Place { "Home", 50.0, 8.0 }, false);
    EXPECT_FALSE(m.followsCurrentLocation()) << "no saved list";
    // The entry is 0.00009° from Home and still counts as the same place; the 0.00011° further
    // down does not. The tolerance lies between the two.
    SavedLocations::write(*m_defaults, { entry("Home", "", 50.00009, 8.0, true) });
    EXPECT_TRUE(m.followsCurrentLocation()) << "read from the stored list without a store";
    // From here on the attached list's entry decides, not the one just written to the defaults.
    m.setWeatherPlaces(&places);
    places.list = { entry("Home", "", 50.0, 8.00011, true) };
    EXPECT_FALSE(m.followsCurrentLocation()) << "0.00011° off is another place";
    // The entry still does not match, so the true below comes from the stored choice, which goes
    // before the comparison.
    m.setFollowsCurrentLocation(true);
    EXPECT_TRUE(m.followsCurrentLocation());
}

// The user's request through each answer the position service can give.
TEST_F(AppModelPlacesTest, AUserRequestEndsWithAFixARefusalAFailureOrTheTimeOut)
{
    // Has to be set before placed() brings the model up.
    m_location = &scripted;
    auto& m = placed(Place { "Oslo", 59.91, 10.75 });

    // With the permission still undetermined the user's request goes to the provider, which is
    // what may bring up the question.
    m.useCurrentLocation();
    EXPECT_EQ(m.state().locationMessage, "Waiting for location permission\u2026");
    EXPECT_TRUE(m.state().resolvingCurrentLocation);
    EXPECT_EQ(scripted.requests, 1) << "an undetermined answer is asked for";
    // An announcement that decides nothing must neither ask a second time nor disturb the message.
    scripted.answer(LocationAuthorization::notDetermined);
    EXPECT_EQ(scripted.requests, 1);
    EXPECT_EQ(m.state().locationMessage, "Waiting for location permission\u2026");
    scripted.answer(LocationAuthorization::denied);
    EXPECT_FALSE(m.state().resolvingCurrentLocation);
    EXPECT_EQ(m.state().locationMessage, "Location access is off. Search for a city instead.");

    // After a refusal the provider is not asked again: the count stays at 1, and the wording
    // differs from the one shown when the refusal arrived.
    m.useCurrentLocation();
    EXPECT_EQ(m.state().locationMessage, "Location access is off. You can search for a city instead.");
    EXPECT_EQ(scripted.requests, 1);

    // Changed without an announcement, so the next request has to read the state afresh.
    scripted.state = LocationAuthorization::authorized;
    m.useCurrentLocation();
    EXPECT_EQ(m.state().locationMessage, "Finding your location\u2026");
    EXPECT_EQ(scripted.requests, 2);
    scripted.failed(LocationFailure::unavailable);
    EXPECT_EQ(m.state().locationMessage, "Location is unavailable. Search for a city instead.");

    m.useCurrentLocation();
    // The time-out is 45 seconds on the test's clock: after 44 the request still runs, and one
    // more second ends it.
    m_clock.advance(Seconds(44));
    EXPECT_TRUE(m.state().resolvingCurrentLocation);
    m_clock.advance(Seconds(1));
    EXPECT_FALSE(m.state().resolvingCurrentLocation);
    // Said beside the Locations tab's Update button; the setup's step, which has none, shortens it.
    EXPECT_EQ(m.state().locationMessage, "Location is taking too long. Try Update again or search for a city.");
    // Only the word "Update" is taken out, turning "Try Update again" into "Try again"; a message
    // without that phrase comes back unchanged.
    EXPECT_EQ(LocationMessages::withoutUpdateButton(m.state().locationMessage),
        "Location is taking too long. Try again or search for a city.");
    EXPECT_EQ(LocationMessages::withoutUpdateButton("Finding your location\u2026"), "Finding your location\u2026");

    m.useCurrentLocation();
    // The fix is Oslo's own coordinate, so the request has to end and clear its message even
    // though the position is the one already set.
    scripted.located({ 59.91, 10.75 });
    EXPECT_FALSE(m.state().resolvingCurrentLocation);
    EXPECT_EQ(m.state().locationMessage, "");
    EXPECT_TRUE(m.followsCurrentLocation()) << "a fix the user asked for turns following on";
    // Sixty seconds pass the 45-second limit, so a time-out left running would have put its
    // message here.
    m_clock.advance(Seconds(60));
    EXPECT_EQ(m.state().locationMessage, "") << "the fix ended the time-out";

    // Second way through the permission: granted while the request waits, which takes the same
    // request on to finding the position.
    scripted.state = LocationAuthorization::notDetermined;
    m.useCurrentLocation();
    EXPECT_EQ(m.state().locationMessage, "Waiting for location permission\u2026");
    scripted.answer(LocationAuthorization::authorized);
    EXPECT_EQ(m.state().locationMessage, "Finding your location\u2026") << "granted: the permission is not awaited";
}

// No position service is set here. The request must end at once with the message a failed fix
// gives, rather than wait for an answer that cannot come.
TEST_F(AppModelPlacesTest, WithoutAPositionServiceTheUserIsToldToSearch)
{
    auto& m = placed(Place { "Oslo", 59.91, 10.75 });
    m.useCurrentLocation();
    EXPECT_FALSE(m.state().resolvingCurrentLocation);
    EXPECT_EQ(m.state().locationMessage, "Location is unavailable. Search for a city instead.");
}

// Following works in the background, so unlike a user's request it neither asks for permission nor
// shows messages, and its journal lines leave the coordinates out.
TEST_F(AppModelPlacesTest, FollowingAsksForOneFixAtATimeAndJournalsNoPosition)
{
    m_location = &scripted;
    auto& m = placed(Place { "Home", 50.0, 8.0 });
    // The entry is marked as current and lies exactly at the settings' place, which switches
    // following on without a call to setFollowsCurrentLocation().
    places.list = { entry("Home", "Hesse, Germany", 50.0, 8.0, true) };
    m.requestFollowingFix();
    EXPECT_EQ(scripted.requests, 0) << "not authorised";

    scripted.state = LocationAuthorization::authorized;
    // The second call finds the first still pending and adds no request.
    m.requestFollowingFix();
    m.requestFollowingFix();
    EXPECT_EQ(scripted.requests, 1);
    EXPECT_TRUE(m.followingFixPending());
    // The pending mark has to be cleared on failure too, or every later following request would be
    // held back by this one.
    scripted.failed(LocationFailure::timedOut);
    EXPECT_FALSE(m.followingFixPending()) << "a failed following request ends, so following goes on";
    EXPECT_EQ(m.state().locationMessage, "");
    m.requestFollowingFix();
    EXPECT_EQ(scripted.requests, 2);

    // 0.0072° of latitude at about 111 km a degree is 0.8 km, under the kilometre that counts as a
    // move. The label is then built from the entry: "Home" plus "Hesse, Germany".
    scripted.located({ 50.0072, 8.0 }); // 800 m north: named before, nothing to geocode
    ASSERT_TRUE(pumpUntil([&] { return m.state().settings.place->name == "Home, Hesse, Germany"; }));
    EXPECT_EQ(m.state().settings.place->latitude, 50.0) << "the entry's own coordinate";
    EXPECT_EQ(hosts.reverseRequests(), 0U);

    const auto before = m.state().settings;
    // The fix before this one used up the request. This position is hundreds of kilometres away,
    // so it would clearly change the settings if it were taken; draining the events gives it the
    // chance to.
    scripted.located({ 52.0, 13.0 });
    drainEvents();
    EXPECT_EQ(m.state().settings, before) << "no request outstanding: the fix changes nothing";

    // The three lines show that the check, the failure and the result are recorded. "50.007" is
    // the start of the latitude sent above and must appear nowhere in the text.
    const auto lines = journal();
    EXPECT_NE(lines.find(R"("event":"locationCheck")"), std::string::npos);
    EXPECT_NE(lines.find(R"("event":"locationFailed")"), std::string::npos);
    EXPECT_NE(lines.find(R"("trigger":"same")"), std::string::npos);
    EXPECT_EQ(lines.find("50.007"), std::string::npos) << lines;
}

// A fix far from the entry: the entry moves, is named by the reverse geocoder (a city-state keeps
// only its country) and goes to the front; without a name it is "Current location".
TEST_F(AppModelPlacesTest, AMoveOfMoreThanAKilometreRenamesTheEntry)
{
    m_location = &scripted;
    scripted.state = LocationAuthorization::authorized;
    auto& m = placed(Place { "Potsdam, Brandenburg, Germany", 52.39, 13.06 });
    // The current entry is placed second, so that its move to the front can be seen.
    places.list = { entry("Oslo", "Norway", 59.91, 10.75, false),
        entry("Potsdam", "Brandenburg, Germany", 52.39, 13.06, true) };
    m.setFollowsCurrentLocation(true);

    m.requestFollowingFix();
    // Some 27 km from Potsdam, well past the kilometre.
    scripted.located({ 52.5168, 13.4050 });
    ASSERT_TRUE(pumpUntil([&] { return places.list.front().name == "Berlin"; }));
    // The geocoder is sent two decimals, 52.52 and 13.40, while the entry and the settings below
    // keep the fix in full.
    EXPECT_EQ(hosts.server.requests().back().target, "/reverse?format=jsonv2&lat=52.52&lon=13.40&zoom=10");
    ASSERT_EQ(places.list.size(), 2U);
    EXPECT_TRUE(places.list.front().isCurrentLocation);
    EXPECT_EQ(places.list.front().subtitle, "Deutschland");
    EXPECT_EQ(places.list.front().latitude, 52.5168);
    EXPECT_EQ(m.state().settings.place, (Place { "Berlin, Deutschland", 52.5168, 13.4050 }));
    EXPECT_NE(journal().find(R"("trigger":"moved")"), std::string::npos);

    // The lookup now fails, but the move still counts: the entry takes the new coordinate and the
    // fallback name, and with an empty subtitle the label has no comma.
    hosts.status = 429;
    m.requestFollowingFix();
    scripted.located({ 48.1372, 11.5756 });
    ASSERT_TRUE(pumpUntil([&] { return places.list.front().name == "Current location"; }));
    EXPECT_EQ(places.list.front().subtitle, "");
    EXPECT_EQ(m.state().settings.place, (Place { "Current location", 48.1372, 11.5756 }));
}

// The whole way from the position service on the (private) system bus to the saved list.
TEST_F(AppModelPlacesTest, FixesFromGeoClueCreateAndRenameTheCurrentLocationEntry)
{
    fake = std::make_unique<FakeGeoClue>(root());
    ASSERT_TRUE(fake->connected());
    // The two fixes are handed out in this order: Potsdam for the user's request, Berlin for the
    // following one.
    ASSERT_TRUE(fake->start({ "--answer", "grant", "--fix", "52.39,13.06", "--fix", "52.5168,13.4050" }));
    geoclue = std::make_unique<GeoClueLocation>(fake->bus(), m_clock, "tallyvane");
    m_location = geoclue.get();
    // Set before the first request, because the reply must fit the first fix.
    hosts.reverseBody = R"({"name":"Potsdam","address":{"city":"Potsdam","state":"Brandenburg","country":"Germany"}})";
    auto& m = placed(Place { "Oslo", 59.91, 10.75 });

    // Starts from an empty list: the user's request creates the entry and turns following on,
    // which requestFollowingFix() needs further down.
    m.useCurrentLocation();
    ASSERT_TRUE(pumpUntil([&] { return !places.list.empty(); }));
    EXPECT_EQ(geoclue->authorization(), LocationAuthorization::authorized);
    EXPECT_EQ(places.list.front().name, "Potsdam");
    EXPECT_EQ(m.state().settings.place, (Place { "Potsdam, Brandenburg, Germany", 52.39, 13.06 }));

    // Swapped while no lookup is running, so the second fix is named Berlin.
    hosts.reverseBody = kBerlinReverse;
    m.requestFollowingFix();
    EXPECT_TRUE(m.followingFixPending());
    ASSERT_TRUE(pumpUntil([&] { return places.list.front().name == "Berlin"; }));
    // Still one entry: the second fix renamed it instead of adding another.
    EXPECT_EQ(places.list.size(), 1U);
    EXPECT_EQ(m.state().settings.place->name, "Berlin, Deutschland");
    // The first client must be stopped and deleted before the second fix creates its own.
    EXPECT_TRUE(fake->waitForLog("Start\nStop\nDeleteClient\nCreateClient\n"));
}

} // namespace
} // namespace tallyvane
