/*
 * Checks the text, tones, numbers and limits that the weather dropdown's sections make from a
 * snapshot, then the making of the snapshot itself and the filter for web links. Most tests build
 * a snapshot of hourly points with snapshotFrom, overwrite a few fields, and compare what a
 * Sections function returns. A point's index is its distance in hours from the start, so the
 * indices in the tests stand for clock times. Times are UTC throughout, which keeps the expected
 * labels the same on a computer in another zone. The later tests hand whole forecasts to
 * WeatherMenuSnapshot::make and links to WebLink.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>

#include "Tallyvane/Weather/Widgets/WeatherMenuSections.h"
#include "Tallyvane/Weather/Widgets/WeatherMenuSnapshot.h"
#include "Tallyvane/Weather/Widgets/WebLink.h"
#include "WeatherCore/tests/ForecastFixtures.h"

namespace tallyvane {
namespace weather_menu_sections_tests {

namespace Sections = WeatherMenuSections;

const Place kOslo { "Oslo", 59.9139, 10.7522 };
// Far enough north to have no sunrise or sunset around either solstice, which the sun tests need.
const Place kTromso { "Tromsø", 69.6492, 18.9553 };

Date utcAt(int y, int mo, int d, int h, int mi = 0)
{
    return Calendar::utc().instant(y, mo, d, h, mi);
}

// A snapshot of `hours` hourly points from `start` at 10 °C, as the dropdown would hold it.
WeatherMenuSnapshot snapshotFrom(Date start, int hours, Date now)
{
    // The moment goes into both the snapshot and its context, and the two must agree. The calendar
    // has to be the one utcAt uses, or hours and day borders would shift against the indices.
    WeatherMenuSnapshot snap;
    snap.now = now;
    snap.ctx.calendar = Calendar::utc();
    snap.ctx.hourCycle = ClockText::HourCycle::twelveHour;
    snap.ctx.now = now;
    for (int h = 0; h < hours; ++h)
        snap.points.push_back(fixtures::combined(start + Seconds(3600.0 * h), 10));
    // Worked out once, from the points as they are here. A test that edits points afterwards does
    // not change these summaries, and one that needs other daily figures writes to snap.days
    // itself.
    snap.days = ForecastDaySummary::days(snap.points, snap.ctx.calendar);
    return snap;
}

TEST(WeatherMenuSections, CompassPointsOfAnyDirection)
{
    struct Case {
        double degrees;
        const char* point;
    };
    // Eight points share the circle, 45° each, and a sector owns its lower edge: 337.4 is still
    // NW, 337.5 is N, and 22.5 is already NE. Directions outside 0 to 360 wrap first, so -10
    // counts as 350, and 900 as 180. The last case wraps to -280, which is 80 and so E.
    for (const auto& c : { Case { 0, "N" }, Case { 350, "N" }, Case { -10, "N" }, Case { 22.5, "NE" }, Case { 90, "E" },
             Case { 337.4, "NW" }, Case { 337.5, "N" }, Case { 360, "N" }, Case { -90, "W" }, Case { 720 + 180, "S" },
             Case { -1e18, "E" } }) // 10^18 = 280 (mod 360)
        EXPECT_EQ(Sections::compassPoint(c.degrees), c.point) << c.degrees;
    // Any finite number has some direction. Which one is left open here; NaN and infinity have
    // none.
    EXPECT_TRUE(Sections::compassPoint(1e300));
    EXPECT_EQ(Sections::compassPoint(NAN), std::nullopt);
    EXPECT_EQ(Sections::compassPoint(INFINITY), std::nullopt);
}

TEST(WeatherMenuSections, UVChipTakesTodayFromThreeElseTomorrow)
{
    const Date now = utcAt(2024, 6, 21, 8);
    struct Case {
        double today;
        double tomorrow;
        std::optional<Sections::Chip> chip;
    };
    for (const auto& c : {
             // The limit of three is held against the unrounded value: 2.9 would read as 3, yet it
             // passes the chip on to tomorrow. The word also goes by the unrounded value, so 5.6
             // is shown as 6 but still called moderate. Once today reaches three it wins, even
             // over a 9 tomorrow, and tomorrow must reach three as well.
             Case { 2.9, 6.2, Sections::Chip { "UV 6 tomorrow \u00b7 high", ChipTone::warn, {} } },
             Case { 3, 9, Sections::Chip { "UV 3 peak \u00b7 moderate", ChipTone::plain, {} } },
             Case { 5.6, 1, Sections::Chip { "UV 6 peak \u00b7 moderate", ChipTone::plain, {} } },
             Case { 8, 1, Sections::Chip { "UV 8 peak \u00b7 very high", ChipTone::warn, {} } },
             Case { 11, 1, Sections::Chip { "UV 11 peak \u00b7 extreme", ChipTone::bad, {} } },
             Case { 1, 2.9, std::nullopt },
         }) {
        // A new snapshot for each case, so no UV value is left over from the case before.
        auto snap = snapshotFrom(now, 40, now);
        snap.points[3].clearSkyUV = c.today;
        snap.points[30].clearSkyUV = c.tomorrow; // 14:00 the next day
        EXPECT_EQ(Sections::uvChip(snap), c.chip) << c.today << " " << c.tomorrow;
    }
    EXPECT_EQ(Sections::uvChip(snapshotFrom(now, 40, now)), std::nullopt);
}

TEST(WeatherMenuSections, RainChipLooksAtTheFirst24Hours)
{
    const Date now = utcAt(2024, 6, 21, 9);
    auto snap = snapshotFrom(now, 30, now);
    // Index 23 is 8 AM the next day, the last hour inside the 24. Index 24, used below, is the
    // first one outside.
    snap.points[23].rainChance = 40;
    // The parentheses around the Chip are needed: the preprocessor would otherwise split the
    // braces at their commas into extra macro arguments.
    EXPECT_EQ(Sections::rainChip(snap), (Sections::Chip { "Rain 8 AM \u00b7 40%", ChipTone::warn, {} }));
    // Just under the limit of 40, though it would round to 40%. The 90 an hour later must not
    // count either, so the chip falls back to its unlikely text.
    snap.points[23].rainChance = 39.9;
    snap.points[24].rainChance = 90;
    EXPECT_EQ(Sections::rainChip(snap), (Sections::Chip { "Rain unlikely next 24 h", ChipTone::plain, {} }));
    snap.points[5].rainChance = 62.5;
    EXPECT_EQ(Sections::rainChip(snap).text, "Rain 2 PM \u00b7 63%");
    snap.ctx.hourCycle = ClockText::HourCycle::twentyFourHour;
    EXPECT_EQ(Sections::rainChip(snap).text, "Rain 14 \u00b7 63%");
}

TEST(WeatherMenuSections, AirQualityTonesAndHelp)
{
    auto snap = snapshotFrom(utcAt(2024, 6, 21, 9), 2, utcAt(2024, 6, 21, 9));
    EXPECT_EQ(Sections::airQualityChip(snap), std::nullopt);
    struct Case {
        std::int64_t value;
        ChipTone tone;
        const char* help;
    };
    // The values sit on both sides of the band edges, 50 and 51, then 100 and 101. The chip's text
    // has the number alone; the band's name is found only in the help.
    for (const auto& c : { Case { 50, ChipTone::good, "US AQI 50 \u00b7 Good" },
             Case { 51, ChipTone::plain, "US AQI 51 \u00b7 Moderate" },
             Case { 100, ChipTone::plain, "US AQI 100 \u00b7 Moderate" },
             Case { 101, ChipTone::warn, "US AQI 101 \u00b7 Unhealthy for sensitive groups" } }) {
        snap.aqi = ProviderUSAirQualityIndex { "open-meteo", c.value, "Europe/Oslo", 59.9, 10.75 };
        const auto chip = Sections::airQualityChip(snap);
        // An assertion rather than an expectation, since the lines below dereference the chip.
        ASSERT_TRUE(chip);
        EXPECT_EQ(chip->text, "AQI " + std::to_string(c.value));
        EXPECT_EQ(chip->tone, c.tone) << c.value;
        EXPECT_EQ(chip->help, c.help);
    }
}

TEST(WeatherMenuSections, SunChipNamesTheNextSunriseOrSunset)
{
    // Oslo on 21 June (UTC): sunrise about 01:54, sunset about 20:44.
    const auto chipAt = [](Date now, const std::optional<Place>& place) {
        return Sections::sunChip(snapshotFrom(now, 2, now), place);
    };
    const auto noon = chipAt(utcAt(2024, 6, 21, 12), kOslo);
    ASSERT_TRUE(noon);
    // The prefix accepts 8:40 to 8:49, so a small change in the solar calculation does not fail
    // the test.
    EXPECT_TRUE(noon->text.starts_with("Sunset 8:4")) << noon->text;
    const auto night = chipAt(utcAt(2024, 6, 21, 23), kOslo);
    const auto dawn = chipAt(utcAt(2024, 6, 21, 1), kOslo);
    ASSERT_TRUE(night && dawn);
    EXPECT_TRUE(night->text.starts_with("Sunrise 1:5")) << night->text;
    EXPECT_TRUE(dawn->text.starts_with("Sunrise 1:5")) << dawn->text;
    // After sunset the sunrise is the next day's, a minute or so earlier than today's at midsummer.
    EXPECT_NE(night->text, dawn->text);
    EXPECT_EQ(chipAt(utcAt(2024, 6, 21, 12), kTromso), std::nullopt); // midnight sun
    EXPECT_EQ(chipAt(utcAt(2024, 12, 21, 12), kTromso), std::nullopt); // polar night
    EXPECT_EQ(chipAt(utcAt(2024, 6, 21, 12), std::nullopt), std::nullopt);

    // Sydney seen on a UTC computer: at 20:00 UTC it is 07:00 there and the sun is up, so the
    // next event is the sunset about 09:10 UTC, not the sunrise of the following evening.
    const Place sydney { "Sydney", -33.8688, 151.2093 };
    const auto morning = chipAt(utcAt(2026, 1, 15, 20), sydney);
    ASSERT_TRUE(morning);
    // The time is written by the snapshot's UTC calendar, not the place's own clock, so an evening
    // sunset in Sydney reads AM.
    EXPECT_TRUE(morning->text.starts_with("Sunset 9:") && morning->text.ends_with("AM")) << morning->text;
    const auto evening = chipAt(utcAt(2026, 1, 15, 12), sydney); // 23:00 there; sunrise about 19:00 UTC
    ASSERT_TRUE(evening);
    EXPECT_TRUE(evening->text.starts_with("Sunrise ") && evening->text.ends_with("PM")) << evening->text;
}

TEST(WeatherMenuSections, TilesShowMissingValuesAsDashesAndConvertBeforeRounding)
{
    const Date now = utcAt(2024, 6, 21, 9);
    auto snap = snapshotFrom(now, 2, now);
    // A reference into the snapshot, so the edits below reach the next call of tiles. It holds
    // only while the vector is not resized.
    auto& point = snap.points.front();
    point.windDirection = 90;
    auto tiles = Sections::tiles(snap);
    EXPECT_EQ(tiles.feelsLike, "\u2014") << "no apparent temperature: not the air's own";
    EXPECT_EQ(tiles.rain, "\u2014");
    // The direction is part of the unit's text and stays when the speed is missing. Missing gusts
    // are left out altogether instead of shown as a dash.
    EXPECT_EQ(tiles.windSpeed + " " + tiles.windUnit, "\u2014 km/h E");
    EXPECT_EQ(tiles.gusts, std::nullopt);

    point.apparentTemperature = 7.5;
    point.rainChance = 40;
    point.windKph = 20;
    point.windDirection = std::nullopt;
    point.gustKph = 64.4; // 40.02 mph
    snap.ctx.windUnit = WindSpeedUnit::milesPerHour;
    snap.ctx.temperatureUnit = TemperatureUnit::fahrenheit;
    tiles = Sections::tiles(snap);
    // 7.5 °C is 45.5 °F, and the half rounds up to 46. The wind of 20 km/h is 12.43 mph, shown as
    // 12.
    EXPECT_EQ(tiles.feelsLike, "46\u00b0");
    EXPECT_EQ(tiles.rain, "40%");
    EXPECT_EQ(tiles.windSpeed, "12");
    EXPECT_EQ(tiles.windUnit, "mph");
    EXPECT_EQ(tiles.gusts, "gusts 40 mph");
}

TEST(WeatherMenuSections, AgreementTextAndVerdicts)
{
    WeatherContext ctx;
    ctx.calendar = Calendar::utc();
    auto point = fixtures::combined(utcAt(2024, 6, 21, 9), 20);
    struct Case {
        int contributors;
        double spread;
        const char* text;
        const char* verdict;
    };
    // The figure reaches either side of the middle: half the spread.
    for (const auto& c : { Case { 2, 2.0, "2 sources \u00b7 \u00b11.0\u00b0", "close agreement" },
             Case { 2, 2.1, "2 sources \u00b7 \u00b11.1\u00b0", "mixed agreement" },
             Case { 3, 5.01, "3 sources \u00b7 \u00b12.5\u00b0", "sources differ" },
             Case { 1, 0, "1 source \u00b7 \u00b10.0\u00b0", "single source" } }) {
        point.contributors = c.contributors;
        point.low = 18;
        point.high = 18 + c.spread;
        EXPECT_EQ(Sections::agreementText(point, ctx), c.text);
        // The count in the text comes from the point, not from the length of this list: the two
        // names stay the same while contributors goes from 1 to 3.
        const auto help = Sections::agreementHelp(point, ctx, { "MET Norway", "Open-Meteo" });
        EXPECT_TRUE(help.ends_with(std::string("; ") + c.verdict + ".")) << help;
        // One feed reads in the singular.
        EXPECT_TRUE(help.starts_with(c.contributors == 1 ? std::string("1 forecast feed for this hour (")
                                                         : fmt::format("{} forecast feeds for", c.contributors)))
            << help;
    }
    point.contributors = 2;
    point.low = 18;
    point.high = 20;
    EXPECT_EQ(Sections::agreementHelp(point, ctx, { "MET Norway", "Open-Meteo", "NWS" }),
        "2 forecast feeds for this hour (MET Norway, Open-Meteo, NWS). They span 18\u00b0\u201320\u00b0; close "
        "agreement.");
    ctx.temperatureUnit = TemperatureUnit::fahrenheit;
    // A spread is a difference, so it is scaled by 1.8 without the offset of 32: half of 2 °C is 1
    // °C, or 1.8 °F.
    EXPECT_EQ(Sections::agreementText(point, ctx), "2 sources \u00b7 \u00b11.8\u00b0");
}

TEST(WeatherMenuSections, StripHasUpTo24CellsAndNowFirst)
{
    const Date now = utcAt(2024, 6, 21, 9, 30);
    auto snap = snapshotFrom(utcAt(2024, 6, 21, 7), 30, now); // the first hour is not the current one
    snap.points[1].rainChance = 19.9;
    snap.points[2].rainChance = 20;
    const auto cells = Sections::hourCells(snap);
    ASSERT_EQ(cells.size(), 24U);
    // The label goes by position, not by time: this is the 07:00 point, while the moment is 09:30.
    EXPECT_EQ(cells[0].label, "Now");
    EXPECT_TRUE(cells[0].isNow);
    EXPECT_EQ(cells[1].label, "8 AM");
    // 19.9 is below the limit of 20, and the cell then holds a single space, not the empty string
    // that a day row uses.
    EXPECT_EQ(cells[1].rain, " ");
    EXPECT_EQ(cells[2].rain, "20%");
    EXPECT_EQ(cells[6].label, "1 PM");
    EXPECT_EQ(Sections::hourCells(snapshotFrom(now, 5, now)).size(), 5U);
}

TEST(WeatherMenuSections, DayListShowsFiveUntilAskedAndKeepsOneScale)
{
    const Date now = utcAt(2024, 6, 21, 0);
    // Starting at midnight makes each 24 points one whole calendar day.
    auto five = snapshotFrom(now, 24 * 5, now);
    EXPECT_EQ(Sections::dayRows(five, false).size(), 5U);
    EXPECT_EQ(Sections::showAllTitle(five, false), std::nullopt);

    auto six = snapshotFrom(now, 24 * 6, now);
    for (std::size_t i = 0; i < six.days.size(); ++i) {
        six.days[i].low = 5 + double(i);
        // Lows run from 5 to 10 and highs from 10 to 20, so the top of the scale comes from the
        // sixth day, the one the short list hides.
        six.days[i].high = 10 + 2 * double(i);
    }
    // Would round to 10%, but the limit of 10 is applied before rounding, so the row shows no
    // rain.
    six.days[1].peakHourlyRainChance = 9.96;
    six.days[2].peakHourlyRainChance = 10;
    const auto shown = Sections::dayRows(six, false);
    const auto all = Sections::dayRows(six, true);
    ASSERT_EQ(shown.size(), 5U);
    ASSERT_EQ(all.size(), 6U);
    // The title says what a press will do, not what is shown now.
    EXPECT_EQ(Sections::showAllTitle(six, false), "Show all 6 days");
    EXPECT_EQ(Sections::showAllTitle(six, true), "Show 5 days");
    EXPECT_EQ(shown[0].label, "Today");
    EXPECT_EQ(shown[1].label, "Sat");
    EXPECT_EQ(shown[1].rain, "");
    EXPECT_EQ(shown[2].rain, "10%");
    // The scale spans every day, shown or not: the first bars stay where they are.
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].range.low, 5);
        EXPECT_EQ(shown[i].range.high, 20);
        EXPECT_EQ(Sections::dayBar(shown[i].range, 100).left, Sections::dayBar(all[i].range, 100).left);
    }
    // Only today's row carries the current temperature, here the 10 °C of the fixture's points.
    EXPECT_EQ(shown[0].range.now, 10);
    EXPECT_EQ(shown[1].range.now, std::nullopt);
}

TEST(WeatherMenuSections, DayBarsWidenATightScaleAndKeepTheMarkerOnTheBar)
{
    // Every day between 12 and 12.5 °C: the scale is widened to one degree.
    Sections::DayRange range { 12, 12.5, 12, 12.5, std::nullopt };
    auto bar = Sections::dayBar(range, 100);
    EXPECT_DOUBLE_EQ(bar.left, 0);
    EXPECT_DOUBLE_EQ(bar.width, 50);
    // A day whose low equals its high still gets a bar 4 wide. The current 11 lies below the scale
    // and is held at its start, so the marker's left edge is half its width before 0.
    range = { 12, 12.5, 12.2, 12.2, 11 };
    bar = Sections::dayBar(range, 100);
    EXPECT_DOUBLE_EQ(bar.width, 4);
    EXPECT_DOUBLE_EQ(*bar.markerLeft, -4); // centred on the leading end
    range.now = 30;
    EXPECT_DOUBLE_EQ(*Sections::dayBar(range, 100).markerLeft, 96); // centred on the trailing end
    EXPECT_EQ(Sections::scaleColor(0).hue(), 200);
    EXPECT_EQ(Sections::scaleColor(1).hue(), 30);
    // Positions below the scale take the colour of its start.
    EXPECT_EQ(Sections::scaleColor(-3).hue(), 200);
}

TEST(WeatherMenuSections, DayDetailsLeaveOutWhatIsMissing)
{
    const Date now = utcAt(2024, 6, 21, 0);
    auto snap = snapshotFrom(now, 48, now);
    snap.points[10].clearSkyUV = 2;
    snap.points[11].clearSkyUV = 1.2;
    snap.points[12].gustKph = 30;
    // Index 30 is 06:00 on the second day, so this stronger gust must not show among the first
    // day's details.
    snap.points[30].gustKph = 90; // the next day
    auto details = Sections::dayDetails(snap, snap.days[0], kOslo);
    ASSERT_EQ(details.size(), 4U);
    EXPECT_EQ(details[0].text, "Clear");
    // The higher of the day's two values. Unlike uvChip, the details have no lower limit of three.
    EXPECT_EQ(details[1], (Sections::Chip { "UV 2", ChipTone::plain, {} }));
    EXPECT_EQ(details[2].text, "Gusts 30 km/h");
    EXPECT_TRUE(details[3].text.starts_with("\u2600\ufe0e 1:5")) << details[3].text;

    snap.points[10].clearSkyUV = 8;
    EXPECT_EQ(Sections::dayDetails(snap, snap.days[0], kOslo)[1].tone, ChipTone::warn);
    details = Sections::dayDetails(snap, snap.days[1], kTromso);
    ASSERT_EQ(details.size(), 2U); // no UV that day; midnight sun
    EXPECT_EQ(details[1].text, "Gusts 90 km/h");
}

TEST(WeatherMenuSnapshot, BlendsFiltersAlertsAndCutsTheDays)
{
    const Date now = utcAt(2024, 6, 21, 13, 20);
    const Date hour = utcAt(2024, 6, 21, 13);
    std::vector<ForecastPoint> points;
    for (int h = 0; h < 240; ++h)
        points.push_back(fixtures::point(hour + Seconds(3600.0 * h), 15, "Rain"));
    auto met = fixtures::forecast(WeatherSource::metNorway, now - Seconds(600), points);
    auto meteo = fixtures::forecast(WeatherSource::openMeteo, now - Seconds(60), points);
    PublicWeatherAlert alert { PublicWeatherAlert::newID(), "Wind", "Strong wind", "moderate", now, now, {} };
    met.alerts = std::vector { alert };
    // The vector above took a copy, so met keeps the first alert. This changed one goes to meteo,
    // still valid for a second, and is the only one expected to survive.
    alert.expires = now + Seconds(1);
    alert.title = "Gale";
    meteo.alerts = std::vector { alert };
    // Copies both forecasts, so their alerts have to be set before this line.
    const std::vector forecasts { met, meteo };
    WeatherSettings settings(TemperatureUnit::celsius, WindSpeedUnit::kilometersPerHour, {}, false, false, 12, 16, 30,
        {}, WeatherSettings::currentProviderCatalogVersion, true, false, false, false);

    const auto snap = WeatherMenuSnapshot::make({ .forecasts = forecasts,
        .settings = settings,
        .place = Place { "Paris, Île-de-France, France", 48.85, 2.35 },
        .airQuality = std::nullopt,
        .now = now,
        .calendar = Calendar::utc() });
    // The two sources cover the same hours, and 480 points blend into 240. The cut to ten days
    // does not shorten them.
    EXPECT_EQ(snap.points.size(), 240U);
    EXPECT_EQ(snap.days.size(), 10U); // 240 hours from 13:00 reach an eleventh day
    ASSERT_EQ(snap.alerts.size(), 1U);
    EXPECT_EQ(snap.alerts[0].title, "Gale");
    // The newer of the two fetches, 60 seconds ago rather than 600.
    EXPECT_EQ(snap.fetched, now - Seconds(60));
    EXPECT_EQ(snap.placeName, "Paris");
    EXPECT_EQ(snap.aqi, std::nullopt);

    // Gale has not expired at this moment, so only the setting can empty the list.
    settings.showAlerts = false;
    EXPECT_TRUE(WeatherMenuSnapshot::make({ .forecasts = forecasts,
                                              .settings = settings,
                                              .place = {},
                                              .airQuality = {},
                                              .now = now,
                                              .calendar = Calendar::utc() })
                    .alerts.empty());
    // Out of date forecasts blend to nothing and give no fetch time.
    const auto stale = WeatherMenuSnapshot::make({ .forecasts = forecasts,
        .settings = settings,
        .place = {},
        .airQuality = {},
        .now = now + Seconds(86400 * 3),
        .calendar = Calendar::utc() });
    EXPECT_TRUE(stale.points.empty());
    EXPECT_EQ(stale.fetched, std::nullopt);
    EXPECT_EQ(stale.placeName, "");
    EXPECT_EQ(WeatherMenuSnapshot::shortPlaceName("Berlin"), "Berlin");
    // The name is cut at its first comma, so a leading comma leaves nothing.
    EXPECT_EQ(WeatherMenuSnapshot::shortPlaceName(",Berlin"), "");
}

TEST(WebLink, LinksOpenOnlyAsHttpsWithAHost)
{
    // The first entry is spelled std::pair because it gives the list its element type; the braced
    // ones after it have none of their own. The refused links include one with an empty host and
    // one with an upper-case scheme.
    for (auto [url, safe] : { std::pair("https://api.weather.gov/alerts/1", true), { "http://api.weather.gov/", false },
             { "https:///etc/passwd", false }, { "javascript:alert(1)", false }, { "file:///etc/passwd", false },
             { "HTTPS://example.org", false }, { "https://", false } }) {
        EXPECT_EQ(WebLink::safe(std::string(url)).has_value(), safe) << url;
        if (!safe) {
            // Only refused links are passed to open, so running the test launches no browser.
            EXPECT_FALSE(WebLink::open(std::string(url))) << url;
        }
    }
    EXPECT_FALSE(WebLink::safe(std::nullopt));
}

} // namespace weather_menu_sections_tests
} // namespace tallyvane
