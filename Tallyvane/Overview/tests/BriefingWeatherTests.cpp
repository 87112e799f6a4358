#include <gtest/gtest.h>

#include <functional>

#include "Tallyvane/Overview/tests/BriefingFixture.h"
#include "WeatherCore/SolarCycle.h"

namespace tallyvane {
namespace {

using namespace briefingfixture;
using Tone = OverviewBriefing::Tone;

// 72 hourly points of one current forecast from the hour holding `now`, dry, calm and without UV
// unless `shape` says otherwise (it gets the hour's index).
SourceForecast forecast(Date now, const std::function<void(int, ForecastPoint&)>& shape = {})
{
    SourceForecast result;
    result.source = WeatherSource::metNorway;
    result.fetchedAt = now;
    const auto first = wholeHour(now);
    for (int i = 0; i < 72; ++i) {
        ForecastPoint point;
        point.time = first + hours(i);
        point.temperature = 20;
        point.condition = "partly cloudy";
        point.rainChance = 0;
        point.clearSkyUV = 0;
        if (shape)
            shape(i, point);
        result.points.push_back(point);
    }
    return result;
}

PublicWeatherAlert alert(std::string title, Date expires)
{
    PublicWeatherAlert result;
    result.title = std::move(title);
    result.expires = expires;
    return result;
}

TEST(BriefingWeather, SeriesFiguresAndPlace)
{
    FakeStores stores;
    stores.place = Place { "Springfield , Illinois, USA", 39.8, -89.6 };
    stores.forecasts = { forecast(stores.now, [](int i, ForecastPoint& p) {
        p.gustKph = i < 24 ? 10.0 + i : 90.0;
        p.rainChance = i == 5 ? 30.0 : 0.0;
    }) };
    const auto brief = stores.build();
    EXPECT_EQ(brief.place, "Springfield ");
    ASSERT_TRUE(brief.current);
    EXPECT_EQ(brief.current->time, local(2026, 6, 10, 14));
    EXPECT_EQ(brief.hours.size(), 7u);
    EXPECT_EQ(brief.hours[1].time, local(2026, 6, 10, 16));
    EXPECT_EQ(brief.nextHours.size(), 8u);
    EXPECT_EQ(brief.gustMax, 33); // the 24th hour, not the gusts beyond
    EXPECT_EQ(brief.rainNext6Peak, 30);
    EXPECT_EQ(brief.rainChip, "Up to 30%") << "not dry beside a 30 % hour";
    EXPECT_EQ(brief.rainHours, 12);
    ASSERT_TRUE(brief.today);
    EXPECT_EQ(brief.weatherVerdict, (OverviewBriefing::Verdict { "Fine \u00b7 partly cloudy", Tone::good }));
    // Sun times at the place: today's sunset is still ahead at 14:30, the next sunrise is tomorrow's.
    ASSERT_TRUE(brief.sunset && brief.sunrise);
    EXPECT_TRUE(newYork().isSameDay(*brief.sunset, stores.now));
    EXPECT_GT(*brief.sunrise, stores.now);
    EXPECT_TRUE(newYork().isSameDay(*brief.sunrise, stores.now + hours(24)));
}

TEST(BriefingWeather, WithoutAPlaceNoSunTimesWhateverTheForecast)
{
    FakeStores stores;
    stores.forecasts = { forecast(stores.now) };
    const auto brief = stores.build();
    EXPECT_EQ(brief.place, "");
    EXPECT_FALSE(brief.sunset || brief.sunrise);
    stores.place = Place { "Springfield", 39.8, -89.6 };
    stores.now = local(2026, 6, 10, 23, 0);
    stores.forecasts = { forecast(stores.now) };
    EXPECT_FALSE(stores.build().sunset); // already set today
}

// The sun line names the place's own events, as the weather dropdown does, wherever the user's
// zone puts its calendar day: the sunset while the sun is up there, then the next sunrise.
TEST(BriefingWeather, SunTimesFollowThePlaceNotTheUsersDay)
{
    const struct {
        const char* name;
        Place place;
        Date now;
        bool sunset;
        bool sunrise;
    } cases[] = {
        // 23:30 in New York is 12:30 in Tokyo: its sunset lies in New York's next calendar day.
        { "afternoon far east", Place { "Tokyo", 35.68, 139.69 }, local(2026, 6, 10, 23, 30), true, true },
        // 04:00 before dawn at home: only the sunrise comes next.
        { "before dawn", Place { "Springfield", 39.8, -89.6 }, local(2026, 6, 11, 4, 0), false, true },
        { "polar night", Place { "Troms\u00f8", 69.65, 18.96 }, local(2026, 12, 20, 12, 0), false, false },
        { "polar day", Place { "Troms\u00f8", 69.65, 18.96 }, local(2026, 6, 20, 12, 0), false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeStores stores;
        stores.place = c.place;
        stores.now = c.now;
        stores.forecasts = { forecast(stores.now) };
        const auto brief = stores.build();
        const auto events = SolarCycle::crossings(c.now, c.now + hours(24), c.place.latitude, c.place.longitude);
        EXPECT_EQ(brief.sunset.has_value(), c.sunset);
        EXPECT_EQ(brief.sunrise.has_value(), c.sunrise);
        // The first event named is the dropdown's chip.
        if (!events.empty()) {
            EXPECT_EQ(events.front().rise ? brief.sunrise : brief.sunset, events.front().at);
        }
        if (brief.sunset && brief.sunrise) {
            EXPECT_LT(*brief.sunset, *brief.sunrise);
        }
    }
}

TEST(BriefingWeather, RainChipAndVerdictThresholds)
{
    const struct {
        int hour;
        double chance;
        std::string chip;
        std::string verdict;
    } cases[] = {
        { 0, 40, "Rain 2 PM \u00b7 40%", "Fine \u00b7 partly cloudy" },
        { 11, 49.5, "Rain 1 AM \u00b7 50%", "Fine \u00b7 partly cloudy" },
        { 5, 50, "Rain 7 PM \u00b7 50%", "Rain likely around 7 PM" },
        { 6, 50, "Rain 8 PM \u00b7 50%", "Fine \u00b7 partly cloudy" },
        { 12, 90, "Up to 40%", "Fine \u00b7 partly cloudy" },
    };
    for (const auto& c : cases) {
        FakeStores stores;
        stores.forecasts
            = { forecast(stores.now, [&](int i, ForecastPoint& p) { p.rainChance = i == c.hour ? c.chance : 39.9; }) };
        const auto brief = stores.build();
        EXPECT_EQ(plainSpaces(brief.rainChip), c.chip) << c.hour;
        EXPECT_EQ(plainSpaces(brief.weatherVerdict.text), c.verdict) << c.hour;
    }
}

// The rain verdict against the hours it judges (the first 12, which hold the 8 the card's strip
// shows): dry only when every hour has a chance below what the strip shows (20 %) and no rain
// amount of 0.2 mm; a chance it cannot judge is no verdict.
TEST(BriefingWeather, RainVerdictAgreesWithTheHours)
{
    const struct {
        const char* name;
        std::function<void(int, ForecastPoint&)> shape;
        int points;
        const char* chip;
    } cases[] = {
        { "all dry", {}, 72, "Dry next 12 h" },
        { "the hours of the report",
            [](int i, ForecastPoint& p) {
                p.rainChance = i == 3 ? 36 : i == 4 ? 29 : i == 5 ? 23 : 0;
            },
            72, "Up to 36%" },
        { "a chance the strip shows", [](int i, ForecastPoint& p) { p.rainChance = i == 7 ? 20 : 19.9; }, 72,
            "Up to 20%" },
        { "beyond the 12 hours", [](int i, ForecastPoint& p) { p.rainChance = i == 12 ? 80 : 0; }, 72,
            "Dry next 12 h" },
        { "an amount of rain", [](int i, ForecastPoint& p) { p.rainMm = i == 2 ? 0.2 : 0.0; }, 72, "Possible" },
        { "an hour without a chance",
            [](int i, ForecastPoint& p) {
                if (i == 4)
                    p.rainChance.reset();
            },
            72, "" },
        { "no chances at all", [](int, ForecastPoint& p) { p.rainChance.reset(); }, 72, "" },
        { "an amount without a chance",
            [](int, ForecastPoint& p) {
                p.rainChance.reset();
                p.rainMm = 1.0;
            },
            72, "Possible" },
        { "a short forecast", {}, 5, "Dry next 5 h" },
    };
    for (const auto& c : cases) {
        FakeStores stores;
        auto one = forecast(stores.now, c.shape);
        one.points.resize(std::size_t(c.points));
        stores.forecasts = { one };
        const auto brief = stores.build();
        EXPECT_EQ(brief.rainChip, c.chip) << c.name;
        EXPECT_EQ(brief.rainHours, std::min(c.points, 12)) << c.name;
    }
}

TEST(BriefingWeather, VerdictRulesInOrder)
{
    FakeStores stores;
    // Rain, gusts and high UV at once: an active alert wins; an expired one is skipped.
    const auto stormy = [](int i, ForecastPoint& p) {
        p.rainChance = 80;
        p.gustKph = 50;
        p.clearSkyUV = i == 1 ? 11.0 : 0.0;
    };
    auto withAlerts = forecast(stores.now, stormy);
    withAlerts.alerts = std::vector { alert("Old warning", stores.now), alert("Flood Watch", stores.now + hours(2)) };
    stores.forecasts = { withAlerts };
    EXPECT_EQ(stores.build().weatherVerdict, (OverviewBriefing::Verdict { "Flood Watch", Tone::bad }));

    // A UV run starting one hour ahead (peak exactly 11) comes next.
    stores.forecasts = { forecast(stores.now, stormy) };
    auto brief = stores.build();
    EXPECT_TRUE(brief.weatherVerdict.text.starts_with("UV extreme until ")) << brief.weatherVerdict.text;
    EXPECT_EQ(brief.weatherVerdict.tone, Tone::bad);

    stores.forecasts = { forecast(stores.now, [](int i, ForecastPoint& p) { p.clearSkyUV = i == 2 ? 9.0 : 0.0; }) };
    EXPECT_EQ(stores.build().weatherVerdict.text, "Fine \u00b7 partly cloudy"); // starts two hours ahead

    stores.forecasts = { forecast(stores.now, [](int i, ForecastPoint& p) { p.clearSkyUV = i < 3 ? 9.0 : 0.0; }) };
    brief = stores.build();
    EXPECT_TRUE(brief.weatherVerdict.text.starts_with("UV very high until ")) << brief.weatherVerdict.text;
    EXPECT_EQ(brief.weatherVerdict.tone, Tone::warn);

    stores.forecasts = { forecast(stores.now, [](int i, ForecastPoint& p) { p.gustKph = i == 23 ? 50.0 : 49.0; }) };
    EXPECT_EQ(stores.build().weatherVerdict, (OverviewBriefing::Verdict { "Strong gusts today", Tone::warn }));
    stores.forecasts = { forecast(stores.now, [](int, ForecastPoint& p) { p.gustKph = 49.9; }) };
    EXPECT_EQ(stores.build().weatherVerdict.tone, Tone::good);
}

TEST(BriefingWeather, TomorrowsUVWindowSpansTheFirstToTheLastHighHour)
{
    FakeStores stores;
    const auto tomorrow = local(2026, 6, 11, 0);
    stores.forecasts = { forecast(stores.now, [&](int, ForecastPoint& p) {
        const auto hour = newYork().hour(p.time);
        const bool isTomorrow = newYork().isSameDay(p.time, tomorrow);
        p.clearSkyUV = isTomorrow && (hour == 10 || hour == 14) ? 8.0 : isTomorrow && hour == 12 ? 7.0 : 2.0;
        if (isTomorrow && hour == 13)
            p.clearSkyUV = 10.6;
    }) };
    const auto brief = stores.build();
    ASSERT_TRUE(brief.uvTomorrowWindow);
    EXPECT_EQ(brief.uvTomorrowWindow->start, local(2026, 6, 11, 10));
    EXPECT_EQ(brief.uvTomorrowWindow->end, local(2026, 6, 11, 14));
    EXPECT_EQ(brief.uvTomorrowPeak, 10.6);
    EXPECT_TRUE(brief.attention.empty()); // 10.6 is not extreme
}

} // namespace
} // namespace tallyvane
