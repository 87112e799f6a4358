// The weather settings pane and its sources tab over a started central model: what each control
// stores, which changes restart the weather fetch, and the dimmed and noted states.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <map>

#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/Settings/Panes/SourcePanelView.h"
#include "Tallyvane/Settings/Panes/WeatherSettingsView.h"
#include "Tallyvane/Settings/Panes/WeatherSourcesTab.h"
#include "Tallyvane/Settings/Panes/tests/PaneFixture.h"
#include "Tallyvane/TestSupport/ChannelDistance.h"
#include "Tallyvane/TestSupport/WidgetConstructions.h"
#include "WeatherCore/WeatherKeys.h"

namespace tallyvane {
namespace {

// Checks the weather widgets both by their effects and by their looks. Clicks and steps are
// followed into the defaults, the model's state and its weather epoch, which moves when a fetch
// starts afresh; one test renders the sources tab and measures pixels, and another feeds it a
// hundred results and watches that its widgets survive. WeatherPaneTest owns the panes and
// WeatherSourcesTest a single tab on top of them, both working on objects that come from
// PaneFixture. Widgets therefore go first at teardown, and model changes that arrive later are
// awaited with pumpUntil before anything depends on them.
class WeatherPaneTest : public PaneFixture {
protected:
    void TearDown() override
    {
        // The panes must be gone before the base teardown runs; member destruction would come too
        // late, since GoogleTest calls TearDown ahead of the destructor.
        m_panes.clear();
        PaneFixture::TearDown();
    }
    // Every call adds a pane and returns a reference to the object behind the pointer, so it
    // survives the vector's growth and stays usable until TearDown.
    WeatherSettingsView& pane(bool menuBarOnly)
    {
        m_panes.push_back(std::make_unique<WeatherSettingsView>(WeatherSettingsView::Services { .store = weather(),
            .model = model(),
            .defaults = *defaults,
            .events = events,
            .menuBarOnly = menuBarOnly }));
        return *m_panes.back();
    }
    // Only the source and the fetch time are set, the rest keeps its defaults. The time comes from
    // the fixture's clock, so it agrees with the time the tab is given.
    SourceForecast forecast(WeatherSource source) const { return { .source = source, .fetchedAt = clock.now() }; }
    std::vector<std::unique_ptr<WeatherSettingsView>> m_panes;
};

TEST_F(WeatherPaneTest, WithNothingStoredBothVariantsShowTheDefaults)
{
    auto& full = pane(false);
    // A wrong count ends the test here, before tabs 0 to 2 are addressed by index.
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

    // Built while the full pane still exists, over the same store and defaults: the flag alone
    // makes the difference.
    auto& menuBar = pane(true);
    EXPECT_EQ(menuBar.tabs(), nullptr);
    // Controls left out of this variant are reported as null, not as hidden widgets.
    EXPECT_EQ(menuBar.temperatureUnit(), nullptr);
    // The square face takes no choice: the variant says what it shows and offers no control.
    ASSERT_NE(menuBar.panelNote(), nullptr);
    EXPECT_TRUE(menuBar.panelNote()->text().contains("square"));
    EXPECT_TRUE(menuBar.findChildren<QAbstractButton*>().isEmpty());
    EXPECT_TRUE(menuBar.findChildren<QSlider*>().isEmpty());
}

TEST_F(WeatherPaneTest, NoControlOfAnotherDesktopIsShown)
{
    auto& full = pane(false);
    // Labels and buttons are searched separately because QLabel and QAbstractButton share no text
    // accessor in a common base class.
    for (const auto* label : full.findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains("iCloud")) << label->text().toStdString();
    for (const auto* button : full.findChildren<QAbstractButton*>())
        EXPECT_FALSE(button->text().contains("iCloud")) << button->text().toStdString();
}

TEST_F(WeatherPaneTest, TheIntervalStepsWithinItsRangeAndOnlyItRestartsTheFetch)
{
    auto& full = pane(false);
    const auto epoch = model().weatherEpoch();
    // From 30 minutes one step of 15 gives 45, which is stored in seconds: 45 * 60 = 2700.
    full.refreshInterval()->stepUp();
    EXPECT_EQ(storedSettings().weatherIntervalSeconds, 2'700);
    EXPECT_EQ(full.refreshLabel()->text(), "Refresh every 45 minutes");
    EXPECT_NE(model().weatherEpoch(), epoch) << "a new interval starts a fresh fetch";

    const auto afterInterval = model().weatherEpoch();
    // The spy starts after the interval change, so only announcements caused by the unit click are
    // counted. One or more is accepted, as the exact number is no part of the rule.
    QSignalSpy announced(&events, &AppEvents::meterPresentationChanged);
    full.temperatureUnit()->button("fahrenheit")->click();
    EXPECT_TRUE(storedSettings().fahrenheit);
    EXPECT_GE(announced.count(), 1);
    EXPECT_EQ(model().weatherEpoch(), afterInterval) << "a unit change leaves the running fetch alone";

    // More steps than the range has room for: 45 + 9 * 15 = 180, so three steps must be swallowed
    // at the top. Going down, ten steps lead back to 30 and two are swallowed at the bottom.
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
    // 1830 / 60 is 30.5, a value that separates rounding down (30) from rounding half up (31). It
    // is stored before the pane is built, so that the pane starts from it.
    settings.weatherIntervalSeconds = 1'830;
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
    // Each click flips a control away from its present state, so the order matters: the last case
    // returns the wind unit that the first one changed. The lambdas hold the pane by reference and
    // run while it is alive.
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
    // Creates the tab only when there is none, so resetting m_tab is the way to get a new one; the
    // drawing test does this for each look.
    WeatherSourcesTab& tab()
    {
        if (!m_tab)
            m_tab = std::make_unique<WeatherSourcesTab>(
                WeatherSourcesTab::Services { .store = weather(), .model = model(), .clock = clock });
        return *m_tab;
    }
    void TearDown() override
    {
        // The tab goes before the panes and the base fixture, in the reverse order of the
        // fixtures' layers.
        m_tab.reset();
        WeatherPaneTest::TearDown();
    }
    static bool hasLine(const SourcePanelView* panel, const std::string& text)
    {
        // Matches a line by its full text at any position in the panel; the order of lines is
        // checked elsewhere.
        return std::ranges::any_of(panel->lines(), [&text](const PanelLine& line) { return line.text == text; });
    }
    std::unique_ptr<WeatherSourcesTab> m_tab;
};

TEST_F(WeatherSourcesTest, SourcesThisBuildCannotUseKeepTheirRowsDimmedShowingTheirStoredSwitch)
{
    auto& sources = tab();
    EXPECT_TRUE(sources.sourceSwitch(WeatherSource::metNorway)->isEnabled());
    // No WeatherKit in this build: its row stays, dimmed and on while nothing is stored, and its
    // panel says why.
    const QCheckBox* apple = sources.sourceSwitch(WeatherSource::apple);
    // isVisibleTo asks whether the row would be seen if the tab were shown, so it works although
    // this test never opens a window.
    EXPECT_TRUE(apple->isVisibleTo(&sources));
    EXPECT_EQ(apple->text(), QStringLiteral("Apple Weather"));
    EXPECT_FALSE(apple->isEnabled());
    EXPECT_TRUE(apple->isChecked());
    EXPECT_TRUE(sources.sourcePanel(WeatherSource::apple)->isVisibleTo(&sources));
    EXPECT_TRUE(hasLine(sources.sourcePanel(WeatherSource::apple),
        "Not enabled in this build. The other sources continue automatically."));
    // Stored or not, the switch of a source this build cannot use shows it, dimmed.
    for (const auto& [stored, checked] : { std::pair { std::optional<bool>(), true },
             std::pair { std::optional(false), false }, std::pair { std::optional(true), true } }) {
        // The empty case has to come first, because the loop never removes a stored value. After
        // the last round the switch is stored as on, which the check after the key arrives relies
        // on.
        if (stored)
            defaults->set("weather.source.weatherAPI", { *stored });
        // Writing to the defaults is followed by the store's signal, and the tab must have read
        // the new value when the emit returns.
        emit weather().changed();
        EXPECT_FALSE(sources.sourceSwitch(WeatherSource::weatherAPI)->isEnabled());
        EXPECT_EQ(sources.sourceSwitch(WeatherSource::weatherAPI)->isChecked(), checked)
            << (stored ? (*stored ? "stored on" : "stored off") : "nothing stored");
    }
    EXPECT_TRUE(hasLine(sources.sourcePanel(WeatherSource::weatherAPI),
        "Not enabled in this build. The other sources continue automatically."));

    keys->replace(WeatherKeys::kService, "weatherAPI", "key-of-the-user");
    model().weatherKeysChanged();
    // The key does not make the source usable on the spot: the model's set of deployed sources has
    // to contain it before the switch can be expected to be enabled.
    ASSERT_TRUE(pumpUntil([&] { return model().deployedWeatherSources().contains(WeatherSource::weatherAPI); }));
    emit weather().changed();
    EXPECT_TRUE(sources.sourceSwitch(WeatherSource::weatherAPI)->isEnabled());
    EXPECT_TRUE(sources.sourceSwitch(WeatherSource::weatherAPI)->isChecked());
    EXPECT_TRUE(
        hasLine(sources.sourcePanel(WeatherSource::weatherAPI), "No current forecast returned for this location."));
}

// The Apple Weather row is drawn, its name dimmed against MET Norway's, light and dark, at 1x and 2x.
TEST_F(WeatherSourcesTest, TheRowOfASourceThisBuildCannotUseIsDrawnDimmed)
{
    for (const auto& look : ChartPixels::kLooks) {
        SCOPED_TRACE(look.name());
        const ChartPixels::AppearanceScope scope(look.appearance);
        // The look's palette with the disabled text of a desktop's palette: the style's own in the
        // light look, the grey of the program's dark previews in the dark one.
        QPalette palette = ChartPixels::palette(look.appearance);
        const QColor disabled = look.appearance == Appearance::light
            ? QApplication::style()->standardPalette().color(QPalette::Disabled, QPalette::WindowText)
            : QColor(120, 120, 125);
        // All three text roles get the same disabled colour, so the result does not depend on
        // which of them the style uses for a check box's name.
        for (const auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
            palette.setColor(QPalette::Disabled, role, disabled);
        QApplication::setPalette(palette);
        m_tab.reset(); // built in the look, as a window opened in it
        auto& sources = tab();
        sources.resize(640, 900);
        sources.show();
        // Lets the pending show and layout events run, so that the switches have their final
        // places before the picture is taken and measured.
        QApplication::processEvents();
        const QImage image = ChartPixels::render(sources, look.ratio);
        ChartPixels::keep(image, "weather-sources " + look.name());
        // How far the strongest pixel of a switch's name lies from the ground beside it.
        const auto nameInk = [&](WeatherSource source) {
            const QCheckBox* toggle = sources.sourceSwitch(source);
            const QPoint origin = toggle->mapTo(&sources, QPoint());
            // Widget positions are logical while the image is in device pixels, so every length is
            // multiplied by the ratio. A switch at x = 10 in a 2x look gives a left edge of (10 +
            // 22) * 2 = 64. The width is that of the text alone, not of the whole switch, which
            // leaves bare ground to its right.
            const QRect name(int((origin.x() + 22) * look.ratio), int(origin.y() * look.ratio),
                int(toggle->fontMetrics().horizontalAdvance(toggle->text()) * look.ratio),
                int(toggle->height() * look.ratio));
            // The ground is sampled 8 logical pixels past the end of the name at mid height, so it
            // comes from the same row and the same look as the ink.
            const QColor ground = image.pixelColor(name.right() + int(8 * look.ratio), name.center().y());
            return channelDistance(ChartPixels::strongestInk(image, name, ground), ground);
        };
        const int usable = nameInk(WeatherSource::metNorway);
        const int dimmed = nameInk(WeatherSource::apple);
        EXPECT_GT(dimmed, 60) << "the name is drawn";
        // Together the two limits allow a band: with 200 for the usable name, the dimmed one must
        // lie between 61 and 149. Multiplying first matters, as 3 / 4 alone is zero in integers.
        // The usable name must reach at least 83, or no value could meet both.
        EXPECT_LT(dimmed, usable * 3 / 4) << "dimmed " << dimmed << " against " << usable;
    }
}

// A corrected key for a source already in use is fetched with at once, though the set of
// sources stays the same.
TEST_F(WeatherSourcesTest, AChangedKeyFetchesAgainWhenTheSourcesStay)
{
    // The returned reference is not needed; the call only makes the tab exist while the keys
    // change.
    tab();
    keys->replace(WeatherKeys::kService, "weatherAPI", "first-key-of-the-user");
    model().weatherKeysChanged();
    ASSERT_TRUE(pumpUntil([&] { return model().deployedWeatherSources().contains(WeatherSource::weatherAPI); }));
    // Taken once the first key has made the source available, so the change that follows is not
    // the one that came with the new source.
    const auto epoch = model().weatherEpoch();
    keys->replace(WeatherKeys::kService, "weatherAPI", "corrected-key-of-the-user");
    model().weatherKeysChanged();
    // The wait is itself the check: the new epoch may arrive after some turns of the event loop,
    // and the test fails if it does not come.
    EXPECT_TRUE(pumpUntil([&] { return model().weatherEpoch() != epoch; }));
}

TEST_F(WeatherSourcesTest, SwitchingASourceOffStoresItDropsItsForecastAndFetchesAgain)
{
    auto& sources = tab();
    ASSERT_TRUE(pumpUntil([&] { return model().deployedSourcesKnown(); }));
    // Two forecasts, so that the test can tell dropping the one switched off from clearing them
    // all.
    model().setForecasts({ forecast(WeatherSource::metNorway), forecast(WeatherSource::brightSky) });
    const auto epoch = model().weatherEpoch();
    sources.sourceSwitch(WeatherSource::metNorway)->click();
    EXPECT_EQ(defaults->boolean("weather.source.metNorway"), false);
    ASSERT_EQ(model().state().forecasts.size(), 1U);
    EXPECT_EQ(model().state().forecasts.begin()->source, WeatherSource::brightSky);
    EXPECT_NE(model().weatherEpoch(), epoch);
    EXPECT_TRUE(
        hasLine(sources.sourcePanel(WeatherSource::metNorway), "No current forecast returned for this location."));

    // A fresh starting value for the way back, since the epoch has already moved when the source
    // went off.
    const auto off = model().weatherEpoch();
    sources.sourceSwitch(WeatherSource::metNorway)->click();
    EXPECT_EQ(defaults->boolean("weather.source.metNorway"), true);
    EXPECT_NE(model().weatherEpoch(), off);
}

TEST_F(WeatherSourcesTest, TheAirportSwitchClearsTheObservationAndTheDwdProblemShowsAsANote)
{
    auto& sources = tab();
    // The note's own flag is asked because the tab stays unshown, where isVisible would be false
    // in any case.
    EXPECT_TRUE(sources.dwdNote()->isHidden());
    WeatherResult result;
    result.issues["dwdProbability"] = "The DWD probability step failed.";
    // The result is marked as having tried the airport, and carries the problem and the
    // observation in one go, so both reach the tab through a single call.
    result.airportAttempted = true;
    result.airportObservation = AirportObservation {
        .stationID = "EDDB", .stationName = "Berlin Brandenburg", .observedAt = clock.now(), .fetchedAt = clock.now()
    };
    model().applyWeatherResult(result, kBerlin);
    EXPECT_FALSE(sources.dwdNote()->isHidden());
    EXPECT_EQ(sources.dwdNote()->text(), "The DWD probability step failed.");
    ASSERT_TRUE(model().state().airportObservation);

    const auto epoch = model().weatherEpoch();
    sources.airportSwitch()->click();
    EXPECT_EQ(defaults->boolean("weather.airport.enabled"), false);
    EXPECT_FALSE(model().state().airportObservation);
    EXPECT_NE(model().weatherEpoch(), epoch);
    EXPECT_FALSE(sources.airportSwitch()->isChecked());
}

// Every fetch pass and every minute give the panels new lines; their widgets stay, so the user's
// place in the tab stays with them: a focused link, a selected airport report, the scroll position.
TEST_F(WeatherSourcesTest, ManyPassesUpdateThePanelsInPlaceKeepingFocusSelectionAndScroll)
{
    auto& sources = tab();
    ASSERT_TRUE(pumpUntil([&] { return model().deployedSourcesKnown(); }));
    const std::string report = "EDDB 051450Z 24010KT 9999 FEW040 12/07 Q1013";
    // Each pass carries the problems the model's own fetch (offline) reports, so whichever comes
    // last, the same lines are shown; the forecast's and the observation's texts change. The
    // clock stands still: the model's own retries wait for it.
    const auto pass = [&](int number, bool metNorwayProblem = true) {
        std::map<std::string, std::string> issues;
        for (const char* failing : { "metNorway", "brightSky", "gfs" })
            issues[failing] = "The weather service could not be reached.";
        // Leaving out this one problem takes a single line from the source's panel, which the end
        // of the test uses.
        if (!metNorwayProblem)
            issues.erase("metNorway");
        SourceForecast metNorway = forecast(WeatherSource::metNorway);
        metNorway.issuedAt = clock.now() - Seconds(600 + 60 * number);
        metNorway.coverage = "Hourly for " + std::to_string(2 + number % 3) + " days";
        AirportObservation station { .stationID = "EDDB",
            .stationName = "Berlin Brandenburg",
            .distanceMetres = 17'000,
            .observedAt = clock.now(),
            .fetchedAt = clock.now(),
            .temperatureC = 4 + number * 0.5,
            .windKph = 10.0 + number,
            .rawReport = report };
        model().applyWeatherResult({ .forecasts = { metNorway },
                                       .issues = std::move(issues),
                                       .airportObservation = station,
                                       .airportAttempted = true },
            kBerlin);
        // Lets the queued work of this pass finish before the next one, so each pass is handled by
        // itself.
        QApplication::processEvents();
    };
    // The model's own fetch has to have reported once before the starting state is recorded, or
    // its first lines could appear in the middle of the counted passes.
    ASSERT_TRUE(pumpUntil([&] { return model().state().weatherIssues.contains("metNorway"); }));
    // Fills the panels with every kind of line the later passes carry, so that from here on only
    // texts should change.
    pass(0);
    sources.resize(640, 320);
    sources.show();
    sources.activateWindow();
    // A widget has keyboard focus only in the active window, so without this wait the focus checks
    // could fail for reasons outside the tab.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sources));

    // QPointer turns null when its widget is deleted, so a link that was made again shows as a
    // failed check and not as a dangling pointer.
    QPointer<QPushButton> link = sources.sourcePanel(WeatherSource::metNorway)->findChild<QPushButton*>("panelLink");
    ASSERT_TRUE(link);
    link->setFocus();
    ASSERT_TRUE(link->hasFocus());
    QPointer<QLabel> reportLabel;
    for (auto* label : sources.airportPanel()->findChildren<QLabel*>())
        if (label->text() == QString::fromStdString(report))
            reportLabel = label;
    ASSERT_TRUE(reportLabel);
    // Selects the first four characters of the report, a part of the text, so that a lost or
    // widened selection would both be noticed.
    reportLabel->setSelection(0, 4);
    ASSERT_EQ(reportLabel->selectedText(), "EDDB");
    auto* bar = sources.findChild<QScrollArea*>()->verticalScrollBar();
    // The small height of the window is meant to leave something to scroll; with a maximum of 0
    // the position check would prove nothing.
    ASSERT_GT(bar->maximum(), 0);
    // The middle is chosen because a jump to either end would change the value.
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();
    const int widgets = widgetCount(sources);
    // The count alone would miss a widget that was deleted and replaced by another; these pointers
    // tell the two apart.
    std::vector<QPointer<QWidget>> before;
    for (auto* widget : sources.findChildren<QWidget*>())
        before.emplace_back(widget);

    // Starts counting only after everything has been built, so any construction seen during the
    // passes is one too many.
    WidgetConstructions made(&sources);
    for (int number = 1; number <= 100; ++number)
        pass(number);
    EXPECT_EQ(made.count(), 0);
    EXPECT_EQ(widgetCount(sources), widgets);
    EXPECT_TRUE(std::ranges::all_of(before, [](const QPointer<QWidget>& widget) { return !widget.isNull(); }))
        << "a widget was made again";
    EXPECT_TRUE(link && link->hasFocus());
    EXPECT_TRUE(reportLabel && reportLabel->selectedText() == "EDDB");
    EXPECT_EQ(bar->value(), scrolled);
    // The panels show the last pass's lines, in order.
    for (const auto* panel : { sources.sourcePanel(WeatherSource::metNorway), sources.airportPanel() }) {
        std::vector<std::string> shown;
        // Reads the texts back from the layout in the order they are laid out. An item may be a
        // label, a button, or a container with a button inside; one with neither gives an empty
        // string. The walk relies on each layout item holding a widget.
        for (int i = 0; i < panel->layout()->count(); ++i) {
            auto* widget = panel->layout()->itemAt(i)->widget();
            auto* button = qobject_cast<QPushButton*>(widget) ? qobject_cast<QPushButton*>(widget)
                                                              : widget->findChild<QPushButton*>();
            auto* label = qobject_cast<QLabel*>(widget);
            shown.push_back(label ? label->text().toStdString() : button ? button->text().toStdString() : "");
        }
        std::vector<std::string> lines;
        for (const auto& line : panel->lines())
            lines.push_back(line.text);
        // Comparing whole vectors checks number, order and text at once, so a line left over from
        // an earlier pass would fail here.
        EXPECT_EQ(shown, lines);
    }
    // Pass 100 reports 4 + 100 * 0.5 = 54 degrees Celsius, which is 129.2 Fahrenheit, so the line
    // may start with either number, depending on the unit.
    EXPECT_TRUE(std::ranges::any_of(sources.airportPanel()->lines(), [](const PanelLine& line) {
        return line.text.starts_with("54\u00B0") || line.text.starts_with("129\u00B0");
    })) << "the last temperature";

    // A source's problem goes and comes again as a line between the others: only its line goes
    // and is made again, the link after it keeps the focus.
    made.reset();
    pass(101, false);
    EXPECT_EQ(made.count(), 0);
    // The line that left had one widget of its own, so the count falls by exactly one and nothing
    // is built to close the gap.
    EXPECT_EQ(widgetCount(sources), widgets - 1);
    pass(102);
    // One construction for the line that returns; rebuilding the lines after it would count more
    // and would take the focus from the link.
    EXPECT_EQ(made.count(), 1);
    EXPECT_EQ(widgetCount(sources), widgets);
    EXPECT_TRUE(link && link->hasFocus());
}

} // namespace
} // namespace tallyvane
