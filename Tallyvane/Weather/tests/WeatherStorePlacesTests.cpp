// The saved places of the weather store: which one is selected, adding, selecting and removing,
// and the place search service.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "MeterCore/BoundedHTTP.h"
#include "MeterCore/MeterError.h"
#include "MeterCore/tests/support/LoopbackHttpsServer.h"
#include "Tallyvane/Model/LoopWorkers.h"
#include "Tallyvane/Model/SavedLocations.h"
#include "Tallyvane/Model/tests/LoopTestSupport.h"
#include "Tallyvane/Weather/LocationSearchService.h"
#include "Tallyvane/Weather/WeatherStore.h"
#include "Tallyvane/Weather/tests/WeatherStoreHarness.h"
#include "WeatherCore/PlaceGeocoder.h"

namespace tallyvane {
namespace {

// The name is the joined form of the "Munich" entries below: name, ", " and the subtitle "Bavaria,
// Germany". Comparing a stored place with it therefore checks the joining as well as the
// coordinates.
const Place kMunichPlace { "Munich, Bavaria, Germany", 48.1372, 11.5756 };

// The two-argument build() hides the harness's own, so a test here states its saved list each
// time, even an empty one.
class WeatherStorePlacesTest : public WeatherStoreHarness {
protected:
    // A store over these saved places (stored before it is built) and this configured place.
    WeatherStore& build(std::vector<WeatherLocation> saved, std::optional<Place> place)
    {
        // The list has to be in the defaults before the store is constructed. The harness keeps
        // one DefaultsStore for the whole test, so a second build must overwrite the first one's
        // list here.
        SavedLocations::write(*defaults, saved);
        return WeatherStoreHarness::build(std::move(place));
    }
    WeatherLocation location(std::string name, std::string subtitle, double latitude, double longitude)
    {
        return WeatherLocation::make(std::move(name), latitude, longitude, clock.now(), std::move(subtitle));
    }
    // Empty when there is no stored value. An empty optional is not equal to false, so expecting
    // false also proves that the flag was written.
    std::optional<bool> follows() const { return defaults->boolean("weather.followsCurrentLocation"); }
    // Reads the defaults rather than the store, so a place held only in the store's memory does
    // not appear.
    std::vector<std::string> storedNames() const
    {
        std::vector<std::string> names;
        for (const auto& saved : SavedLocations::read(*defaults))
            names.push_back(saved.name);
        return names;
    }
};

TEST_F(WeatherStorePlacesTest, AnEmptyListSelectsThePlaceholder)
{
    auto& store = build({}, std::nullopt);
    const auto selected = store.selectedLocation();
    ASSERT_TRUE(selected);
    // The identifier is spelled out instead of using the store's constant, so changing the
    // constant fails here.
    EXPECT_EQ(selected->id, "1D4B03AC-CA38-4802-8DCD-93F84978196A");
    EXPECT_EQ(selected->name, "Current Location");
    EXPECT_EQ(selected->latitude, 0);
    EXPECT_TRUE(selected->isCurrentLocation);
    EXPECT_TRUE(store.hasNoCurrentLocation());
    EXPECT_TRUE(store.savedLocations().empty());
}

// The place matches a saved location when both coordinates are strictly within 0.0001°.
TEST_F(WeatherStorePlacesTest, TheSelectedLocationMatchesByATenThousandthOfADegree)
{
    struct Case {
        double latitudeOffset;
        double longitudeOffset;
        bool selected;
    };
    // One coordinate out of range is enough to miss: 0.00011 in longitude fails although the
    // latitude is exact. The negative offsets show that the distance counts in both directions.
    for (const auto& c : std::vector<Case> {
             { 0.00009, 0.00009, true }, { 0, 0.00011, false }, { -0.00011, 0, false }, { 0, -0.00009, true } }) {
        auto munich = location(
            "Munich", "", kMunichPlace.latitude + c.latitudeOffset, kMunichPlace.longitude + c.longitudeOffset);
        // The flagged entry is stored first on purpose: the checks at the end of the loop find it
        // as the current location and still expect Munich at the front of the saved places.
        auto current = location("Here", "", 0, 0);
        current.isCurrentLocation = true;
        // Each pass replaces the model and the store, so this reference is valid only until the
        // next build.
        auto& store = build({ current, munich }, kMunichPlace);
        const auto selected = store.selectedLocation();
        if (c.selected) {
            ASSERT_TRUE(selected) << c.latitudeOffset << " " << c.longitudeOffset;
            EXPECT_EQ(selected->id, munich.id);
        } else {
            // The construction adds the configured place in memory; that one is selected instead.
            ASSERT_TRUE(selected);
            EXPECT_NE(selected->id, munich.id) << c.latitudeOffset << " " << c.longitudeOffset;
        }
        EXPECT_EQ(store.currentLocation().id, current.id);
        EXPECT_EQ(store.savedLocations().front().id, munich.id);
    }
}

TEST_F(WeatherStorePlacesTest, AddingSkipsANearPlaceAndSelectsANewOne)
{
    // The configured place equals the saved one, so construction adds nothing and the list starts
    // with one entry.
    auto& store = build({ location("Munich", "Bavaria, Germany", 48.1372, 11.5756) }, kMunichPlace);
    // 48.1462 - 48.1372 = 0.0090, which counts as near: the entry is neither listed nor selected.
    // This tolerance is far wider than the 0.0001° used to find the selected place.
    store.addLocation(location("Near", "", 48.1462, 11.5756)); // 0.009°
    EXPECT_EQ(store.locations().size(), 1U);
    EXPECT_EQ(model->state().settings.place, kMunichPlace);

    // 48.1482 - 48.1372 = 0.0110 is far enough: the place is appended, saved and made the
    // configured place in one call.
    store.addLocation(location("Freising", "Bavaria, Germany", 48.1482, 11.5756)); // 0.011°
    ASSERT_EQ(store.locations().size(), 2U);
    EXPECT_EQ(storedNames(), (std::vector<std::string> { "Munich", "Freising" }));
    EXPECT_EQ(model->state().settings.place, (Place { "Freising, Bavaria, Germany", 48.1482, 11.5756 }));
    EXPECT_EQ(store.selectedLocation()->name, "Freising");
    // Choosing a fixed place by adding it also stores that the current location is no longer
    // followed.
    EXPECT_EQ(follows(), false);
}

TEST_F(WeatherStorePlacesTest, SelectingJoinsNameAndSubtitleAndFollowsTheFlag)
{
    const auto munich = location("Munich", "Bavaria, Germany", 48.1372, 11.5756);
    const auto bare = location("Bergen", "", 60.39, 5.32);
    auto& store = build({ munich, bare }, std::nullopt);
    store.selectLocation(munich);
    EXPECT_EQ(model->state().settings.place, kMunichPlace);
    store.selectLocation(bare);
    // With an empty subtitle the place is the bare name, without a trailing ", ".
    EXPECT_EQ(model->state().settings.place, (Place { "Bergen", 60.39, 5.32 }));

    // The placeholder: following on, a fix asked for (there is no position service here, so
    // the request fails at once), the place left as it is.
    store.selectLocation(store.currentLocation());
    EXPECT_EQ(follows(), true);
    EXPECT_EQ(model->state().locationMessage, "Location is unavailable. Search for a city instead.");
    EXPECT_EQ(model->state().settings.place, (Place { "Bergen", 60.39, 5.32 }));

    // A flagged entry saved earlier sets its last known coordinate at once.
    auto here = location("Here", "", 50, 8);
    here.isCurrentLocation = true;
    // The same objects go back in, so Munich and Bergen keep their identifiers; only the flagged
    // entry is new.
    store.replaceLocations({ here, munich, bare });
    store.selectLocation(here);
    EXPECT_EQ(model->state().settings.place, (Place { "Here", 50, 8 }));
}

TEST_F(WeatherStorePlacesTest, RemovingTheSelectedPlaceSelectsTheFirstLeftOrClearsThePlace)
{
    auto here = location("Here", "", 50, 8);
    here.isCurrentLocation = true;
    const auto munich = location("Munich", "Bavaria, Germany", 48.1372, 11.5756);
    const auto bergen = location("Bergen", "", 60.39, 5.32);
    // Offsets given to removeLocations count the saved places without the flagged entry: Munich is
    // 0 and Bergen is 1, although "Here" is stored before both.
    auto& store = build({ here, munich, bergen }, kMunichPlace);

    store.removeLocations({ 5 });
    EXPECT_EQ(store.locations().size(), 3U) << "an offset outside the saved places is ignored";

    store.removeLocations({ 1 }); // Bergen, not the selected one
    EXPECT_EQ(storedNames(), (std::vector<std::string> { "Here", "Munich" }));
    // Removing a place that is not selected leaves the configured place alone.
    EXPECT_EQ(model->state().settings.place, kMunichPlace);

    store.removeLocations({ 0 }); // Munich, the selected one: the flagged entry is first
    EXPECT_EQ(storedNames(), (std::vector<std::string> { "Here" }));
    EXPECT_EQ(model->state().settings.place, (Place { "Here", 50, 8 }));
    // The flagged entry took over the selection, so following is switched on together with its
    // coordinate.
    EXPECT_EQ(follows(), true);

    // This build destroys the store behind the earlier reference; from here on only the new one
    // may be used.
    auto& alone = build({ bergen }, Place { "Bergen", 60.39, 5.32 });
    // Gives the model a forecast to lose; otherwise the check for empty forecasts would pass
    // without any clearing.
    model->setForecasts({ SourceForecast {} });
    alone.removeLocations({ 0 });
    EXPECT_TRUE(alone.locations().empty());
    EXPECT_FALSE(model->state().settings.place);
    EXPECT_TRUE(model->state().forecasts.empty());
    // The first half left true in the same defaults, so false must have been written since then.
    EXPECT_EQ(follows(), false);
}

// The central model writes the store's list: a fix's entry and a chosen place are saved there.
TEST_F(WeatherStorePlacesTest, TheModelEditsTheStoresList)
{
    auto& store = build({}, std::nullopt);
    int announced = 0;
    QObject::connect(&store, &WeatherStore::changed, [&] { ++announced; });
    // The text is split at its first comma: "Tromsø" becomes the name and "Norway" the subtitle.
    model->choosePlace("Tromsø, Norway", 69.65, 18.96);
    ASSERT_EQ(store.locations().size(), 1U);
    EXPECT_EQ(store.locations()[0].subtitle, "Norway");
    EXPECT_EQ(storedNames(), (std::vector<std::string> { "Tromsø" }));
    // Asks for at least one announcement, not an exact number, since one choice may change several
    // things.
    EXPECT_GT(announced, 0);
    EXPECT_EQ(model->weatherPlaces(), &store);
    // The store takes itself off the model when it is destroyed, so the model, which lives longer,
    // is not left with a dangling pointer.
    m_store.reset();
    EXPECT_EQ(model->weatherPlaces(), nullptr);
}

TEST(WeatherLocationFromPlacemark, NamesAndSubtitles)
{
    const Date now = dateFromUnixSeconds(1'765'000'000);
    const Placemark::Location at { 48.1, 11.5 };
    struct Case {
        Placemark placemark;
        std::optional<std::pair<std::string, std::string>> expected;
    };
    // The locality wins over the name, and the name over the search text. A missing administrative
    // area is skipped, while one that is present but empty still takes its separator, giving ",
    // France". Without a location there is no result at all, whatever the names say.
    const std::vector<Case> cases {
        { { .name = "Marienplatz",
              .locality = "Munich",
              .administrativeArea = "Bavaria",
              .country = "Germany",
              .location = at },
            std::pair { "Munich", "Bavaria, Germany" } },
        { { .name = "Gozo", .country = "Malta", .location = at }, std::pair { "Gozo", "Malta" } },
        { { .administrativeArea = "", .country = "France", .location = at }, std::pair { "query", ", France" } },
        { { .name = "Nowhere", .country = "Malta" }, std::nullopt },
    };
    for (const auto& c : cases) {
        const auto made = WeatherLocation::fromPlacemark(c.placemark, "query", now);
        ASSERT_EQ(made.has_value(), c.expected.has_value());
        if (!made)
            continue;
        EXPECT_EQ(made->name, c.expected->first);
        EXPECT_EQ(made->subtitle, c.expected->second);
        EXPECT_EQ(made->latitude, 48.1);
        EXPECT_FALSE(made->isCurrentLocation);
        EXPECT_EQ(made->updatedAt, now);
    }
}

// One request at a time: the second search cancels the first, which throws Cancelled.
TEST(LocationSearchService, ANewSearchCancelsTheRunningOne)
{
    const WeatherServiceConfiguration services;
    // The server and the client options get the same host name from the configuration, so the
    // geocoder's request for that host is answered locally.
    LoopbackHttpsServer server({ services.placeSearchHost });
    server.get("/v1/search", [&](const httplib::Request& request, httplib::Response& response) {
        // Holds the first request open, so that search cannot finish by itself before the second
        // one starts.
        if (request.get_param_value("name") == "slow")
            return server.stall(response, "");
        response.set_content(R"({"results":[{"name":"Lyon","latitude":45.7,"longitude":4.8,"country":"France"},)"
                             R"({"name":"Lost"}]})",
            "application/json");
    });
    auto geocoder = std::make_shared<PlaceGeocoder>(
        std::make_shared<BoundedHTTP>(server.clientOptions({ services.placeSearchHost })), PlaceGeocoder::Options {});
    LoopWorkers workers;
    ManualClock clock;
    LocationSearchService service(geocoder, workers, clock);

    // Both stay empty until their coroutine ends, so they also serve as the completion flags the
    // wait below polls.
    std::optional<std::string> first;
    std::optional<std::vector<WeatherLocation>> second;
    // A coroutine lambda reaches its captures through the lambda object, so both lambdas are named
    // locals that outlive their tasks.
    auto firstSearch = [&]() -> QCoro::Task<> {
        try {
            co_await service.search("slow");
            first = "returned";
        } catch (const Cancelled&) {
            first = "cancelled";
        }
    };
    auto secondSearch = [&]() -> QCoro::Task<> { second = co_await service.search("Lyon"); };
    auto one = firstSearch();
    // The slow request must have reached the server before the second search begins; otherwise
    // there might be no running request to cancel.
    ASSERT_TRUE(server.waitForRequests(1, std::chrono::seconds(5)));
    auto two = secondSearch();
    // Turns the event loop until both searches have ended, because the cancelled one also has to
    // resume and record its outcome.
    ASSERT_TRUE(pumpUntil([&] { return first && second; }));
    EXPECT_EQ(first, "cancelled");
    ASSERT_EQ(second->size(), 1U) << "a place without a coordinate is left out";
    EXPECT_EQ((*second)[0].name, "Lyon");
    EXPECT_EQ((*second)[0].subtitle, "France");
}

} // namespace
} // namespace tallyvane
