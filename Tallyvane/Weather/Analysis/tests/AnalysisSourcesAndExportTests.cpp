/*
 * Checks what the analysis views show for single sources, air quality and alerts, and that the
 * forecast saved as CSV keeps its numbers. In the comparison tests forecasts are filtered by age,
 * then feed the list of times, the readout and the chart, all in the user's units. Air quality and
 * alerts go through texts functions that return finished strings for a given clock and calendar.
 * The export test runs the longest path, from blend to visible range to rows to a file on disk,
 * and has Python read that file back.
 */
#include <gtest/gtest.h>

#include <map>

#include <nlohmann/json.hpp>

#include <bit>
#include <cstdlib>

#include "MeterCore/ProcessRunner.h"
#include "MeterCore/tests/support/TemporaryHome.h"
#include "Tallyvane/Kit/AnalysisExport.h"
#include "Tallyvane/Weather/Analysis/AnalysisAirAndAlerts.h"
#include "Tallyvane/Weather/Analysis/AnalysisForecastCsv.h"
#include "Tallyvane/Weather/Analysis/AnalysisPoints.h"
#include "Tallyvane/Weather/Analysis/AnalysisSourceComparison.h"
#include "Tallyvane/Weather/Page/tests/PageFixtures.h"
#include "WeatherCore/WeatherBlend.h"

namespace tallyvane {
namespace analysis_sources_tests {

using namespace pagefixtures;
namespace Compare = AnalysisSourceComparison;

WeatherSettings unitsFor(TemperatureUnit temperature, WindSpeedUnit wind)
{
    return WeatherSettings(temperature, wind, {}, true, false, 12, 16, 30, {},
        WeatherSettings::currentProviderCatalogVersion, true, true, true, false);
}

// These live at namespace scope because the cases below hold references to them, and a reference
// must not outlive its settings.
const WeatherSettings kCelsius = unitsFor(TemperatureUnit::celsius, WindSpeedUnit::kilometersPerHour);
const WeatherSettings kFahrenheit = unitsFor(TemperatureUnit::fahrenheit, WindSpeedUnit::milesPerHour);

Date at(int hour, int minute = 0)
{
    return Calendar::utc().instant(2026, 3, 1, hour, minute);
}

// Points carry just a time and a temperature, so any other metric reads as missing until a test
// sets it. The fetch time matters as much as the points: it decides whether the source still
// counts as current.
SourceForecast sourceWith(WeatherSource source, std::vector<std::pair<Date, double>> temperatures, Date fetched)
{
    SourceForecast forecast;
    forecast.source = source;
    forecast.fetchedAt = fetched;
    for (const auto& [time, temperature] : temperatures) {
        ForecastPoint point;
        point.time = time;
        point.temperature = temperature;
        forecast.points.push_back(point);
    }
    return forecast;
}

// A stored name that is not known, here "gusts", falls back to temperature, so its value is 20 in
// Celsius. Absent rain stays absent instead of becoming 0, yet its unit is still given. The values
// are compared exactly, so the wind factor has to match to the last digit.
TEST(AnalysisSourceComparison, MetricsConvertAndLabelInTheUsersUnits)
{
    ForecastPoint point;
    point.temperature = 20;
    point.windKph = 10;
    point.rainChance = 40;
    struct Case {
        const char* stored;
        const WeatherSettings& settings;
        std::optional<double> value;
        const char* unit;
    };
    for (const auto& c : { Case { "temperature", kFahrenheit, 68, "\u00b0F" },
             Case { "gusts", kCelsius, 20, "\u00b0C" }, Case { "wind", kFahrenheit, 10 * 0.621371192237334, "mph" },
             Case { "wind", kCelsius, 10, "km/h" }, Case { "rain", kCelsius, std::nullopt, "mm in next hour" },
             Case { "chance", kCelsius, 40, "% in next hour" } }) {
        const auto metric = Compare::metric(c.stored);
        EXPECT_EQ(Compare::comparisonValue(metric, point, c.settings), c.value) << c.stored;
        EXPECT_EQ(Compare::comparisonUnit(metric, c.settings), c.unit) << c.stored;
    }
}

TEST(AnalysisSourceComparison, TimesAndReadoutKeepEachSourcesOwnSteps)
{
    const Date now = at(10);
    auto hourly = sourceWith(WeatherSource::metNorway, { { at(10), 5 }, { at(11), 6 }, { at(12), 7 } }, now);
    hourly.points[1].rainChance = 40;
    const auto sparse = sourceWith(WeatherSource::brightSky, { { at(11), 8 }, { at(17), 9 } }, now);
    // Fetched four hours before now, this source is dropped, which is why Bright Sky moves up to
    // index 1 below.
    const auto stale = sourceWith(WeatherSource::nws, { { at(11), 1 } }, now - Seconds(4 * 3600));
    const auto current = Compare::currentSourceForecasts({ hourly, stale, sparse }, now);
    ASSERT_EQ(current.size(), 2u);
    EXPECT_EQ(current[1].source, WeatherSource::brightSky);

    // 11:00 comes from both sources but counts once; 17:00 lies outside the domain.
    EXPECT_EQ(Compare::times(current, { at(10), at(12) }), (std::vector { at(10), at(11), at(12) }));

    // Of the two points half an hour away, 11:00 has a chance of 40 and 12:00 has none, so the
    // 40.0 shows which one was read. Bright Sky has a point at 11:00 but no chance in it, and its
    // row stays with a dash instead of vanishing.
    const auto chance = Compare::readout(current, at(11, 30), Compare::Metric::chance, kCelsius);
    // Exactly midway the earlier point reads; 30 minutes away still counts.
    EXPECT_EQ(chance,
        (std::vector<Compare::ReadoutRow> {
            { "MET Norway", "40.0 % in next hour" }, { "DWD \u00b7 Bright Sky", "\u2014" } }));
    const auto far = Compare::readout(current, at(14, 31), Compare::Metric::temperature, kCelsius);
    EXPECT_EQ(far[0].value, "\u2014"); // 12:00 is more than 1,800 s away
    // At 16:30 the 17:00 point is exactly 1,800 seconds ahead, so the limit itself is still within
    // reach, looking forward as well as back.
    EXPECT_EQ(Compare::readout(current, at(16, 30), Compare::Metric::temperature, kCelsius)[1].value,
        "9.0 \u00b0C"); // the 17:00 point, outside the chart, still reads
}

TEST(AnalysisSourceComparison, ChartDrawsPresentValuesInTheDomainAndTheBlendWhenAsked)
{
    const Date now = at(10);
    // Three points test three outcomes for rain: 09:00 lies before the domain, 10:00 lies inside
    // it without a value, and 11:00, on the closing edge, is drawn.
    auto source = sourceWith(WeatherSource::openMeteo, { { at(9), 1 }, { at(10), 2 }, { at(11), 3 } }, now);
    source.points[2].rainMm = 0.5;
    const auto current = std::vector { source };
    CombinedPoint blended;
    blended.time = at(10);
    blended.rainMm = 0.2;
    const std::vector visible { blended };
    const auto chart
        = Compare::content({ current, visible, { at(10), at(11) }, Compare::Metric::rain, kCelsius, true, at(11), Calendar::utc(), ClockText::HourCycle::twentyFourHour });
    // One series each for the source, the blend and the rule at the inspected time, in that order.
    // The rule gets no entry among the mark elements, which is why those number two.
    ASSERT_EQ(chart.series.size(), 3u);
    EXPECT_EQ(chart.series[0].name, "Open-Meteo");
    EXPECT_TRUE(chart.series[0].colorKey.empty());
    ASSERT_EQ(chart.series[0].points.size(), 1u); // 09:00 is outside, 10:00 has no rain
    EXPECT_EQ(chart.series[0].points[0].y, 0.5);
    EXPECT_EQ(chart.series[1].name, "Combined forecast");
    EXPECT_EQ(chart.series[2].mark, ChartMark::rule);
    EXPECT_EQ(chart.yAxisLabel, "mm in next hour");
    // Each drawn point, and nothing undrawn, is read out with its source, value, unit and time.
    ASSERT_EQ(chart.markElements.size(), 2u);
    EXPECT_EQ(chart.markElements[0].label, "Open-Meteo");
    EXPECT_EQ(chart.markElements[0].value, "0.5 mm in next hour \u00b7 Mar 1, 2026 at 11:00:00");
    EXPECT_EQ(chart.markElements[0].at.x, unixSeconds(at(11)));
    EXPECT_EQ(chart.markElements[0].at.y, 0.5);
    EXPECT_EQ(chart.markElements[1].label, "Combined forecast");
    EXPECT_EQ(chart.markElements[1].value, "0.2 mm in next hour \u00b7 Mar 1, 2026 at 10:00:00");
    // The blended hour has rain inside the domain, but the blend is switched off and no time is
    // inspected, so the chart has no series at all.
    const auto plain
        = Compare::content({ {}, visible, { at(10), at(11) }, Compare::Metric::rain, kCelsius, false, {}, Calendar::utc(), ClockText::HourCycle::twentyFourHour });
    EXPECT_TRUE(plain.series.empty());
    EXPECT_TRUE(plain.markElements.empty());
    // Temperatures in Fahrenheit, on a 12-hour clock.
    const auto warm = Compare::content({ current, visible, { at(10), at(11) }, Compare::Metric::temperature,
        kFahrenheit, false, {}, Calendar::utc(), ClockText::HourCycle::twelveHour });
    // Both hours inside the domain have a temperature, 2 and 3 degrees. The second converts as 3 ×
    // 9 / 5 + 32 = 37.4.
    ASSERT_EQ(warm.markElements.size(), 2u);
    EXPECT_EQ(warm.markElements[1].value, "37.4 \u00b0F \u00b7 Mar 1, 2026 at 11:00:00 AM");
}

// The legend names each source by the shape its marks have, and the blend is drawn as the crosses
// its caption names.
TEST(AnalysisSourceComparison, LegendShapesMatchTheMarksAndTheBlendIsCrosses)
{
    const Date now = at(10);
    std::vector<SourceForecast> current;
    // Five sources meet the four shapes in the map below, so at least one shape has to be used
    // twice, and the legend must repeat it in step with the marks.
    for (const auto source : { WeatherSource::metNorway, WeatherSource::brightSky, WeatherSource::nws,
             WeatherSource::gfs, WeatherSource::openMeteo })
        current.push_back(sourceWith(source, { { at(10), 1 } }, now));
    CombinedPoint blended;
    blended.time = at(10);
    blended.temperature = 1;
    const auto chart = Compare::content(
        { current, { blended }, { at(10), at(11) }, Compare::Metric::temperature, kCelsius, true, {}, Calendar::utc(), ClockText::HourCycle::twentyFourHour });
    // Cross is left out on purpose of the lookup: at() throws if a source is drawn with a symbol
    // not listed, so a source can't take the blend's mark unnoticed.
    const std::map<ChartSymbol, std::string> glyphs { { ChartSymbol::circle, "\u25cf" },
        { ChartSymbol::diamond, "\u25c6" }, { ChartSymbol::triangle, "\u25b2" }, { ChartSymbol::square, "\u25a0" } };
    ASSERT_EQ(chart.series.size(), current.size() + 1);
    for (std::size_t i = 0; i < current.size(); ++i)
        EXPECT_EQ(Compare::legendText(i, current[i].source),
            glyphs.at(chart.series[i].symbol) + " " + std::string(displayName(current[i].source)))
            << i;
    // The position picks the shape, not the source: MET Norway comes first in the chart above but
    // reads as a diamond when it is given index 1. Legend and chart therefore have to number the
    // sources alike.
    EXPECT_EQ(Compare::legendText(1, WeatherSource::metNorway), "\u25c6 MET Norway");
    EXPECT_EQ(chart.series.back().name, "Combined forecast");
    EXPECT_EQ(chart.series.back().symbol, ChartSymbol::cross);
}

// The comparison keeps the analysis charts' common time axis: its marks are the chart's own.
TEST(AnalysisSourceComparison, UsesTheCommonTimeAxis)
{
    // With neither sources nor blended hours the chart still has to declare a time axis, and it
    // must leave xTicks unset instead of bringing marks of its own.
    const std::vector<CombinedPoint> none;
    const auto chart
        = Compare::content({ {}, none, { at(10), at(22) }, Compare::Metric::temperature, kCelsius, false, {}, Calendar::utc(), ClockText::HourCycle::twentyFourHour });
    EXPECT_EQ(chart.xAxis, ChartAxis::time);
    EXPECT_FALSE(chart.xTicks);
}

// Fine particles, NO₂ and SO₂ have values; CO and ozone are left absent so that the pollutant line
// has to show both cases. The model time and the fetch time differ by five minutes, so a mix-up of
// the two would show.
AirQualityReading readingWith(std::int64_t value, std::string source)
{
    AirQualityReading reading;
    reading.fetchedAt = at(9, 5);
    reading.validAt = at(9);
    reading.reportedUSAirQuality = ProviderUSAirQualityIndex { .source = std::move(source), .value = value };
    reading.pm25 = 12.34;
    reading.no2 = 20;
    reading.so2 = 1;
    return reading;
}

TEST(AnalysisAirQuality, IndexCategoriesAttributionAndMissingValues)
{
    const auto calendar = Calendar::utc();
    const auto cycle = ClockText::HourCycle::twentyFourHour;
    // Without a reading, or with a reading that has no US index, there are no texts at all, even
    // though the second still carries pollutant values.
    EXPECT_FALSE(AnalysisAirQuality::texts(std::nullopt, calendar, cycle));
    auto withoutIndex = readingWith(10, "open-meteo");
    withoutIndex.reportedUSAirQuality.reset();
    EXPECT_FALSE(AnalysisAirQuality::texts(withoutIndex, calendar, cycle));

    // The pair 50 and 51 fixes the edge between the first two categories; 150 is the top of its
    // class and 301 the bottom of the last. The first tile holds the index with its category.
    for (const auto& [value, category] : std::vector<std::pair<int, std::string>> {
             { 50, "Good" }, { 51, "Moderate" }, { 150, "Unhealthy for sensitive groups" }, { 301, "Hazardous" } })
        EXPECT_EQ(AnalysisAirQuality::texts(readingWith(value, "open-meteo"), calendar, cycle)->tiles[0].second,
            std::to_string(value) + " \u00b7 " + category);

    const auto openMeteo = AnalysisAirQuality::texts(readingWith(40, "open-meteo"), calendar, cycle);
    EXPECT_EQ(openMeteo->linkText, "Air quality data by Open-Meteo");
    // Searching backwards from position 0 can match just at the start, so this tests the prefix
    // and leaves the rest of the address free.
    EXPECT_EQ(openMeteo->linkURL.rfind("https://", 0), 0u);
    // The provider name is matched by exact case: "open-meteo" earns the Open-Meteo credit above,
    // while the capitalised spelling gets the other one.
    for (const char* other : { "Open-Meteo", "" })
        EXPECT_EQ(AnalysisAirQuality::texts(readingWith(40, other), calendar, cycle)->linkText,
            "Air quality data by WeatherMetro");
    EXPECT_EQ(openMeteo->tiles[1].second, "12.3 \u03bcg/m\u00b3");
    EXPECT_EQ(openMeteo->tiles[2].second, "\u2014");
    EXPECT_EQ(openMeteo->pollutants,
        "CO \u2014 \u00b7 O\u2083 \u2014 \u00b7 NO\u2082 20.0 \u03bcg/m\u00b3 \u00b7 SO\u2082 1.0 \u03bcg/m\u00b3");
    auto undated = readingWith(40, "open-meteo");
    // A missing model time becomes a dash in its place, and the retrieval time after it stays.
    undated.validAt.reset();
    EXPECT_EQ(AnalysisAirQuality::texts(undated, calendar, cycle)->times,
        "\u00b7 Model data \u2014 \u00b7 Retrieved Mar 1, 2026 at 09:05");
}

TEST(AnalysisAlerts, UnexpiredAlertsSunTimesAndTheOfficialNote)
{
    const Date now = at(10);
    const auto calendar = Calendar::utc();
    const auto cycle = ClockText::HourCycle::twentyFourHour;
    // With no forecast and no sources the result is still filled in: no alerts, no daylight, and a
    // note that says what the lack of alerts does not mean.
    const auto none = AnalysisAlerts::texts(std::nullopt, {}, now, calendar, cycle);
    EXPECT_TRUE(none.alerts.empty());
    EXPECT_FALSE(none.daylight);
    EXPECT_EQ(
        none.note, "These feeds do not provide official alerts for this location. No global all-clear is implied.");

    ConsensusForecast forecast;
    WeatherAlert ending;
    ending.id = "a";
    ending.title = "<b>Flood</b> watch";
    ending.summary = "River levels rise.";
    // An alert ends at its expiry instant, so expiring exactly now is too late and one second more
    // is enough. The second alert is copied after the texts are set, so the two differ just in id
    // and expiry.
    ending.expiresAt = now;
    WeatherAlert later = ending;
    later.id = "b";
    later.expiresAt = now + Seconds(1);
    forecast.alerts = { ending, later };
    // The day has a sunset but no sunrise. Having one of the two is enough for the daylight pair,
    // with a dash for the other.
    forecast.daily.push_back({ .date = at(0), .sunset = at(17, 45) });
    // The NWS answer is a full day old and has no points, yet the note still opens with the
    // official NWS alerts.
    const auto old = sourceWith(WeatherSource::nws, {}, now - Seconds(86'400));
    const auto shown
        = AnalysisAlerts::texts(forecast, { sourceWith(WeatherSource::metNorway, {}, now), old }, now, calendar, cycle);
    ASSERT_EQ(shown.alerts.size(), 1u); // the one that expires now is gone
    // Markup in a title comes through unchanged, as plain characters; nothing is stripped or
    // escaped at this stage.
    EXPECT_EQ(shown.alerts[0].title, "<b>Flood</b> watch");
    EXPECT_EQ(shown.daylight, std::pair(std::string("Sunrise \u2014"), std::string("Sunset 17:45")));
    EXPECT_EQ(shown.note.rfind("Official NWS alerts are available", 0), 0u);
}

// The weather service's descriptions come broken into short lines; shown, they run on.
TEST(AnalysisAlerts, SummariesRunOnWithinTheirParagraphs)
{
    // A single line break turns into a space unless the next line starts with "* " or "- ", which
    // keeps list items apart. Runs of blank lines shrink to one, spaces before a break and around
    // the whole text go, and CRLF counts as one break. Double spaces within a line stay as they
    // are.
    const std::vector<std::pair<std::string, std::string>> cases {
        { "The Flood Watch continues for\n\n* Portions of Northwest Oregon and\nSouthwest Washington.\n",
            "The Flood Watch continues for\n\n* Portions of Northwest Oregon and Southwest Washington." },
        { "Rain  \r\nthrough  Sunday\r\n\r\n\r\n\r\nStay  alert", "Rain through  Sunday\n\nStay  alert" },
        { "WHAT...Heavy rain.\n* WHERE...Coast.\n- WHEN...Tonight.",
            "WHAT...Heavy rain.\n* WHERE...Coast.\n- WHEN...Tonight." },
        { "\n\n  One line.  \n\n", "One line." },
        { "", "" },
    };
    for (const auto& [summary, shown] : cases)
        EXPECT_EQ(AnalysisAlerts::runningText(summary), shown) << summary;

    // The cases above call runningText directly; this part checks that texts applies it to the
    // summaries it returns.
    ConsensusForecast forecast;
    WeatherAlert alert;
    alert.summary = "Heavy rain\nis expected.";
    alert.expiresAt = at(12);
    forecast.alerts = { alert };
    const auto texts
        = AnalysisAlerts::texts(forecast, {}, at(10), Calendar::utc(), ClockText::HourCycle::twentyFourHour);
    ASSERT_EQ(texts.alerts.size(), 1u);
    EXPECT_EQ(texts.alerts[0].summary, "Heavy rain is expected.");
}

// Adds nothing to the base fixture; it gives the test below its suite name and root(), the
// directory the CSV is written to.
class AnalysisExportFile : public TemporaryHome { };

// The range of a real blend, saved through the kit's saver and read back by Python's csv
// module: 14 columns, every number the very double of the blend, absent values empty.
TEST_F(AnalysisExportFile, SavedRangeReadsBackWithPythonsCsvModule)
{
    const auto berlin = berlinBrightSky();
    // Fetched at midnight, exported at 00:35 over 48 hours: the answer's blended hours start at 14:00.
    const Date now = berlin.fetchedAt + Seconds(35 * 60);
    // The blend is made over 240 hours and then cut to 48, the same order of steps as for a range
    // on screen. The size check that follows keeps the row loop from passing on an empty or tiny
    // range.
    const auto visible = AnalysisPoints::visible(WeatherBlend::combine({ berlin }, now, 240), now, 48);
    ASSERT_GT(visible.size(), 24u);
    const auto file = root() / "chosen.csv";
    std::string suggested;
    // Callbacks stand in for the file dialog and the error message: the first records the
    // suggested name and returns a fixed path, the second fails the test. The file is read right
    // after this call, so the save has to be complete when it returns.
    AnalysisExport::saveCSV(AnalysisForecastCsv::kFileName, AnalysisForecastCsv::rows(visible),
        { .chooseFile =
                [&](const QString& name) {
                    suggested = name.toStdString();
                    return std::optional(file);
                },
            .showError = [](const QString& message) { FAIL() << message.toStdString(); } });
    EXPECT_EQ(suggested, "Weather-Forecast.csv");
    // The path goes in as a separate argument, so it needs no quoting inside the script. Opening
    // with newline='' leaves line ends to the csv module, and printing JSON brings the cells back
    // as strings, exactly as read.
    const auto result = ProcessRunner::runToEnd("/usr/bin/python3",
        { "-c",
            "import csv, json, sys\n"
            "with open(sys.argv[1], newline='', encoding='utf-8') as f: print(json.dumps(list(csv.reader(f))))",
            file.string() },
        std::nullopt, std::nullopt, 30, 4 << 20);
    ASSERT_EQ(result.status, 0);
    const auto rows = nlohmann::json::parse(result.output);
    ASSERT_EQ(rows.size(), visible.size() + 1);
    // Names and their order are both fixed here, since readers of the file may go by either. Units
    // are part of the names because the export keeps the stored units and takes no settings.
    EXPECT_EQ(rows[0],
        nlohmann::json({ "time_utc", "temperature_c", "feels_like_c", "rain_mm_next_hour", "rain_chance_pct_next_hour",
            "wind_kph", "humidity_fraction", "pressure_hpa", "dew_point_c", "wind_from_degrees",
            "gust_kph_source_period", "cloud_pct", "clear_sky_uv", "contributors" }));
    EXPECT_EQ(rows[1][0], "2025-09-18T14:00:00Z");
    for (std::size_t i = 0; i < visible.size(); ++i) {
        const auto& p = visible[i];
        // The order has to follow the header: value c belongs in column c + 1, after the time. The
        // contributor count in column 13 is checked apart, as it is a whole number that is never
        // absent.
        const std::array<std::optional<double>, 12> values { p.temperature, p.apparentTemperature, p.rainMm,
            p.rainChance, p.windKph, p.humidity, p.pressureHpa, p.dewPointC, p.windDirection, p.gustKph, p.cloudPercent,
            p.clearSkyUV };
        const auto& row = rows[i + 1];
        ASSERT_EQ(row.size(), 14u);
        for (std::size_t c = 0; c < values.size(); ++c) {
            const auto cell = row[c + 1].get<std::string>();
            // An absent value must leave an empty cell; a 0 would read as a measurement.
            if (!values[c]) {
                EXPECT_EQ(cell, "") << "row " << i << " column " << c + 1;
                continue;
            }
            // Comparing the bits demands that the text has enough digits to give back the same
            // double. A plain equality check would also let -0.0 pass for 0.0.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(std::strtod(cell.c_str(), nullptr)),
                std::bit_cast<std::uint64_t>(*values[c]))
                << "row " << i << " column " << c + 1 << ": " << cell;
        }
        EXPECT_EQ(row[13], std::to_string(p.contributors));
    }
}

// Row 0 is the header, so the point is in row 1. The temperature 7 is written as 7.0, the
// contributor count as a bare 2, and humidity stays the fraction 0.83 instead of 83. The absent
// fields still take up their cells, which keeps the row at 14.
TEST(AnalysisForecastCsv, WholeValuesKeepADecimalAndMissingWindLeavesEmptyCells)
{
    CombinedPoint point;
    point.time = at(14);
    point.temperature = 7;
    point.rainChance = 12.5;
    point.humidity = 0.83;
    point.contributors = 2;
    const auto rows = AnalysisForecastCsv::rows({ point });
    EXPECT_EQ(rows[1],
        (std::vector<std::string> {
            "2026-03-01T14:00:00Z", "7.0", "", "", "12.5", "", "0.83", "", "", "", "", "", "", "2" }));
}

} // namespace analysis_sources_tests
} // namespace tallyvane
