// The locations tab: the debounced place search against a loopback geocoding service, the texts
// of its rows, and keeping, selecting and deleting places through the weather store.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include "MeterCore/tests/support/LoopbackHttpsServer.h"
#include "Tallyvane/Model/SavedLocations.h"
#include "Tallyvane/Model/tests/OfflineGeocoder.h"
#include "Tallyvane/Settings/Panes/LocationRowContent.h"
#include "Tallyvane/Settings/Panes/LocationSearch.h"
#include "Tallyvane/Settings/Panes/MacLocationRow.h"
#include "Tallyvane/Settings/Panes/WeatherLocationsTab.h"
#include "Tallyvane/Settings/Panes/tests/PaneFixture.h"
#include "Tallyvane/TestSupport/Contrast.h"
#include "WeatherCore/PlaceGeocoder.h"

namespace tallyvane {
namespace {

// Runs the place search against a local server and a clock moved by hand, so that the pause after
// typing passes without real waiting. A test sets the server's answer, schedules a text, advances
// the clock, and then pumps events until the search has ended. Results go from the search into the
// rows of the tab, and a chosen row goes through the weather store back into the saved places.
// Rows are also checked alone, as plain text content and as drawn widgets.
WeatherLocation place(std::string name, std::string subtitle, double latitude, double longitude, bool current = false)
{
    auto location = WeatherLocation::make(std::move(name), latitude, longitude, Date {}, std::move(subtitle));
    location.isCurrentLocation = current;
    return location;
}

// The search and the tab are made on first use. Saved places, or another geocoder, must therefore
// be set up before a test first asks for them.
class LocationsTest : public PaneFixture {
protected:
    void SetUp() override
    {
        PaneFixture::SetUp();
        // Requests are handled on the server's own threads while the test changes the answer, so
        // both sides take the mutex. The name "broken" gets status 500 whatever answer is set.
        m_server.get("/v1/search", [this](const httplib::Request& request, httplib::Response& response) {
            const auto name = request.get_param_value("name");
            if (name == "broken")
                return void(response.status = 500);
            std::lock_guard lock(m_mutex);
            response.set_content(m_answer, "application/json");
        });
        // The client options point requests for the normal search host to the local server, so the
        // geocoder works with its usual host name.
        geocoder = std::make_shared<PlaceGeocoder>(
            std::make_shared<BoundedHTTP>(m_server.clientOptions({ m_hosts.placeSearchHost })),
            PlaceGeocoder::Options {});
    }
    void TearDown() override
    {
        // Both objects use the store, the workers and the clock of the base fixture, so they have
        // to go before its TearDown runs.
        m_tab.reset();
        m_search.reset();
        PaneFixture::TearDown();
    }
    void answer(std::string json)
    {
        std::lock_guard lock(m_mutex);
        m_answer = std::move(json);
    }
    // Returns the same search on each call, so its state carries over between the steps of a test.
    LocationSearch& search()
    {
        if (!m_search)
            m_search = std::make_unique<LocationSearch>(LocationSearch::Services {
                .store = weather(), .geocoder = geocoder, .workers = model().workers(), .clock = clock });
        return *m_search;
    }
    WeatherLocationsTab& tab()
    {
        if (!m_tab)
            m_tab = std::make_unique<WeatherLocationsTab>(WeatherLocationsTab::Services {
                .store = weather(), .geocoder = geocoder, .workers = model().workers(), .clock = clock });
        return *m_tab;
    }
    // Types the text, lets the pause pass and waits for the search to end.
    void typeAndWait(LocationSearch& target, const std::string& text)
    {
        // Three steps in a fixed order: scheduling starts the pause, the clock ends it, and only
        // then can pumping events bring the answer from the worker.
        target.scheduleLocationSearch(text);
        clock.advance(Seconds(LocationSearch::kPauseSeconds));
        ASSERT_TRUE(pumpUntil([&] { return !target.isSearching(); }));
    }
    // Cuts the name out of each request target, from behind "name=" to the first &. In
    // "/v1/search?name=Munic&..." the key starts at 11 and the & is at 21, so 21 - 11 - 5 = 5
    // characters are taken from 16 on. This relies on name being the first parameter. The text
    // stays percent-encoded.
    std::vector<std::string> searchedNames() const
    {
        std::vector<std::string> names;
        for (const auto& request : m_server.requests())
            names.push_back(request.target.substr(
                request.target.find("name=") + 5, request.target.find('&') - request.target.find("name=") - 5));
        return names;
    }

    // Declared before the server, whose initializer reads the host name from it.
    const WeatherServiceConfiguration m_hosts;
    LoopbackHttpsServer m_server { { m_hosts.placeSearchHost } };
    std::mutex m_mutex;
    // Until a test sets something else, a search succeeds and finds no places.
    std::string m_answer = R"({"results":[]})";
    std::unique_ptr<LocationSearch> m_search;
    std::unique_ptr<WeatherLocationsTab> m_tab;
};

TEST_F(LocationsTest, ABlankTextSearchesNothingAndShowsNoStatus)
{
    auto& target = search();
    // Spaces and a line break count as blank, so not even the pause is started.
    target.scheduleLocationSearch("   \n ");
    EXPECT_FALSE(target.isSearching());
    EXPECT_EQ(target.statusLine(), std::nullopt);
    // Well beyond the pause, so a search scheduled by mistake would have been sent by now.
    clock.advance(Seconds(1));
    drainEvents();
    EXPECT_TRUE(m_server.requests().empty());
}

TEST_F(LocationsTest, OnlyTheTextLeftStandingForThePauseIsSearched)
{
    answer(
        R"({"results":[{"name":"Munich","latitude":48.14,"longitude":11.58,"admin1":"Bavaria","country":"Germany"}]})");
    auto& target = search();
    target.scheduleLocationSearch("Mun");
    // The status shows from the first edit on, before any request has been sent.
    EXPECT_EQ(target.statusLine(), "Searching");
    clock.advance(Seconds(0.2));
    // Each edit starts the pause again. "Mun" is replaced after 0.2 s, and 0.2 s later "Munic" has
    // stood for only 0.2 s itself. The last 0.15 s complete its 0.35 s, although 0.55 s have
    // passed since the first edit.
    target.scheduleLocationSearch("Munic");
    clock.advance(Seconds(0.2));
    drainEvents();
    EXPECT_TRUE(m_server.requests().empty()) << "neither text stood for 0.35 s yet";
    clock.advance(Seconds(0.15));
    ASSERT_TRUE(pumpUntil([&] { return !target.isSearching(); }));
    // The exact list shows that "Mun" was not sent either before or after.
    EXPECT_EQ(searchedNames(), std::vector<std::string> { "Munic" });
    ASSERT_EQ(target.searchResults().size(), 1U);
    EXPECT_EQ(target.searchResults()[0].name, "Munich");
    EXPECT_EQ(target.statusLine(), std::nullopt);
}

TEST_F(LocationsTest, PlacesAlreadyKeptAreNotOffered)
{
    // Written before search() is first called, so the store starts with this place.
    SavedLocations::write(*defaults, { place("Lyon", "France", 45.75, 4.85) });
    // The first result is 0.005° off in both directions and counts as the kept place. The second
    // is 0.02° further north and is offered. The coordinates decide, not the name.
    answer(R"({"results":[{"name":"Lyon","latitude":45.755,"longitude":4.855,"country":"France"},)"
           R"({"name":"Lyon North","latitude":45.77,"longitude":4.85,"country":"France"}]})");
    auto& target = search();
    typeAndWait(target, "Lyon");
    ASSERT_EQ(target.searchResults().size(), 1U) << "0.005° away is kept already, 0.02° is not";
    EXPECT_EQ(target.searchResults()[0].name, "Lyon North");

    // The service does find a place, but it is 0.001° from the kept one. Once it is filtered out
    // nothing is left, and the status reads as if nothing had matched.
    answer(R"({"results":[{"name":"Lyon","latitude":45.751,"longitude":4.849,"country":"France"}]})");
    typeAndWait(target, "Lyon ");
    EXPECT_TRUE(target.searchResults().empty());
    EXPECT_EQ(target.statusLine(), "No matching cities found.");
}

TEST_F(LocationsTest, AFailedSearchShowsItsErrorUntilTheNextEdit)
{
    auto& target = search();
    typeAndWait(target, "broken");
    ASSERT_TRUE(target.searchError());
    EXPECT_EQ(target.statusLine(), LocationSearchService::kFailedSentence);
    EXPECT_TRUE(target.searchResults().empty());
    // The next edit clears the error at once, while its own search is still waiting for the pause.
    target.scheduleLocationSearch("broke");
    EXPECT_FALSE(target.searchError());
    EXPECT_EQ(target.statusLine(), "Searching");
}

// Without a network the line is our own sentence, not the transport's text with the host in it.
TEST_F(LocationsTest, OfflineTheSearchSaysSoInItsOwnWords)
{
    // Has to be replaced before search() is first called, because the search receives the geocoder
    // when it is built.
    geocoder = offlineGeocoder();
    auto& target = search();
    typeAndWait(target, "Lyon");
    EXPECT_EQ(target.statusLine(), LocationSearchService::kOfflineSentence);
}

TEST(LocationRowContent, RegionSuffixAndCoordinates)
{
    struct Case {
        const char* name;
        const char* subtitle;
        std::optional<std::string> suffix;
    };
    // The suffix is the last part between commas that is not blank, with its spaces trimmed. There
    // is none if the subtitle is empty, holds only commas, or would just repeat the name.
    for (const auto& c : std::vector<Case> {
             { "Munich", "Bavaria, Germany", "Germany" },
             { "Munich", "Munich", std::nullopt },
             { "Munich", " , ,", std::nullopt },
             { "Paris", "Île-de-France,  France \n", "France" },
             { "Berlin", "", std::nullopt },
         })
        EXPECT_EQ(LocationRowContent::regionSuffix(place(c.name, c.subtitle, 0, 0)), c.suffix) << c.subtitle;

    // Two decimals always, so 13.4 becomes 13.40. In German the decimal sign is a comma too, and
    // the two numbers are still parted by a comma and a space.
    const auto berlin = place("Berlin", "", 52.52, 13.4);
    EXPECT_EQ(LocationRowContent::coordinateText(berlin, QLocale(QLocale::English)), "52.52, 13.40");
    EXPECT_EQ(LocationRowContent::coordinateText(berlin, QLocale(QLocale::German)), "52,52, 13,40");
    // A result without a subtitle shows its coordinates instead, so that places of the same name
    // can be told apart.
    EXPECT_EQ(LocationRowContent::searchResult(berlin, QLocale(QLocale::English)).subtitle, "52.52, 13.40");
}

TEST_F(LocationsTest, TheCurrentLocationRowSaysWhatItFollowsOrWhatItNeeds)
{
    // A saved place marked as the current location gives the row its text: the name and the region
    // suffix, without "Bavaria".
    SavedLocations::write(*defaults, { place("Munich", "Bavaria, Germany", 48.14, 11.58, true) });
    auto row = LocationRowContent::current(weather());
    EXPECT_EQ(row.title, "Current Location");
    EXPECT_EQ(row.subtitle, "Munich, Germany");
    EXPECT_EQ(row.detail, "Follows your computer: the forecast moves with you when you travel.");
    EXPECT_FALSE(row.isWarning);
    EXPECT_FALSE(row.isSelected) << "Berlin is the configured place";

    // The store is dropped so that the next weather() call works with a new one, which starts from
    // the emptied list.
    m_weather.reset();
    SavedLocations::write(*defaults, {});
    row = LocationRowContent::current(weather());
    EXPECT_EQ(row.subtitle, "Location access needed");
    EXPECT_EQ(row.detail, "Allow location access, or search for a city manually.");
    EXPECT_TRUE(row.isWarning);
}

// A warning row's detail is orange small text that reads on the pane (4.5:1) in both appearances.
TEST_F(LocationsTest, AWarningDetailReadsInEitherAppearance)
{
    // With no current location saved, the row turns into the warning this test needs.
    SavedLocations::write(*defaults, {});
    const auto content = LocationRowContent::current(weather());
    ASSERT_TRUE(content.isWarning && content.detail);
    const QPalette former = QApplication::palette();
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QApplication::setPalette(dark ? darkened(former) : former);
        MacLocationRow row(content);
        // The height comes from the row's own size hint, so the detail line has its space when it
        // is drawn.
        row.resize(420, row.sizeHint().height());
        row.show();
        QApplication::processEvents();
        const QLabel* detail = nullptr;
        // The row has several labels, and the detail is picked out by its text. If none matches,
        // the assertion below stops before the null pointer is used.
        for (const auto* label : row.findChildren<QLabel*>())
            if (label->text() == QString::fromStdString(*content.detail))
                detail = label;
        ASSERT_TRUE(detail);
        EXPECT_GE(inkContrastInWindow(*detail), 4.5);
    }
    // The palette is shared by the whole application, so later tests need the former one back.
    QApplication::setPalette(former);
}

TEST_F(LocationsTest, TheTabSwitchesBetweenPlacesAndResultsAndKeepsAChosenResult)
{
    auto& shown = tab();
    EXPECT_EQ(shown.sectionTitles(), (QStringList { "Current Location", "Saved Locations" }));
    EXPECT_EQ(shown.statusText(), "");

    answer(R"({"results":[{"name":"Lyon","latitude":45.75,"longitude":4.85,"country":"France"}]})");
    shown.searchField()->setText("Lyon");
    // QLineEdit sends textEdited only for changes made by the user, not for setText(), so the
    // signal is sent by hand to start the search.
    emit shown.searchField()->textEdited("Lyon");
    EXPECT_EQ(shown.statusText(), "Searching");
    clock.advance(Seconds(LocationSearch::kPauseSeconds));
    ASSERT_TRUE(pumpUntil([&] { return !shown.search().isSearching(); }));
    EXPECT_EQ(shown.sectionTitles(), QStringList { "Search Results" });
    ASSERT_EQ(shown.rows().size(), 1U);
    EXPECT_EQ(shown.rows()[0]->content().title, "Lyon");

    // Counted rather than assumed, because the store may already hold places from the fixture.
    const auto keptBefore = weather().savedLocations().size();
    // One click does everything: it keeps the place, selects it, clears the field and brings the
    // saved places back.
    shown.rows()[0]->click();
    EXPECT_EQ(shown.searchField()->text(), "");
    EXPECT_EQ(shown.sectionTitles(), (QStringList { "Current Location", "Saved Locations" }));
    const auto saved = weather().savedLocations();
    ASSERT_EQ(saved.size(), keptBefore + 1);
    EXPECT_EQ(saved.back().name, "Lyon");
    // The place is kept at once, but the selection may take until events have run, so it is waited
    // for.
    ASSERT_TRUE(
        pumpUntil([&] { return weather().selectedLocation() && weather().selectedLocation()->name == "Lyon"; }));
    // Read after the selection has arrived, so the rows carry the checkmark where it now belongs.
    const auto rows = shown.rows();
    ASSERT_EQ(rows.size(), saved.size() + 1) << "the current location, then every saved place";
    EXPECT_EQ(rows.back()->content().title, "Lyon");
    EXPECT_TRUE(rows.back()->content().isSelected) << "the kept place carries the checkmark";
    EXPECT_FALSE(rows.front()->content().isSelected);

    // There is one button for each saved place and none for the current location row, so the last
    // button belongs to the place just added.
    ASSERT_EQ(shown.deleteButtons().size(), saved.size());
    shown.deleteButtons().back()->click();
    EXPECT_EQ(weather().savedLocations().size(), keptBefore);
    // The store has already dropped the place. Pending events are run before the buttons are
    // counted, so that the tab can catch up.
    drainEvents();
    EXPECT_EQ(shown.deleteButtons().size(), keptBefore);
}

} // namespace
} // namespace tallyvane
