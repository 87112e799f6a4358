/*
 * Checks the texts, thresholds and choices of the weather page's sections: good-time windows,
 * outlook cards, the airport comparison, air quality and the page frame with its caption and
 * alerts. Most tests hand made-up hours and a context at a fixed time to static functions and
 * compare the strings that come back. Many inputs sit on either side of a threshold or a rounding
 * step, so they show whether a value is compared before or after it is rounded or converted. The
 * last test uses the real Washington forecast for the caption, the alerts and the details line.
 */
#include <gtest/gtest.h>

#include "Tallyvane/Weather/Page/ObservedSection.h"
#include "Tallyvane/Weather/Page/WeatherPageFrame.h"
#include "Tallyvane/Weather/Page/WeatherPageSections.h"
#include "Tallyvane/Weather/Page/tests/PageFixtures.h"
#include "WeatherCore/WeatherBlend.h"

namespace tallyvane {
namespace page_sections_tests {

using namespace pagefixtures;
using Tone = InsightAnswer::Tone;

// Twenty minutes into the hour at kHour, so the tests can tell the running hour from the exact
// time. Points start at kHour, which is already past at kNow.
const Date kNow = Calendar::utc().instant(2026, 1, 10, 14, 20);
const Date kHour = Calendar::utc().instant(2026, 1, 10, 14);

// The imperial form changes temperature and wind alone. Rain stays in millimetres and visibility
// in kilometres, as the expected texts below show.
WeatherContext utcContext(bool imperial = false)
{
    WeatherContext context;
    context.calendar = Calendar::utc();
    context.hourCycle = ClockText::HourCycle::twentyFourHour;
    context.now = kNow;
    if (imperial) {
        context.temperatureUnit = TemperatureUnit::fahrenheit;
        context.windUnit = WindSpeedUnit::milesPerHour;
    }
    return context;
}

// Offset 0 is 14:00 today and offset 10 is midnight, so from there on the texts say "Tomorrow".
// Rain, wind, gust and UV stay unset until a test fills them.
CombinedPoint hour(int offset, double temperature = 20)
{
    CombinedPoint p;
    p.time = kHour + Seconds(3600.0 * offset);
    p.temperature = p.low = p.high = temperature;
    p.contributors = 3;
    return p;
}

TEST(GoodTimeSection, TextsFollowTheUnits)
{
    const auto metric = GoodTimeSection::explanation(utcContext());
    // The limits are metric and are converted for display: 20 and 32 km/h become 12.4 and 19.9
    // mph, shown as 12 and 20, and 18 to 26 °C becomes 64° to 79°.
    EXPECT_NE(metric.find("at most 20 km/h with gusts at most 32 km/h"), std::string::npos);
    EXPECT_NE(metric.find("comfortable means 18°\u201326°;"), std::string::npos);
    const auto imperial = GoodTimeSection::explanation(utcContext(true));
    EXPECT_NE(imperial.find("at most 12 mph with gusts at most 20 mph"), std::string::npos);
    EXPECT_EQ(GoodTimeSection::comfortTitle(utcContext(true)), "64°\u201379°");
    EXPECT_EQ(GoodTimeSection::durationTitle(1), "1 hour");
    EXPECT_EQ(GoodTimeSection::durationTitle(4), "4 hours");
}

TEST(GoodTimeSection, SummaryAndBest)
{
    // The second member ranks the window, and the lower number wins, as the choice of the best
    // window below shows.
    WeatherInsights::Window window { { hour(0, 18.6), hour(1, 19.4) }, 1 };
    window.points[0].windKph = 14;
    window.points[0].rainChance = 10;
    window.points[1].rainChance = 5;
    window.points[0].clearSkyUV = 4;
    // Both temperatures round to 19 °C, so one value is shown, the 18.6 converted to 65°. Wind and
    // rain give the highest known value, and the second hour's missing wind does no harm. UV is a
    // dash because the second hour has none.
    EXPECT_EQ(GoodTimeSection::windowSummary(window, utcContext(true)),
        "65° \u00b7 wind 9 mph \u00b7 rain 10% \u00b7 UV \u2014");
    // 18.4 and 18.6 round to 18 and 19 °C, so a range is shown although both ends read 65° in
    // Fahrenheit. Whether it is a range is decided in Celsius, before the conversion.
    window.points[0].temperature = 18.4;
    window.points[1].temperature = 18.6;
    EXPECT_EQ(GoodTimeSection::windowSummary(window, utcContext(true)).substr(0, 11), "65°\u201365°");
    // Unlike wind, one hour without a rain chance makes the window's chance unknown.
    window.points[1].rainChance.reset();
    EXPECT_NE(GoodTimeSection::windowSummary(window, utcContext()).find("rain \u2014"), std::string::npos);
    // The last point is at 15:00 and covers its whole hour, so the range ends at 16:00.
    EXPECT_EQ(GoodTimeSection::timeRange(window, utcContext()), "Today 14:00\u201316:00");

    // b and c share the lowest rank, and the earlier in the list is taken. Without windows there
    // is no best one.
    const WeatherInsights::Window a { { hour(0) }, 2 }, b { { hour(3) }, 1 }, c { { hour(6) }, 1 };
    EXPECT_EQ(GoodTimeSection::best({ a, b, c })->start(), b.start());
    EXPECT_FALSE(GoodTimeSection::best({}));
}

TEST(GoodTimeSection, SearchAsThePageRunsIt)
{
    std::vector<CombinedPoint> points;
    // Eighty equally good hours leave room for forty windows of two hours, so the five found below
    // show a cap and not a lack of hours.
    for (int i = 0; i < 80; ++i) {
        auto p = hour(i, 22);
        p.rainChance = 0;
        p.windKph = 5;
        points.push_back(p);
    }
    // At 14:20 the 14:00 hour still counts; at 14:40 it no longer does.
    const WeatherInsights::Criteria none;
    auto context = utcContext();
    auto windows = GoodTimeSection::windows(points, context, 2, none);
    ASSERT_EQ(windows.size(), 5u);
    EXPECT_EQ(windows.front().start(), kHour);
    // 2400 seconds is 14:40. The running hour is now dropped, and the first window starts at
    // 15:00.
    context.now = kHour + Seconds(2400);
    windows = GoodTimeSection::windows(points, context, 2, none);
    EXPECT_EQ(windows.front().start(), kHour + Seconds(3600));
    // Windows may touch but not overlap: each starts no earlier than the one before it ends.
    for (std::size_t i = 1; i < windows.size(); ++i)
        EXPECT_GE(windows[i].start(), windows[i - 1].end());
}

TEST(OutlookCards, RainUVAndWind)
{
    std::vector<CombinedPoint> points;
    for (int i = 0; i < 30; ++i)
        points.push_back(hour(i));
    // The 25th hour after 14:00 is 15:00 tomorrow, the time the rain card names for its peak.
    points[25].rainChance = 65;
    points[25].rainMm = 3.26;
    auto cards = OutlookCards::cards(points, utcContext());
    ASSERT_EQ(cards.size(), 1u); // no UV, no wind: the rain card alone
    EXPECT_EQ(cards[0].headline, "Likely \u00b7 65%");
    EXPECT_EQ(cards[0].detail, "Tomorrow 15:00 \u00b7 3.3 mm total");
    EXPECT_EQ(cards[0].tone, Tone::warning);

    struct Chance {
        double chance;
        const char* headline;
        Tone tone;
    };
    // The limit of 30 is applied to the unrounded chance: 29.6 is "Unlikely" although it is
    // printed as 30%.
    for (const Chance& c : { Chance { 30, "Possible \u00b7 30%", Tone::warning },
             Chance { 29.6, "Unlikely \u00b7 max 30%", Tone::good } }) {
        points[25].rainChance = c.chance;
        cards = OutlookCards::cards(points, utcContext());
        EXPECT_EQ(cards[0].headline, c.headline);
        EXPECT_EQ(cards[0].tone, c.tone);
    }
    // An amount without a chance still makes a rain card. 0.05 mm is written as less than 0.1
    // rather than rounded to a figure.
    points[25].rainChance.reset();
    points[25].rainMm = 0.05;
    cards = OutlookCards::cards(points, utcContext());
    EXPECT_EQ(cards[0].headline, "No chance data");
    EXPECT_EQ(cards[0].detail, "<0.1 mm total");

    // UV 8, 9, 10.6, 7 from 15:00: a very high run 15:00–18:00 peaking at 11 (rounded).
    for (auto [i, uv] : { std::pair(1, 8.0), { 2, 9.0 }, { 3, 10.6 }, { 4, 7.0 } })
        points[std::size_t(i)].clearSkyUV = uv;
    cards = OutlookCards::cards(points, utcContext());
    ASSERT_EQ(cards.size(), 2u);
    // The hours at 15:00, 16:00 and 17:00 reach 8, and the 7 at 18:00 ends the run. The peak of
    // 10.6 is printed as 11 but is still "Very high"; it takes a true 11.0 to make it "Extreme".
    EXPECT_EQ(cards[1].headline, "Very high 15:00\u201318:00");
    EXPECT_EQ(cards[1].detail, "Peak 11 \u00b7 clear sky");
    points[3].clearSkyUV = 11.0;
    EXPECT_EQ(OutlookCards::cards(points, utcContext())[1].headline.substr(0, 7), "Extreme");
    // Changes just the hours that already have a UV value. None is high now, so the card gives the
    // rounded maximum without a time.
    for (auto& p : points)
        if (p.clearSkyUV)
            p.clearSkyUV = 5.5;
    EXPECT_EQ(OutlookCards::cards(points, utcContext())[1].headline, "Up to 6");

    // In miles per hour these are 3.4 and 15.2. The wind card comes last, so back() finds it
    // whether or not there is a UV card.
    points[10].windKph = 5.4;
    points[11].windKph = 24.5;
    cards = OutlookCards::cards(points, utcContext(true));
    EXPECT_EQ(cards.back().headline, "Up to 15 mph");
    EXPECT_EQ(cards.back().detail, "No gust data");
    // The tone changes at 50 km/h even when the card shows miles per hour. The time is that of the
    // gust, twelve hours after 14:00, while the average range comes from the mean winds.
    for (auto [gust, tone] : { std::pair(49.9, Tone::neutral), { 50.0, Tone::warning } }) {
        points[12].gustKph = gust;
        cards = OutlookCards::cards(points, utcContext(true));
        EXPECT_EQ(cards.back().tone, tone);
        EXPECT_EQ(cards.back().detail, "Tomorrow 02:00 \u00b7 avg 3\u201315 mph");
    }
    // A range with one end missing is a dash, not the end that is known.
    EXPECT_EQ(OutlookCards::windRangeText(std::nullopt, 10, utcContext()), "\u2014");
}

TEST(ObservedSection, TextsOfTheComparison)
{
    // The city before the slash and the country after the comma are both dropped, and "Arpt" is
    // written out.
    EXPECT_EQ(ObservedSection::shortStationName("Nairobi/Jomo Kenyatta Intl, KE"), "Jomo Kenyatta Intl");
    EXPECT_EQ(ObservedSection::shortStationName("Sion Arpt"), "Sion Airport");
    // Eight directions of 45° each, so north starts between 337° and 338°. The degrees are cut,
    // not rounded: 270.9 gives 270. 360 is kept as it is and still reads as north.
    for (auto [degrees, text] : { std::pair(0.0, "0° (N)"), { 90.0, "90° (E)" }, { 337.0, "337° (NW)" },
             { 338.0, "338° (N)" }, { 360.0, "360° (N)" }, { 270.9, "270° (W)" } })
        EXPECT_EQ(ObservedSection::compassText(degrees), text);
    // The input is in miles: 6.2 is just under 10 km and 10 is about 16. The flag adds "or more".
    EXPECT_EQ(ObservedSection::visibilityText(6.2, false), "10 km");
    EXPECT_EQ(ObservedSection::visibilityText(10, true), "16 km or more");
    // The lowest layer only, its base in feet as reported, with the digits grouped.
    for (auto [clouds, text] : { std::pair("BKN 1500 ft AGL \u00b7 OVC 3000 ft AGL", "Broken at 1,500 ft"),
             { "FEW 800 ft AGL", "Few clouds at 800 ft" }, { "OVC 12000 ft AGL", "Overcast at 12,000 ft" },
             { "SKC", "Clear" }, { "CAVOK", "CAVOK" }, { "OVX 200 ft AGL", "OVX 200 ft AGL" } })
        EXPECT_EQ(ObservedSection::cloudText(clouds), text);

    const auto imperial = utcContext(true);
    EXPECT_EQ(ObservedSection::temperatureDifference(10, 11, imperial), "\u22122°");
    // The difference is taken first and rounded afterwards: 0.2 is "same", although the two values
    // alone would show as 12° and 13°. Likewise 6 km/h is 3.7 mph and gives +4, where the rounded
    // speeds of 12 and 9 would give 3.
    EXPECT_EQ(ObservedSection::temperatureDifference(12.4, 12.6, utcContext()), "same");
    EXPECT_EQ(ObservedSection::windDifference(20, 14, utcContext()), "+6 km/h");
    EXPECT_EQ(ObservedSection::windDifference(20, 14, imperial), "+4 mph");

    AirportObservation observation;
    observation.stationName = "Zurich Airport, CH";
    observation.distanceMetres = 8000;
    observation.observedAt = kHour + Seconds(25 * 60);
    observation.temperatureC = 10;
    // Variable wind takes precedence over the direction set on the next line: the table shows
    // "Variable" and not 200°.
    observation.variableWind = true;
    observation.windDirection = 200;
    observation.clouds = "FEW 4000 ft AGL";
    observation.visibilityMiles = 6.2;
    const std::vector<CombinedPoint> points { hour(0, 11), hour(1, 12) };
    EXPECT_EQ(ObservedSection::matchingPoint(points, observation.observedAt)->time, kHour);
    // 14:30 is as far from 14:00 as from 15:00, and the earlier hour is taken; at 14:35 the later
    // one is nearer.
    EXPECT_EQ(ObservedSection::matchingPoint(points, kHour + Seconds(1800))->time, kHour);
    EXPECT_EQ(ObservedSection::matchingPoint(points, kHour + Seconds(35 * 60))->time, kHour + Seconds(3600));
    auto forecast = points[0];
    forecast.windDirection = 247.6;
    forecast.cloudPercent = 74.5;
    forecast.dewPointC = 5;
    const auto rows = ObservedSection::observationTable(observation, forecast, imperial);
    // The columns are name, observed, forecast and difference. A row with one side missing keeps a
    // dash there and leaves the difference empty.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], (std::array<std::string, 4> { "Temperature", "50°", "52°", "\u22122°" }));
    EXPECT_EQ(rows[1], (std::array<std::string, 4> { "Dew point", "\u2014", "41°", "" }));
    EXPECT_EQ(rows[3], (std::array<std::string, 4> { "Wind from", "Variable", "248°", "" }));
    // Visibility stays in kilometres even beside miles per hour.
    EXPECT_EQ(rows[4], (std::array<std::string, 4> { "Visibility", "10 km", "\u2014", "" }));
    EXPECT_EQ(rows[4][2], "\u2014");
    // The forecast's 74.5 is rounded up to 75, as the wind direction of 247.6 is to 248.
    EXPECT_EQ(rows[5], (std::array<std::string, 4> { "Cloud", "Few clouds at 4,000 ft", "75% cover", "" }));
    // Metric units leave the cloud base in feet too.
    EXPECT_EQ(ObservedSection::observationTable(observation, forecast, utcContext())[5][1], "Few clouds at 4,000 ft");
    EXPECT_EQ(ObservedSection::observedBadge(observation, utcContext())[1], "Zurich Airport, 8 km \u00b7 14:25");
    EXPECT_EQ(ObservedSection::emptyText(true), "No recent airport report");
    EXPECT_EQ(ObservedSection::emptyText(false), "Airport observations off");
}

TEST(AirQualitySection, BandsTextsAndBars)
{
    // Each value is tried against both the colour band and the category. The two do not always
    // change together: 151, 300 and 301 are all red but fall into three categories.
    struct Case {
        std::int64_t value;
        AirQualitySection::Band band;
        const char* category;
    };
    using B = AirQualitySection::Band;
    for (const Case& c : { Case { 50, B::green, "Good" }, Case { 51, B::yellow, "Moderate" },
             Case { 100, B::yellow, "Moderate" }, Case { 101, B::orange, "Unhealthy for sensitive groups" },
             Case { 150, B::orange, "Unhealthy for sensitive groups" }, Case { 151, B::red, "Unhealthy" },
             Case { 300, B::red, "Very unhealthy" }, Case { 301, B::red, "Hazardous" } }) {
        EXPECT_EQ(AirQualitySection::band(c.value), c.band) << c.value;
        const ProviderUSAirQualityIndex index { "open-meteo", c.value, "UTC", 0, 0 };
        EXPECT_EQ(index.category(), c.category) << c.value;
    }
    // Below 10 there is one decimal, from 10 on whole numbers.
    EXPECT_EQ(AirQualitySection::concentrationText(9.94), "9.9 \u00b5g/m\u00b3");
    EXPECT_EQ(AirQualitySection::concentrationText(10), "10 \u00b5g/m\u00b3");
    EXPECT_EQ(AirQualitySection::concentrationText(154.4), "154 \u00b5g/m\u00b3");

    AirQualityReading reading;
    reading.pm25 = 17.7;
    reading.o3 = 0;
    reading.co = 300;
    auto rows = AirQualitySection::pollutants(reading);
    // Carbon monoxide is set but gets no row. Ozone at 0 does get one, with an empty bar, because
    // zero is a reading and not a gap.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "PM2.5");
    // The bar is the share of a limit, for PM2.5 35.4: 17.7 / 35.4 = 0.5. Reaching the limit
    // exactly already counts as over.
    EXPECT_NEAR(rows[0].fill, 0.5, 1e-9);
    EXPECT_FALSE(rows[0].over);
    EXPECT_EQ(rows[1].name, "Ozone");
    EXPECT_EQ(rows[1].fill, 0);
    reading.pm25 = 35.4;
    reading.pm10 = 400;
    rows = AirQualitySection::pollutants(reading);
    EXPECT_TRUE(rows[0].over);
    EXPECT_EQ(rows[0].fill, 1);
    EXPECT_EQ(rows[1].name, "PM10");
    // The fill stops at 1, so a value far above the limit does not draw past the end of the bar.
    EXPECT_EQ(rows[1].fill, 1);

    EXPECT_FALSE(AirQualitySection::airQualitySubtitle(std::nullopt, utcContext()));
    reading.validAt = kHour;
    EXPECT_EQ(AirQualitySection::airQualitySubtitle(reading, utcContext()), "Air quality \u00b7 14:00");
    // A reported index puts its provider's name in front of the time in place of the general "Air
    // quality". Without any reading there is no subtitle at all.
    reading.reportedUSAirQuality = ProviderUSAirQualityIndex { "weathermetro", 42, "UTC", 0, 0 };
    EXPECT_EQ(AirQualitySection::airQualitySubtitle(reading, utcContext()), "WeatherMetro \u00b7 14:00");
    reading.reportedUSAirQuality->source = "open-meteo";
    EXPECT_EQ(AirQualitySection::providerLabel(reading.reportedUSAirQuality), "Open-Meteo");
}

TEST(WeatherPageFrame, StoredSettingsTitlesAndPrefix)
{
    // 48, 72 and 240 are the lengths the chart is shown with; other stored numbers, and none at
    // all, end up at 48.
    for (auto [stored, hours] : { std::pair(24.0, 48), { 72.0, 72 }, { 240.0, 240 }, { 48.5, 48 } })
        EXPECT_EQ(WeatherPageFrame::chartHours(stored), hours);
    EXPECT_EQ(WeatherPageFrame::chartHours(std::nullopt), 48);
    // Windows of 1 and 4 hours are kept, while 0 and 5, which lie outside the choices, become 2.
    for (auto [stored, hours] : { std::pair(0.0, 2), { 5.0, 2 }, { 1.0, 1 }, { 4.0, 4 } })
        EXPECT_EQ(WeatherPageFrame::windowHours(stored), hours);
    EXPECT_EQ(WeatherPageFrame::chartTitle(72), "Next 3 days");
    EXPECT_EQ(WeatherPageFrame::chartTitle(240), "Next 10 days");
    EXPECT_EQ(WeatherPageFrame::chartTitle(48), "Next 48 hours");
    std::vector<CombinedPoint> points;
    for (int i = 0; i < 100; ++i)
        points.push_back(hour(i));
    // From 14:00 exactly, 72 hours take 72 points and leave out the one at the far end. From 14:20
    // the running hour is kept and the end moves past another full hour, which makes 73.
    EXPECT_EQ(WeatherPageFrame::chartPoints(points, kHour, 72).size(), 72u);
    EXPECT_EQ(WeatherPageFrame::chartPoints(points, kNow, 72).size(), 73u);
}

TEST(WeatherPageFrame, RecentObservationBorders)
{
    AirportObservation observation;
    observation.distanceMetres = 50000;
    struct Case {
        double age;
        double distance;
        bool shown;
    };
    // Ages are in seconds and distances in metres. A report 90 minutes old and 50 km away is still
    // shown, but not one a minute older or 100 m further. A negative age is a report from the
    // future: four minutes ahead is accepted, six is not.
    for (const Case& c : { Case { 5400, 50000, true }, Case { 5460, 1000, false }, Case { -240, 1000, true },
             Case { -360, 1000, false }, Case { 60, 50100, false } }) {
        observation.observedAt = kNow - Seconds(c.age);
        observation.distanceMetres = c.distance;
        EXPECT_EQ(WeatherPageFrame::recentObservation(observation, kNow).has_value(), c.shown) << c.age;
    }
}

// Washington's NWS forecast with its alerts: the caption names the feed and the alerts are listed.
TEST(WeatherPageFrame, WashingtonCaptionAlertsAndDetails)
{
    const auto nws = washingtonNWS();
    // A minute after the fetch, 16:01 in Washington, so the caption's 16:00 is the time of the
    // fetch and not the current time.
    const Date now = nws.fetchedAt + Seconds(60);
    auto context = pagefixtures::context(kWashington, "America/New_York", now);
    EXPECT_EQ(WeatherPageFrame::caption({ nws }, context), "Updated 16:00 \u00b7 1 source \u00b7 NWS alerts");
    EXPECT_EQ(WeatherPageFrame::captionTooltip({ nws }, now).rfind("US National Weather Service. Agreement", 0), 0u);
    const auto alerts = WeatherPageFrame::activeAlerts({ nws }, now);
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].title.find("Flood Watch") != std::string::npos, true);
    // An alert is over at the very moment it expires. The list is empty then, so the second watch
    // has ended by that time too.
    EXPECT_TRUE(WeatherPageFrame::activeAlerts({ nws }, alerts[0].expires).empty());
    // A stale forecast is blended by the page but named by nothing in the caption.
    EXPECT_EQ(WeatherPageFrame::caption(
                  { nws }, pagefixtures::context(kWashington, "America/New_York", now + Seconds(3 * 86400))),
        "0 sources \u00b7 no alerts feed");

    const auto points = WeatherBlend::combine({ nws }, now, 240);
    ASSERT_FALSE(points.empty());
    // A copy of the first blended hour with its values overwritten, so the expected texts do not
    // hang on what the sample holds.
    auto first = points.front();
    first.humidity = 0.625;
    first.windKph = 14;
    first.temperature = 7.2;
    first.apparentTemperature = std::nullopt;
    // Without an apparent temperature the feels-like part is missing, not the air's 7°.
    EXPECT_EQ(WeatherPageFrame::currentDetails(first, context), "Feels \u2014 \u00b7 Wind 14 km/h \u00b7 Humidity 63%");
    // A missing humidity drops its part of the line, whereas a missing feels-like value keeps its
    // place with a dash. Humidity is a fraction: 0.625 was shown as 63%.
    first.humidity.reset();
    first.apparentTemperature = 3.6;
    EXPECT_EQ(WeatherPageFrame::currentDetails(first, context), "Feels 4\u00b0 \u00b7 Wind 14 km/h");
}

} // namespace page_sections_tests
} // namespace tallyvane
