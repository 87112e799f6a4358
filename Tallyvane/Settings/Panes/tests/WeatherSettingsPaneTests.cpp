// The weather settings pane and its sources tab over a started central model: what each control
// stores, which changes restart the weather fetch, and the dimmed and noted states.
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>

#include <algorithm>

#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/Settings/Panes/SourcePanelView.h"
#include "Tallyvane/Settings/Panes/WeatherSettingsPane.h"
#include "Tallyvane/Settings/Panes/WeatherSourcesTab.h"
#include "Tallyvane/Settings/Panes/tests/PaneFixture.h"
#include "WeatherCore/WeatherKeys.h"

namespace tallyvane {
namespace {

// Drives the widgets by clicking and stepping them, then reads the effect back from the defaults,
// the model's state and its weather epoch, whose change stands for a restarted fetch. Two fixtures
// build on each other: WeatherPaneTest makes panes on demand and keeps them until the test ends,
// and WeatherSourcesTest adds one sources tab, built at first use. Both hand their widgets objects
// that come from PaneFixture, so each TearDown drops its own widgets before it calls the next one
// down. Anything a widget should find when it is built has to be stored before pane() or tab() is
// called.
class WeatherPaneTest : public PaneFixture {
protected:
    void TearDown() override
    {
        // GoogleTest runs TearDown before the fixture's destructor, so leaving the panes to member
        // destruction would keep them alive through the base teardown.
        m_panes.clear();
        PaneFixture::TearDown();
    }
    // Each call builds another pane and keeps the earlier ones. The vector owns them through
    // pointers, so a reference returned before stays valid when the vector grows; the defaults
    // test holds two at once.
    WeatherSettingsPane& pane(bool menuBarOnly)
    {
        m_panes.push_back(std::make_unique<WeatherSettingsPane>(WeatherSettingsPane::Services { .store = weather(),
            .model = model(),
            .defaults = *defaults,
            .events = events,
            .menuBarOnly = menuBarOnly }));
        return *m_panes.back();
    }
    SourceForecast forecast(WeatherSource source) const { return { .source = source, .fetchedAt = clock.now() }; }
    std::vector<std::unique_ptr<WeatherSettingsPane>> m_panes;
};

TEST_F(WeatherPaneTest, WithNothingStoredBothVariantsShowTheDefaults)
{
    auto& full = pane(false);
    // Asserted, not just expected, because the lines below index tabs 0 to 2.
    ASSERT_EQ(full.tabs()->count(), 3);
    EXPECT_EQ(full.tabs()->tabText(0), "Forecast");
    EXPECT_EQ(full.tabs()->tabText(1), "Locations");
    EXPECT_EQ(full.tabs()->tabText(2), "Sources");
    for (int index = 0; index < 3; ++index)
        EXPECT_FALSE(full.tabs()->tabIcon(index).isNull()) << "a tab without its symbol: " << index;
    EXPECT_EQ(full.tabs()->currentIndex(), 0);
    EXPECT_EQ(full.panelNote(), nullptr) << "the panel rows are not part of the full pane";
    EXPECT_EQ(full.temperatureUnit()->current(), "celsius");
    EXPECT_EQ(full.windSpeed()->current(), "milesPerHour");
    EXPECT_FALSE(full.trendGraph()->isChecked());
    EXPECT_TRUE(full.hourlyCards()->isChecked());
    EXPECT_TRUE(full.alerts()->isChecked());
    EXPECT_EQ(full.refreshInterval()->value(), 30);
    EXPECT_EQ(full.refreshLabel()->text(), "Refresh every 30 minutes");

    auto& menuBar = pane(true);
    EXPECT_EQ(menuBar.tabs(), nullptr);
    // The accessor of a control that this variant does not build returns null, so callers must
    // know the variant before they dereference it.
    EXPECT_EQ(menuBar.temperatureUnit(), nullptr);
    // The square face takes no choice: the variant says what it shows and offers no control.
    ASSERT_NE(menuBar.panelNote(), nullptr);
    EXPECT_TRUE(menuBar.panelNote()->text().contains("square"));
    // findChildren searches the whole widget tree, so a button or check box nested at any depth
    // would be found.
    EXPECT_TRUE(menuBar.findChildren<QAbstractButton*>().isEmpty());
    EXPECT_TRUE(menuBar.findChildren<QSlider*>().isEmpty());
}

TEST_F(WeatherPaneTest, NoControlOfAnotherDesktopIsShown)
{
    // The search also reaches the labels and buttons on tabs that are not in front, so no page has
    // to be selected first.
    auto& full = pane(false);
    for (const auto* label : full.findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains("iCloud")) << label->text().toStdString();
    for (const auto* button : full.findChildren<QAbstractButton*>())
        EXPECT_FALSE(button->text().contains("iCloud")) << button->text().toStdString();
}

TEST_F(WeatherPaneTest, TheIntervalStepsWithinItsRangeAndOnlyItRestartsTheFetch)
{
    auto& full = pane(false);
    const auto epoch = model().weatherEpoch();
    // One step is 15 minutes: from the default 30 it leads to 45, stored as 45 * 60 = 2700
    // seconds.
    full.refreshInterval()->stepUp();
    EXPECT_EQ(storedSettings().weatherIntervalSeconds, 2'700);
    EXPECT_EQ(full.refreshLabel()->text(), "Refresh every 45 minutes");
    EXPECT_NE(model().weatherEpoch(), epoch) << "a new interval starts a fresh fetch";

    // The epoch is read again here because the interval change has just moved it; comparing with
    // the first value would say nothing about the unit change.
    const auto afterInterval = model().weatherEpoch();
    QSignalSpy announced(&events, &AppEvents::meterPresentationChanged);
    full.temperatureUnit()->button("fahrenheit")->click();
    EXPECT_TRUE(storedSettings().fahrenheit);
    EXPECT_GE(announced.count(), 1);
    EXPECT_EQ(model().weatherEpoch(), afterInterval) << "a unit change leaves the running fetch alone";

    // Twelve steps ask for more than the range holds: from 45 the ninth reaches 180 and the
    // remaining three must leave it there. On the way down the tenth step reaches 30 and the last
    // two change nothing.
    for (int i = 0; i < 12; ++i)
        full.refreshInterval()->stepUp();
    EXPECT_EQ(full.refreshInterval()->value(), 180);
    EXPECT_EQ(storedSettings().weatherIntervalSeconds, 10'800);
    for (int i = 0; i < 12; ++i)
        full.refreshInterval()->stepDown();
    EXPECT_EQ(full.refreshInterval()->value(), 30);
    EXPECT_EQ(storedSettings().weatherIntervalSeconds, 1'800);
}

TEST_F(WeatherPaneTest, AnIntervalThatIsNoWholeNumberOfMinutesShowsRoundedDown)
{
    auto settings = initialSettings();
    settings.weatherIntervalSeconds = 1'830;
    // Written before the pane exists, so the odd interval is what the pane starts from. 1830
    // seconds are 30.5 minutes, and rounding half up would show 31 instead of 30.
    defaults->set("settings.v1", { DefaultsData { nlohmann::json(settings).dump() } });
    EXPECT_EQ(pane(false).refreshInterval()->value(), 30);
}

TEST_F(WeatherPaneTest, EachControlStoresItsOwnValue)
{
    auto& full = pane(false);
    struct Case {
        const char* key;
        std::function<void()> act;
        DefaultsValue expected;
    };
    // The cases run in this order on one pane, and the expected values follow from the defaults:
    // the trend graph starts off, so a click stores true, while hourly cards and alerts start on
    // and store false. The wind unit comes twice, so that the way back to miles per hour is
    // checked as well.
    const std::vector<Case> cases {
        { "weatherWindKph", [&] { full.windSpeed()->button("kilometersPerHour")->click(); }, { true } },
        { "weatherShowTrend", [&] { full.trendGraph()->click(); }, { true } },
        { "weatherShowHourly", [&] { full.hourlyCards()->click(); }, { false } },
        { "weatherShowAlerts", [&] { full.alerts()->click(); }, { false } },
        { "weatherWindKph", [&] { full.windSpeed()->button("milesPerHour")->click(); }, { false } },
    };
    for (const auto& c : cases) {
        c.act();
        EXPECT_EQ(defaults->value(c.key), c.expected) << c.key;
    }
}

class WeatherSourcesTest : public WeatherPaneTest {
protected:
    // Built at the first call and shared by later ones, so a test can prepare the store before the
    // tab exists.
    WeatherSourcesTab& tab()
    {
        if (!m_tab)
            m_tab = std::make_unique<WeatherSourcesTab>(
                WeatherSourcesTab::Services { .store = weather(), .model = model(), .clock = clock });
        return *m_tab;
    }
    void TearDown() override
    {
        m_tab.reset();
        WeatherPaneTest::TearDown();
    }
    // Compares the whole text of a line, so a sentence that merely begins the same way does not
    // count.
    static bool hasLine(const SourcePanelView* panel, const std::string& text)
    {
        return std::ranges::any_of(panel->lines(), [&text](const PanelLine& line) { return line.text == text; });
    }
    std::unique_ptr<WeatherSourcesTab> m_tab;
};

TEST_F(WeatherSourcesTest, SourcesThisBuildCannotUseAreDimmedAndShowTheirStoredSwitch)
{
    auto& sources = tab();
    EXPECT_TRUE(sources.sourceSwitch(WeatherSource::metNorway)->isEnabled());
    EXPECT_FALSE(sources.sourceSwitch(WeatherSource::apple)->isEnabled());
    EXPECT_TRUE(sources.sourceSwitch(WeatherSource::apple)->isChecked()) << "on while nothing is stored";
    EXPECT_FALSE(sources.sourceSwitch(WeatherSource::weatherAPI)->isEnabled());
    EXPECT_TRUE(hasLine(sources.sourcePanel(WeatherSource::weatherAPI),
        "Not enabled in this build. The other sources continue automatically."));

    keys->replace(WeatherKeys::kService, "weatherAPI", "key-of-the-user");
    model().weatherKeysChanged();
    ASSERT_TRUE(pumpUntil([&] { return model().deployedWeatherSources().contains(WeatherSource::weatherAPI); }));
    // No event loop turn follows before the checks, so the tab has to be up to date by the time
    // this emit returns.
    emit weather().changed();
    EXPECT_TRUE(sources.sourceSwitch(WeatherSource::weatherAPI)->isEnabled());
    EXPECT_TRUE(
        hasLine(sources.sourcePanel(WeatherSource::weatherAPI), "No current forecast returned for this location."));
}

TEST_F(WeatherSourcesTest, SwitchingASourceOffStoresItDropsItsForecastAndFetchesAgain)
{
    auto& sources = tab();
    // Waiting here keeps the arrival of the source set out of the stretch in which the two epochs
    // are compared.
    ASSERT_TRUE(pumpUntil([&] { return model().deployedSourcesKnown(); }));
    model().setForecasts({ forecast(WeatherSource::metNorway), forecast(WeatherSource::brightSky) });
    const auto epoch = model().weatherEpoch();
    sources.sourceSwitch(WeatherSource::metNorway)->click();
    EXPECT_EQ(defaults->boolean("weather.source.metNorway"), false);
    // Asserted so that begin() on the next line has an element to point to.
    ASSERT_EQ(model().state().forecasts.size(), 1U);
    EXPECT_EQ(model().state().forecasts.begin()->source, WeatherSource::brightSky);
    EXPECT_NE(model().weatherEpoch(), epoch);
    EXPECT_TRUE(
        hasLine(sources.sourcePanel(WeatherSource::metNorway), "No current forecast returned for this location."));

    // Switching on again must move the epoch a second time, so it is measured from the value left
    // by switching off.
    const auto off = model().weatherEpoch();
    sources.sourceSwitch(WeatherSource::metNorway)->click();
    EXPECT_EQ(defaults->boolean("weather.source.metNorway"), true);
    EXPECT_NE(model().weatherEpoch(), off);
}

TEST_F(WeatherSourcesTest, TheAirportSwitchClearsTheObservationAndTheDwdProblemShowsAsANote)
{
    auto& sources = tab();
    // isHidden tells the note's own state. The tab is never shown in this test, so isVisible would
    // be false both before and after the problem arrives.
    EXPECT_TRUE(sources.dwdNote()->isHidden());
    WeatherResult result;
    result.issues["dwdProbability"] = "The DWD probability step failed.";
    result.airportAttempted = true;
    result.airportObservation = AirportObservation {
        .stationID = "EDDB", .stationName = "Berlin Brandenburg", .observedAt = clock.now(), .fetchedAt = clock.now()
    };
    model().applyWeatherResult(result, kBerlin);
    EXPECT_FALSE(sources.dwdNote()->isHidden());
    EXPECT_EQ(sources.dwdNote()->text(), "The DWD probability step failed.");
    // Without an observation in place, the check that the switch clears it would pass for nothing.
    ASSERT_TRUE(model().state().airportObservation);

    const auto epoch = model().weatherEpoch();
    sources.airportSwitch()->click();
    EXPECT_EQ(defaults->boolean("weather.airport.enabled"), false);
    EXPECT_FALSE(model().state().airportObservation);
    EXPECT_NE(model().weatherEpoch(), epoch);
    EXPECT_FALSE(sources.airportSwitch()->isChecked());
}

} // namespace
} // namespace tallyvane
