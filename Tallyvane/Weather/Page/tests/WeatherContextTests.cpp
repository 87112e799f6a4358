/*
 * Checks how a weather context turns raw values and instants into what a page shows: temperature
 * and wind texts in the chosen units, daylight, the night spans behind a chart, and day-and-time
 * labels. Instants are built in UTC and handed to a context that holds a place, a zone and a
 * present, so local results come from the context alone. Night spans also need a SolarMemo, which
 * the caller owns and passes to each call; it carries sun times from one call to the next. The
 * expected spans are checked against isDaylight of the same context.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Tallyvane/Weather/Page/tests/PageFixtures.h"
#include "Tallyvane/Weather/SolarMemo.h"
#include "Tallyvane/Weather/Widgets/WeatherContext.h"

namespace tallyvane {
namespace weather_context_tests {

using namespace pagefixtures;

Date utcDate(int y, int mo, int d, int h, int mi = 0)
{
    return Calendar::utc().instant(y, mo, d, h, mi);
}

TEST(WeatherContext, ConvertsAndWritesUnits)
{
    WeatherContext metric;
    WeatherContext imperial;
    imperial.temperatureUnit = TemperatureUnit::fahrenheit;
    imperial.windUnit = WindSpeedUnit::milesPerHour;
    struct Case {
        double celsius;
        const char* metric;
        const char* imperial;
    };
    // Rounding comes after conversion, with halves going away from zero: -0.5 gives -1°, while
    // 20.5 °C is 68.9 °F and gives 69°. -0.4 must read 0°, without a minus sign.
    for (const Case& c : { Case { -40, "-40°", "-40°" }, Case { 0, "0°", "32°" }, Case { 100, "100°", "212°" },
             Case { -0.4, "0°", "31°" }, Case { -0.5, "-1°", "31°" }, Case { 20.5, "21°", "69°" },
             Case { 21.5, "22°", "71°" } }) {
        EXPECT_EQ(metric.temperatureText(c.celsius), c.metric) << c.celsius;
        EXPECT_EQ(imperial.temperatureText(c.celsius), c.imperial) << c.celsius;
    }
    EXPECT_DOUBLE_EQ(imperial.windSpeed(100), 100 / 1.609344); // the international mile
    // 100 / 1.609344 is about 62.14, so the text rounds while windSpeed keeps the fraction.
    EXPECT_EQ(imperial.windText(100), "62 mph");
    EXPECT_EQ(metric.windText(100), "100 km/h");
    EXPECT_EQ(metric.windText(std::nullopt), "\u2014");
    EXPECT_EQ(imperial.windText(std::nullopt), "\u2014");
    EXPECT_EQ(metric.windUnitLabel(), "km/h");
    EXPECT_EQ(imperial.windUnitLabel(), "mph");
}

TEST(WeatherContext, WithoutPlaceEveryInstantIsDayAndNoNightIsShaded)
{
    WeatherContext context;
    context.calendar = Calendar::utc();
    SolarMemo memo;
    // Midnight is chosen on purpose: without a place even this hour counts as day.
    EXPECT_TRUE(context.isDaylight(utcDate(2026, 1, 1, 0)));
    EXPECT_TRUE(context.nightSpans(utcDate(2026, 1, 1, 0), utcDate(2026, 1, 5, 0), memo).empty());
}

TEST(WeatherContext, NightSpansRunFromSunsetToSunriseCutToTheRange)
{
    SolarMemo memo;
    const auto berlin = context(kBerlin, "Europe/Berlin", utcDate(2025, 9, 18, 0));
    const Date start = utcDate(2025, 9, 18, 0); // 02:00 local, in the night
    // The range runs from 02:00 to 02:00 local two days later, so it holds the rest of one night,
    // a whole night and the start of a third.
    const auto spans = berlin.nightSpans(start, start + Seconds(48 * 3600), memo);
    ASSERT_GE(spans.size(), 2u);
    ASSERT_LE(spans.size(), 3u);
    EXPECT_EQ(spans.front().first, start); // clipped, not the previous sunset
    for (const auto& [from, to] : spans) {
        EXPECT_LT(from, to);
        EXPECT_FALSE(berlin.isDaylight(from + (to - from) / 2));
    }
    // The strict comparison demands daylight between neighbours: spans are in order and neither
    // overlap nor touch.
    for (std::size_t i = 1; i < spans.size(); ++i)
        EXPECT_LT(spans[i - 1].second, spans[i].first);
    EXPECT_TRUE(berlin.nightSpans(start, start, memo).empty());

    // A Sydney night in January is short: sunset after 20:00, sunrise before 06:00.
    const auto sydney = context(kSydney, "Australia/Sydney", utcDate(2026, 1, 15, 0));
    const auto summer = sydney.nightSpans(utcDate(2026, 1, 15, 0), utcDate(2026, 1, 17, 0), memo);
    ASSERT_FALSE(summer.empty());
    // Only nights wholly inside the range are measured, since a clipped one could be shorter than
    // 8 hours.
    for (const auto& [from, to] : summer)
        if (from > utcDate(2026, 1, 15, 0) && to < utcDate(2026, 1, 17, 0)) {
            EXPECT_GT((to - from).count(), 8 * 3600);
            EXPECT_LT((to - from).count(), 10 * 3600);
            EXPECT_GE(sydney.calendar.hour(from), 20);
            EXPECT_LE(sydney.calendar.hour(to), 6);
        }
}

// The chart's nights are the place's own, whatever zone the computer is set to: an instant is
// shaded exactly when the sun is down at the place (a few minutes' slack at each crossing).
TEST(WeatherContext, NightSpansFollowThePlacesSunInAnyZone)
{
    const Place honolulu { "Honolulu", 21.3069, -157.8583 }; // UTC-10
    const Place longyearbyen { "Longyearbyen", 78.2232, 15.6267 };
    const Place mcmurdo { "McMurdo", -77.846, 166.676 };
    struct Row {
        Place place;
        const char* zone;
        Date start;
        std::size_t nights; // begun and ended inside the three days
    };
    for (const auto& row : { Row { kSydney, "UTC", utcDate(2026, 1, 15, 0), 3 },
             Row { kSydney, "America/New_York", utcDate(2026, 1, 15, 5), 3 },
             Row { kSydney, "Europe/Berlin", utcDate(2026, 7, 1, 0), 3 },
             Row { honolulu, "UTC", utcDate(2026, 3, 1, 0), 3 },
             Row { honolulu, "Asia/Tokyo", utcDate(2026, 3, 1, 0), 3 },
             Row { honolulu, "Australia/Sydney", utcDate(2026, 9, 1, 0), 3 },
             Row { longyearbyen, "America/Los_Angeles", utcDate(2026, 12, 20, 0), 0 }, // polar night
             Row { longyearbyen, "Asia/Tokyo", utcDate(2026, 6, 20, 0), 0 }, // midnight sun
             Row { mcmurdo, "Europe/Berlin", utcDate(2026, 12, 20, 0), 0 },
             Row { mcmurdo, "UTC", utcDate(2026, 6, 20, 0), 0 } }) {
        SolarMemo memo;
        // The qualified name is needed because the new variable already hides the function context
        // in its own initialiser.
        const auto context = pagefixtures::context(row.place, row.zone, row.start);
        const Date end = row.start + Seconds(72 * 3600);
        const auto spans = context.nightSpans(row.start, end, memo);
        SCOPED_TRACE(row.place.name + " seen in " + row.zone);
        std::size_t inside = 0;
        for (const auto& [from, to] : spans) {
            EXPECT_LT(from, to);
            // A whole night may last 16 hours at most. A span touching either end of the range
            // gets 72 hours more, because a polar night fills the whole range.
            EXPECT_LE((to - from).count(), 16 * 3600 + (from == row.start || to == end ? 72 * 3600 : 0));
            inside += from > row.start && to < end;
        }
        // One night fewer than listed is accepted, but none more. Adding 1 on the left avoids
        // nights - 1, which would wrap around for the unsigned 0 of the polar rows.
        EXPECT_GE(inside + 1, row.nights);
        EXPECT_LE(inside, row.nights);
        for (Date t = row.start; t < end; t += Seconds(600)) {
            // Spans are half-open: the instant of sunset is shaded, that of sunrise is not.
            const bool shaded = std::any_of(
                spans.begin(), spans.end(), [&](const auto& span) { return span.first <= t && t < span.second; });
            // Samples less than 300 seconds from a span's end are skipped; with 600-second steps
            // that drops at most one sample per crossing.
            const auto near = [&](const auto& span) {
                return std::abs((t - span.first).count()) < 300 || std::abs((t - span.second).count()) < 300;
            };
            if (std::none_of(spans.begin(), spans.end(), near)) {
                EXPECT_EQ(shaded, !context.isDaylight(t)) << unixSeconds(t);
            }
        }
    }
}

// Redrawing the same chart asks the sun search nothing new: its times are remembered per day.
TEST(WeatherContext, NightSpansOfARedrawComeFromTheMemo)
{
    SolarMemo memo;
    const auto berlin = context(kBerlin, "Europe/Berlin", utcDate(2025, 9, 18, 0));
    const Date start = utcDate(2025, 9, 18, 0);
    const auto first = berlin.nightSpans(start, start + Seconds(240 * 3600), memo);
    const auto searches = memo.computations();
    // Ten days from 02:00 on the 18th end at 02:00 on the 28th, so the 17th to the 28th make
    // twelve local days, within the bound.
    EXPECT_LE(searches, 13u); // one search per day from the day before to the end
    for (int redraw = 0; redraw < 5; ++redraw)
        EXPECT_EQ(berlin.nightSpans(start, start + Seconds(240 * 3600), memo), first);
    // Equal spans alone would also pass if the times were searched again; the unchanged count
    // shows that they were not.
    EXPECT_EQ(memo.computations(), searches);
}

TEST(WeatherContext, DayTimeLabelSaysTodayTomorrowOrTheWeekday)
{
    // 14:30 UTC on Sat 2026-01-10 is 03:30 on Sunday the 11th in Apia (UTC+13).
    const Date now = utcDate(2026, 1, 10, 14, 30);
    const auto apia = context(kApia, "Pacific/Apia", now);
    EXPECT_EQ(apia.dayTimeLabel(now - Seconds(1800)), "Today 03:00");
    EXPECT_EQ(apia.dayTimeLabel(utcDate(2026, 1, 10, 22)), "Today 11:00");
    EXPECT_EQ(apia.dayTimeLabel(utcDate(2026, 1, 11, 12)), "Tomorrow 01:00");
    // This instant shares its UTC date with now, yet in Apia it falls on the 10th, so the day must
    // be compared in the place's zone.
    EXPECT_EQ(apia.dayTimeLabel(utcDate(2026, 1, 10, 5)), "Sat 18:00"); // yesterday evening
    EXPECT_EQ(apia.dayTimeLabel(utcDate(2026, 1, 12, 12)), "Tue 01:00");

    // Adelaide in summer is UTC+10:30.
    const auto adelaide = context(kAdelaide, "Australia/Adelaide", now);
    EXPECT_EQ(adelaide.dayTimeLabel(now), "Today 01:00");
    EXPECT_EQ(adelaide.dayTimeLabel(utcDate(2026, 1, 10, 13, 0)), "Sat 23:30");
    // 13:30 UTC plus 10:30 is exactly midnight, which already belongs to the new day.
    EXPECT_EQ(adelaide.dayTimeLabel(utcDate(2026, 1, 11, 13, 30)), "Tomorrow 00:00");
}

} // namespace weather_context_tests
} // namespace tallyvane
