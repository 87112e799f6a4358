/*
 * Checks how the condition texts of several forecasts are merged into one. Each text is classified
 * into a family, the weights of the contributors are added up per family, and the winning family
 * supplies the text of its contributor closest to the given temperature. The contributor closest
 * of all is the anchor and decides a tie. A low chance and amount of rain can overrule a wet
 * result, with the cloud cover then choosing the wording.
 */
#include <gtest/gtest.h>

#include "WeatherCore/WeatherBlend.h"
#include "WeatherCore/tests/ForecastFixtures.h"
#include "WeatherCore/tests/TestDates.h"

using namespace tallyvane;
using WeatherBlend::ConditionFamily;

TEST(ConditionFamily, ClassifiesByTheFirstKeyword)
{
    // Keywords are tried by rank and not by their place in the text: "Windy and Cloudy" is cloudy,
    // and "Thunderstorms and rain" is a thunderstorm. More specific words have to come before
    // general ones, or "Partly Sunny" would end up as clear. Spelling matters too: "lightrain" is
    // drizzle, while "Light Rain" is rain. A text without a known keyword gives no family and so
    // has no vote.
    const struct {
        const char* text;
        std::optional<ConditionFamily> family;
    } cases[] = {
        { "", std::nullopt },
        { "Unknown", std::nullopt },
        { "UNKNOWN", std::nullopt },
        { "cloudy_night_3", ConditionFamily::cloudy },
        { "Thunderstorms and rain", ConditionFamily::thunderstorm },
        { "Sleet", ConditionFamily::sleet },
        { "Snow Showers", ConditionFamily::snow },
        { "heavyrain", ConditionFamily::heavyRain },
        { "Heavy Rain", ConditionFamily::heavyRain },
        { "lightrain", ConditionFamily::drizzle },
        { "Light Rain", ConditionFamily::rain },
        { "Drizzle", ConditionFamily::drizzle },
        { "Chance Showers", ConditionFamily::rain },
        { "Patchy Fog", ConditionFamily::fog },
        { "Mist", ConditionFamily::fog },
        { "Partly Sunny", ConditionFamily::partlyCloudy },
        { "fair_day", ConditionFamily::partlyCloudy },
        { "Mostly Cloudy", ConditionFamily::cloudy },
        { "Overcast", ConditionFamily::cloudy },
        { "clearsky_day", ConditionFamily::clear },
        { "Sunny", ConditionFamily::clear },
        { "Windy and Cloudy", ConditionFamily::cloudy },
        { "Breezy wind", ConditionFamily::windy },
        { "symbol_41", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(WeatherBlend::classify(c.text), c.family) << c.text;
}

TEST(ConditionFamily, RawValues)
{
    // 0 and 10 are valid values, and the numbers just outside give an empty result instead of an
    // invalid enumerator.
    EXPECT_EQ(WeatherBlend::conditionFamilyFromRawValue(10), ConditionFamily::sleet);
    EXPECT_EQ(WeatherBlend::conditionFamilyFromRawValue(0), ConditionFamily::clear);
    EXPECT_FALSE(WeatherBlend::conditionFamilyFromRawValue(11));
    EXPECT_FALSE(WeatherBlend::conditionFamilyFromRawValue(-1));
    EXPECT_TRUE(WeatherBlend::isDry(ConditionFamily::windy));
    EXPECT_FALSE(WeatherBlend::isDry(ConditionFamily::drizzle));
}

namespace {

struct Contributor {
    double temperature;
    const char* condition;
    // A weight below 1 gives only part of a vote.
    double weight = 1;
};

struct VoteCase {
    const char* name;
    std::vector<Contributor> contributors;
    std::optional<double> rainChance;
    std::optional<double> rainMm;
    std::optional<double> cloud;
    // The temperature against which the contributors are measured to find the closest one.
    double temperature;
    std::string expected;
};

std::string vote(const VoteCase& c)
{
    // All contributors share one time, so only temperature, text and weight can make a difference.
    std::vector<ForecastPoint> points;
    std::vector<double> weights;
    for (const auto& contributor : c.contributors) {
        points.push_back(fixtures::point(utc(2026, 5, 1, 10), contributor.temperature, contributor.condition));
        weights.push_back(contributor.weight);
    }
    // Pointers are taken only once the points are complete, because a growing vector may move its
    // elements and leave earlier pointers dangling. They stay in the same order as the weights,
    // which are matched by index.
    std::vector<const ForecastPoint*> pointers;
    for (const auto& p : points)
        pointers.push_back(&p);
    return WeatherBlend::condition(pointers, weights, c.rainChance, c.rainMm, c.cloud, c.temperature);
}

} // namespace

TEST(ConditionVote, Cases)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // In the three-way tie at 11 degrees, cloudy, partly cloudy and clear have two votes each and
    // the anchor "Rain" has one. Clear has the lowest family value, and "Clear" at 16 is closer
    // than "Sunny" at 17. With half votes, rain reaches 0.5 + 0.5 and equals the 1 of "Cloudy", so
    // the anchor "Showers" at 11 decides. The dry override works at a rain chance of 20 but not at
    // 30, nor with 0.1 mm. Without cloud cover it takes the best dry vote, or "Cloudy" if there is
    // none.
    const VoteCase cases[] = {
        { "no contributors", {}, {}, {}, {}, 10, "Unknown" },
        { "nothing classifiable: closest text", { { 8, "Unknown" }, { 10.5, "" }, { 10.4, "symbol_x" } }, {}, {}, {},
            10, "symbol_x" },
        { "rain and cloud tie, the anchor is rain", { { 10, "Light rain" }, { 14, "Overcast" } }, {}, {}, {}, 10.5,
            "Light rain" },
        { "dry override by cloud cover 80", { { 10, "Light rain" }, { 14, "Overcast" } }, 20, 0, 80, 10.5, "Cloudy" },
        { "dry override by cloud cover 10", { { 10, "Light rain" }, { 14, "Overcast" } }, 20, 0, 10, 10.5, "Clear" },
        { "dry override by cloud cover 50", { { 10, "Light rain" }, { 14, "Overcast" } }, 20, 0, 50, 10.5,
            "Partly cloudy" },
        { "dry override without cloud cover", { { 10, "Light rain" }, { 14, "Overcast" } }, 20, 0, {}, 10.5,
            "Overcast" },
        { "rain chance 30 keeps the rain", { { 10, "Light rain" }, { 14, "Overcast" } }, 30, 0, 80, 10.5,
            "Light rain" },
        { "rain amount 0.1 keeps the rain", { { 10, "Light rain" }, { 14, "Overcast" } }, 20, 0.1, 80, 10.5,
            "Light rain" },
        { "dry override with no dry vote", { { 10, "Light rain" }, { 14, "Snow" } }, 20, {}, {}, 10.5, "Cloudy" },
        { "ties without the anchor: lower family",
            { { 10, "Rain" }, { 14, "Overcast" }, { 14, "Partly sunny" }, { 15, "Overcast" }, { 15, "Partly sunny" },
                { 17, "Sunny" }, { 16, "Clear" } },
            {}, {}, {}, 11, "Clear" },
        { "majority beats the anchor", { { 10, "Rain" }, { 15, "Mostly cloudy" }, { 14, "Cloudy" } }, {}, {}, {}, 10,
            "Cloudy" },
        { "half votes make a tie for the anchor", { { 10, "Rain", 0.5 }, { 11, "Showers", 0.5 }, { 15, "Cloudy" } }, {},
            {}, {}, 11, "Showers" },
        { "a NaN temperature is never the closest", { { nan, "Heavy rain" }, { 12, "Rain" }, { 13, "Drizzle" } }, {},
            {}, {}, 12, "Rain" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(vote(c), c.expected) << c.name;
}
