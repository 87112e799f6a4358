// The source information panels of the weather sources tab: which lines each panel shows for what
// the central model holds, in US English and UTC.
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/Kit/ReadableLinks.h"
#include "Tallyvane/Settings/Panes/SourcePanelLines.h"
#include "Tallyvane/Settings/Panes/SourcePanelView.h"
#include "Tallyvane/Settings/Panes/tests/PaneFixture.h"

namespace tallyvane {

// Failures print the lines as text.
void PrintTo(const PanelLine& line, std::ostream* out)
{
    *out << '{' << line.text << " | style " << int(line.style) << (line.url.empty() ? "" : " | ") << line.url << '}';
}

namespace {

using Style = PanelLine::Style;

// The reference time for the whole file. The expected texts show it as "Jun 5, 2025, 2:50 PM", and
// other times are given as an offset from it.
const Date kFetched = Calendar::utc().instant(2025, 6, 5, 14, 50);

// Pins the clock, the language and the time zone, so that the expected lines are the same on every
// machine.
class SourcePanelTest : public PaneFixture {
protected:
    void SetUp() override
    {
        PaneFixture::SetUp();
        // Advancing by the difference lands on kFetched wherever the base fixture left the clock,
        // so forecasts fetched then count as new.
        clock.advance(kFetched - clock.now());
    }
    ModelTimeFormat format { QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc() };
};

// One row of the table below. The first and last lines are the same for each row, so a row gives
// only what changes between them.
struct SourceCase {
    const char* name;
    SourceForecast forecast;
    // The failure text for the source, which may come together with a forecast.
    std::optional<std::string> issue;
    std::vector<PanelLine> middle; // the lines between the model description and the attribution
};

TEST_F(SourcePanelTest, ASourcePanelShowsItsForecastItsIssueAndItsAttribution)
{
    const auto metNorway = WeatherSource::metNorway;
    const std::string fetched = "Fetched Jun 5, 2025, 2:50 PM \u00B7 Issued ";
    // The issue time is 3600 s before the fetch, so 2:50 PM becomes 1:50 PM, and 12,345 m is shown
    // as 12.3 km. Optional parts that are missing leave out their line or their half of it, except
    // the issue time, which is then "not reported".
    const std::vector<SourceCase> cases {
        { "no issue time", { .source = metNorway, .fetchedAt = kFetched }, std::nullopt,
            { { fetched + "not reported" } } },
        { "issued, coverage, station with its distance",
            { .source = metNorway,
                .fetchedAt = kFetched,
                .issuedAt = kFetched - Seconds(3600),
                .station = "Offenbach",
                .stationDistanceMetres = 12'345,
                .coverage = "Hourly for 2 days" },
            std::nullopt,
            { { fetched + "Jun 5, 2025, 1:50 PM" }, { "Hourly for 2 days", Style::secondary },
                { "Offenbach \u00B7 12.3 km from location" } } },
        { "station without a distance", { .source = metNorway, .fetchedAt = kFetched, .station = "Offenbach" },
            std::nullopt, { { fetched + "not reported" }, { "Offenbach" } } },
        { "forecast and issue", { .source = metNorway, .fetchedAt = kFetched }, "The service did not answer.",
            { { fetched + "not reported" }, { "The service did not answer.", Style::secondary } } },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // Each row gets a result of its own. The whole list is compared at the end, so a coverage
        // line or station left over from the row before would fail the test.
        WeatherResult result { .forecasts = { item.forecast } };
        if (item.issue)
            result.issues["metNorway"] = *item.issue;
        model().applyWeatherResult(result, kBerlin);
        // Puts the full panel together in display order: model description, the row's own lines,
        // then the attribution link.
        std::vector<PanelLine> want { { std::string(modelDescription(metNorway)), Style::secondary } };
        want.insert(want.end(), item.middle.begin(), item.middle.end());
        want.push_back({ "Source and attribution", Style::link, std::string(legalURL(metNorway)) });
        EXPECT_EQ(WeatherSourceInformation(model(), metNorway, format).lines, want);
    }
}

TEST_F(SourcePanelTest, WithoutAForecastThePanelSaysWhetherTheSourceIsPartOfThisBuild)
{
    // An empty result leaves the panel without a forecast, and it then has to choose between two
    // explanations.
    model().applyWeatherResult({}, kBerlin);
    // Which sources are deployed becomes known only after events have run, and the explanation
    // depends on it, so the test waits before reading any line.
    ASSERT_TRUE(pumpUntil([&] { return model().deployedSourcesKnown(); }));
    const auto second
        = [&](WeatherSource source) { return WeatherSourceInformation(model(), source, format).lines.at(1); };
    EXPECT_EQ(second(WeatherSource::brightSky),
        (PanelLine { "No current forecast returned for this location.", Style::secondary }));
    EXPECT_EQ(second(WeatherSource::weatherAPI),
        (PanelLine { "Not enabled in this build. The other sources continue automatically.", Style::secondary }));
    EXPECT_EQ(second(WeatherSource::apple).text, second(WeatherSource::weatherAPI).text);
}

TEST_F(SourcePanelTest, TheAttributionLinkFollowsTheSource)
{
    // Builds the lines anew from the model on each call, so it sees the forecasts set just before.
    const auto last
        = [&](WeatherSource source) { return WeatherSourceInformation(model(), source, format).lines.back(); };
    // This source has its own link text even while no forecast from it is held.
    EXPECT_EQ(last(WeatherSource::weatherAPI),
        (PanelLine { "Powered by WeatherAPI.com", Style::link, std::string(legalURL(WeatherSource::weatherAPI)) }));
    EXPECT_EQ(last(WeatherSource::apple).text, "Source and attribution") << "no forecast";

    SourceForecast apple { .source = WeatherSource::apple, .fetchedAt = kFetched };
    model().setForecasts({ apple });
    EXPECT_EQ(last(WeatherSource::apple).text, "Source and attribution") << "a forecast without attribution";
    // Only an attribution delivered with the forecast changes the link, and then all three parts
    // change: the text, the style and the address, which is now the provider's own.
    apple.providerAttribution = WeatherProviderAttribution { "Apple Weather", "https://example.org/legal" };
    model().setForecasts({ apple });
    EXPECT_EQ(
        last(WeatherSource::apple), (PanelLine { "Data sources", Style::markedLink, "https://example.org/legal" }));
}

TEST_F(SourcePanelTest, TheAirportPanelShowsAFreshNearbyReportOnly)
{
    // Wind, pressure and raw report are left unset, so the first panel shows a dash for the first
    // two and no report line.
    AirportObservation station { .stationID = "LSZH",
        .stationName = "Zurich Airport",
        .distanceMetres = 12'340,
        .observedAt = kFetched,
        .fetchedAt = kFetched,
        .temperatureC = 12 };
    model().applyWeatherResult({ .airportObservation = station, .airportAttempted = true }, kBerlin);
    // Moves the panel's idea of now by the given age while the observation itself stays at
    // kFetched. A negative age puts the observation in the future.
    const auto shown
        = [&](Seconds age) { return AirportObservationDiagnostics(model(), kFetched + age, format).lines; };
    // 5400 s is 90 minutes and still shown. One minute more, 5460 s, is too old, and an
    // observation 360 s ahead of now is refused as well.
    EXPECT_EQ(shown(Seconds(5400)),
        (std::vector<PanelLine> { { "Zurich Airport \u00B7 LSZH", Style::title },
            { "12.3 km from selected location \u00B7 Observed Jun 5, 2025, 2:50 PM" },
            { "12\u00B0C \u00B7 Wind \u2014 \u00B7 QNH \u2014" },
            { "Measured at the airport. These observations are separate from the forecast and its agreement "
              "calculation.",
                Style::secondary },
            { "NOAA Aviation Weather", Style::link, "https://aviationweather.gov/data/api/" } }));
    // The text is taken from the model once and compared again further down, after other results
    // have been applied, so it has to stay the same for all these refusals.
    const std::vector<PanelLine> message { { model().state().airportMessage, Style::secondary } };
    EXPECT_EQ(shown(Seconds(5460)), message) << "aged out";
    EXPECT_EQ(shown(Seconds(-360)), message) << "too far ahead";

    // Values chosen to show the rounding: 18.26 becomes 18.3 km/h and 1013.4 becomes 1013 hPa. 12
    // °C is 53.6 °F, shown as 54.
    station.windKph = 18.26;
    station.altimeterHpa = 1013.4;
    station.rawReport = "LSZH 051450Z 24010KT 9999 FEW040 12/07 Q1013";
    // Exactly 50 km is still near enough. One metre more, further down, is not.
    station.distanceMetres = 50'000;
    model().applyWeatherResult({ .airportObservation = station, .airportAttempted = true }, kBerlin);
    auto settings = model().state().settings;
    settings.fahrenheit = true;
    model().setSettings(settings);
    const auto lines = AirportObservationDiagnostics(model(), kFetched, format).lines;
    ASSERT_GE(lines.size(), 4U);
    EXPECT_EQ(lines[2].text, "54\u00B0F \u00B7 Wind 18.3 km/h \u00B7 QNH 1013 hPa") << "wind stays in km/h";
    // A raw report takes the fourth place, where the explanatory sentence stood without one.
    EXPECT_EQ(lines[3], (PanelLine { *station.rawReport, Style::report }));

    station.distanceMetres = 50'001;
    model().applyWeatherResult({ .airportObservation = station, .airportAttempted = true }, kBerlin);
    EXPECT_EQ(shown(Seconds(0)), message) << "too far away";

    // Switching the observations off gives its own sentence and takes precedence over the model's
    // message.
    model().setAirportEnabled(false);
    EXPECT_EQ(shown(Seconds(0)), (std::vector<PanelLine> { { "Airport observations are off.", Style::secondary } }));
}

TEST(SourcePanelAirQuality, AReadingWithAReportedIndexShowsItsHourAndGridCellElseTheMessage)
{
    const ModelTimeFormat format { QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc() };
    // Returns only the changing lines by cutting the first two and the last five, which are fixed.
    // Of 8 lines that leaves 1, the message; of 9 lines it leaves 2, the times and the grid point.
    const auto third = [&](const std::optional<AirQualityReading>& reading) {
        const auto lines = AirQualitySourceInformation(reading, "No air-quality reading yet.", format).lines;
        EXPECT_EQ(lines.size(), reading && reading->reportedUSAirQuality ? 9U : 8U);
        return std::vector<PanelLine>(lines.begin() + 2, lines.end() - 5);
    };
    EXPECT_EQ(third(std::nullopt), (std::vector<PanelLine> { { "No air-quality reading yet.", Style::secondary } }));
    // A reading that was fetched but has no reported index is treated like no reading.
    AirQualityReading reading { .fetchedAt = kFetched };
    EXPECT_EQ(third(reading).front().text, "No air-quality reading yet.") << "no reported index";
    // The coordinates are shown with two decimals, 47.456 as 47.46 and 8.5 as 8.50. The zone named
    // here does not shift the times, which follow the format's UTC. Without a valid time the model
    // data shows a dash.
    reading.reportedUSAirQuality = ProviderUSAirQualityIndex {
        .source = "open-meteo", .value = 42, .timezone = "Europe/Zurich", .gridLatitude = 47.456, .gridLongitude = 8.5
    };
    EXPECT_EQ(third(reading),
        (std::vector<PanelLine> { { "Model data \u2014 \u00B7 Retrieved Jun 5, 2025, 2:50 PM" },
            { "Model grid point: 47.46\u00B0, 8.50\u00B0" } }));
    // 1800 s before the fetch at 2:50 PM gives 2:20 PM.
    reading.validAt = kFetched - Seconds(1800);
    EXPECT_EQ(third(reading).front().text, "Model data Jun 5, 2025, 2:20 PM \u00B7 Retrieved Jun 5, 2025, 2:50 PM");
}

TEST(SourcePanelView, LinesFromOutsideShowAsPlainTextAndLinksAsButtons)
{
    SourcePanelView view;
    // A label left to detect the format itself would take this title for rich text, hide the tags
    // and draw it bold.
    view.setLines(
        { { "<b>Station & Co</b>", Style::title }, { "Source and attribution", Style::link, "https://a.example/" } });
    const auto labels = view.findChildren<QLabel*>();
    // The link line must not add a label, since it is shown as a button.
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front()->textFormat(), Qt::PlainText);
    EXPECT_EQ(labels.front()->text(), "<b>Station & Co</b>");
    const auto links = view.findChildren<QPushButton*>(QStringLiteral("panelLink"));
    ASSERT_EQ(links.size(), 1);
    // No events run before the next check, so the old button has to leave the view at once. With
    // deleteLater() alone it would still be found among the children.
    view.setLines({ { "Only text" } });
    EXPECT_TRUE(view.findChildren<QPushButton*>(QStringLiteral("panelLink")).isEmpty());
}

// The desktop turning dark or light while the sources are shown: the attribution link takes the
// new link colour at once, as a panel built then draws it.
TEST(SourcePanelView, ALiveAppearanceSwitchRedrawsTheLinkAsAFreshPanel)
{
    // The comparison needs more than one panel with the same content, so it is given this builder.
    const auto panel = [] {
        auto view = std::make_unique<SourcePanelView>();
        view->setLines(
            { { "Forecast service", Style::title }, { "Source and attribution", Style::link, "https://a.example/" } });
        return view;
    };
    for (const Appearance to : { Appearance::dark, Appearance::light }) {
        const std::string name = std::string("source panel") + (to == Appearance::dark ? " to dark" : " to light");
        SCOPED_TRACE(name);
        EXPECT_EQ(ChartPixels::pixelsUnlikeFresh(to, { 320, 80 }, panel, name, withReadableLinks), 0);
    }
}

} // namespace
} // namespace tallyvane
