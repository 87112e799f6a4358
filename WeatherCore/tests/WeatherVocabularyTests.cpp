/*
 * Pins the fixed vocabulary of the weather types: raw values, titles, symbols, provider columns
 * and the text a key check shows. Loops over the published lists send each raw value through its
 * parser and back, while literal expectations hold the spelling itself. Raw-value lookup is strict
 * about case, whereas the free-text condition lookup ignores it and picks one condition by keyword
 * priority. The settings test covers the clamping of the refresh interval and what counts as equal
 * settings. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "WeatherCore/WeatherCondition.h"
#include "WeatherCore/WeatherProviderKind.h"
#include "WeatherCore/WeatherSettings.h"

using namespace tallyvane;

TEST(WeatherProviderKind, ListedKindsLeavePirateWeatherOutAndEndWithNws)
{
    EXPECT_EQ(kWeatherProviderKindList.size(), 13u);
    EXPECT_EQ(kWeatherProviderKindList.back(), WeatherProviderKind::nws);
    EXPECT_EQ(std::count(
                  kWeatherProviderKindList.begin(), kWeatherProviderKindList.end(), WeatherProviderKind::pirateWeather),
        0);
    // The round-trip loop below walks only the list, so the kind left out of it needs its own
    // check that its raw value still parses.
    EXPECT_EQ(weatherProviderKindFromRawValue("pirateWeather"), WeatherProviderKind::pirateWeather);
    EXPECT_EQ(weatherProviderKindFromRawValue("openMeteo"), WeatherProviderKind::openMeteo);
    // One capital letter is enough to get nullopt: the lookup compares exactly and does not fall
    // back to a default kind.
    EXPECT_EQ(weatherProviderKindFromRawValue("OpenMeteo"), std::nullopt);
    for (const auto kind : kWeatherProviderKindList)
        EXPECT_EQ(weatherProviderKindFromRawValue(rawValue(kind)), kind);
}

TEST(WeatherProviderKind, CatalogueColumns)
{
    EXPECT_EQ(modelFamily(WeatherProviderKind::metNorway), WeatherModelFamily::ecmwf);
    EXPECT_EQ(modelFamily(WeatherProviderKind::nws), WeatherModelFamily::noaa);
    EXPECT_EQ(modelFamily(WeatherProviderKind::openMeteoEnsemble), WeatherModelFamily::metOffice);
    EXPECT_EQ(modelFamily(WeatherProviderKind::pirateWeather), WeatherModelFamily::unknown);
    EXPECT_DOUBLE_EQ(baseWeight(WeatherProviderKind::weatherKit), 1.0);
    EXPECT_DOUBLE_EQ(baseWeight(WeatherProviderKind::pirateWeather), 0.68);
    EXPECT_EQ(displayName(WeatherProviderKind::openMeteoEnsemble), "UKMO MOGREPS Ensemble");
    EXPECT_TRUE(isNationalWeatherService(WeatherProviderKind::nws));
    EXPECT_FALSE(isNationalWeatherService(WeatherProviderKind::metNorway));

    // For each listed kind, needing a key and having a sign-up address must go together. A new
    // keyed provider therefore has to be added to this set as well, or both expectations fail for
    // it.
    const std::set<WeatherProviderKind> keyed { WeatherProviderKind::openWeather, WeatherProviderKind::visualCrossing,
        WeatherProviderKind::weatherAPI, WeatherProviderKind::tomorrowIO, WeatherProviderKind::googleWeather };
    for (const auto kind : kWeatherProviderKindList) {
        EXPECT_EQ(requiresAPIKey(kind), keyed.contains(kind)) << rawValue(kind);
        EXPECT_EQ(signUpURL(kind).has_value(), keyed.contains(kind)) << rawValue(kind);
        if (const auto url = signUpURL(kind)) {
            EXPECT_TRUE(url->starts_with("https://")) << *url;
        }
    }
    // The loop above never reaches this kind because it is not in the list, so both answers are
    // checked by hand.
    EXPECT_FALSE(requiresAPIKey(WeatherProviderKind::pirateWeather));
    EXPECT_FALSE(signUpURL(WeatherProviderKind::pirateWeather));

    const auto& defaults = defaultEnabledProviders();
    EXPECT_EQ(defaults.size(), 7u);
    for (const auto kind : defaults)
        EXPECT_FALSE(requiresAPIKey(kind)) << rawValue(kind);
}

TEST(WeatherModelFamily, RawValuesAreCaseNames)
{
    EXPECT_EQ(kAllWeatherModelFamilies.size(), 13u);
    for (const auto family : kAllWeatherModelFamilies)
        EXPECT_EQ(weatherModelFamilyFromRawValue(rawValue(family)), family);
    // The round trip above would pass with any consistent spelling; this literal fixes the actual
    // text.
    EXPECT_EQ(rawValue(WeatherModelFamily::dwdICON), "dwdICON");
    EXPECT_EQ(weatherModelFamilyFromRawValue("ECMWF"), std::nullopt);
}

TEST(APIKeyCheckStatus, LabelsDetailsAndEquality)
{
    // A stub that ignores its date, so the expected text depends on neither time zone nor locale.
    const auto shortTime = [](Date) { return std::string("14:05"); };
    const Date at = dateFromUnixSeconds(1'700'000'000);
    EXPECT_EQ(APIKeyCheckStatus::valid(at).label(), "Working");
    EXPECT_EQ(APIKeyCheckStatus::valid(at).detail(shortTime), "Checked 14:05");
    EXPECT_EQ(APIKeyCheckStatus::missing().detail(shortTime), "Enter an API key.");
    // States with nothing to add return nullopt rather than an empty string.
    EXPECT_EQ(APIKeyCheckStatus::checking().detail(shortTime), std::nullopt);
    EXPECT_EQ(APIKeyCheckStatus::notChecked().detail(shortTime), std::nullopt);
    EXPECT_EQ(APIKeyCheckStatus::invalid("Key refused.").detail(shortTime), "Key refused.");
    EXPECT_EQ(APIKeyCheckStatus::invalid("Key refused.").label(), "Not working");
    // Equality takes in the message, not just the kind of status, so two refusals with different
    // reasons are different values.
    EXPECT_NE(APIKeyCheckStatus::invalid("a"), APIKeyCheckStatus::invalid("b"));
    EXPECT_EQ(APIKeyCheckStatus::valid(at), APIKeyCheckStatus::valid(at));
}

// One row of the table below: the free text given and the single condition it must produce.
struct ConditionCase {
    const char* text;
    WeatherCondition expected;
};

class WeatherConditionFromText : public testing::TestWithParam<ConditionCase> { };

TEST_P(WeatherConditionFromText, FirstKeywordInOrderDecides)
{
    // The text is streamed so that a failing row names itself.
    EXPECT_EQ(weatherConditionFromText(GetParam().text), GetParam().expected) << GetParam().text;
}

// Rows that contain several keywords fix their priority. "Thunderstorm with heavy rain" gives
// thunderstorm, "rain and snow" gives snow, and "Sunny with showers" gives rain, so the sunny
// keyword must not be tried first. Spelling matters too: "lightrainshowers_night" is drizzle, yet
// "Light rain" with a space is plain rain. Empty text and words without a keyword, such as
// "Breezy", end as unknown. Reordering the keyword checks can break these rows even when each
// keyword still works alone.
INSTANTIATE_TEST_SUITE_P(Keywords, WeatherConditionFromText,
    testing::Values(ConditionCase { "Thunderstorm with heavy rain", WeatherCondition::thunderstorm },
        ConditionCase { "heavyrainshowers_day", WeatherCondition::heavyRain },
        ConditionCase { "lightrainshowers_night", WeatherCondition::drizzle },
        ConditionCase { "Light rain", WeatherCondition::rain },
        ConditionCase { "rain and snow", WeatherCondition::snow },
        ConditionCase { "Heavy snow", WeatherCondition::snow },
        ConditionCase { "sleetshowers", WeatherCondition::sleet },
        ConditionCase { "Partly cloudy", WeatherCondition::partlyCloudy },
        ConditionCase { "fair_day", WeatherCondition::partlyCloudy },
        ConditionCase { "Mostly Sunny", WeatherCondition::clear },
        ConditionCase { "Sunny with showers", WeatherCondition::rain },
        ConditionCase { "Overcast", WeatherCondition::cloudy }, ConditionCase { "Mist", WeatherCondition::fog },
        ConditionCase { "Windy", WeatherCondition::windy }, ConditionCase { "", WeatherCondition::unknown },
        ConditionCase { "Breezy", WeatherCondition::unknown },
        ConditionCase { "THUNDER", WeatherCondition::thunderstorm },
        ConditionCase { "CLEARSKY", WeatherCondition::clear }, ConditionCase { "Drizzle", WeatherCondition::drizzle }));

TEST(WeatherCondition, TitlesSymbolsAndRawValues)
{
    // The second argument is true for day and false for night.
    EXPECT_EQ(symbolName(WeatherCondition::partlyCloudy, true), "cloud.sun.fill");
    EXPECT_EQ(symbolName(WeatherCondition::partlyCloudy, false), "cloud.moon.fill");
    EXPECT_EQ(symbolName(WeatherCondition::rain, true), "cloud.rain.fill");
    EXPECT_EQ(symbolName(WeatherCondition::rain, false), "cloud.rain.fill");
    EXPECT_EQ(title(WeatherCondition::heavyRain), "Heavy Rain");
    EXPECT_EQ(rawValue(WeatherCondition::heavyRain), "heavyRain");
    EXPECT_EQ(weatherConditionFromRawValue("HeavyRain"), std::nullopt);
    for (const auto c : kAllWeatherConditions) {
        EXPECT_EQ(weatherConditionFromRawValue(rawValue(c)), c);
        // Only the clear-sky classes change at night.
        const bool changes
            = c == WeatherCondition::clear || c == WeatherCondition::mostlyClear || c == WeatherCondition::partlyCloudy;
        // Comparing the inequality with the flag tests both directions: the three classes must
        // have two symbols, and every other condition must keep the same one.
        EXPECT_EQ(symbolName(c, true) != symbolName(c, false), changes) << rawValue(c);
        // The free-text lookup does not yield mostlyClear even when given that condition's own raw
        // value, so it cannot stand in for weatherConditionFromRawValue when reading raw values
        // back.
        EXPECT_NE(weatherConditionFromText(rawValue(c)), WeatherCondition::mostlyClear);
    }
}

TEST(WeatherSettings, RefreshIntervalIsHeldToItsBounds)
{
    // Builds settings that differ only in the minutes, so a comparison of two results turns on
    // that one field.
    const auto make = [](long long minutes) {
        return WeatherSettings(TemperatureUnit::celsius, WindSpeedUnit::kilometersPerHour, std::nullopt, false, false,
            12, 16, minutes, defaultEnabledProviders(), WeatherSettings::currentProviderCatalogVersion, true, false,
            true, false);
    };
    // Pairs of given and kept minutes around both ends of the range 30 to 180: 29 is raised to 30,
    // 31 stays, 181 drops to 180, and a negative value is treated like any other that is too low.
    const std::pair<long long, long long> cases[] { { 0, 30 }, { 29, 30 }, { 30, 30 }, { 31, 31 }, { 180, 180 },
        { 181, 180 }, { -5, 30 } };
    for (const auto& [given, kept] : cases)
        EXPECT_EQ(make(given).refreshIntervalMinutes, kept) << given;
    EXPECT_EQ(make(45), make(45));
    // Both values lie inside the bounds and stay distinct. With 0 and 29 the settings would
    // compare equal, since each is held to 30.
    EXPECT_NE(make(45), make(46));

    // The same kinds are inserted back to front. A std::set orders by key, so insertion order must
    // leave no trace in the comparison of a and b below.
    std::set<WeatherProviderKind> reversed;
    for (auto it = kWeatherProviderKindList.rbegin(); it != kWeatherProviderKindList.rend(); ++it)
        reversed.insert(*it);
    auto a = make(60);
    auto b = make(60);
    a.enabledProviders = { kWeatherProviderKindList.begin(), kWeatherProviderKindList.end() };
    b.enabledProviders = reversed;
    EXPECT_EQ(a, b);
}

TEST(WeatherUnits, RawValuesTitlesAndSymbols)
{
    EXPECT_EQ(temperatureUnitFromRawValue("celsius"), TemperatureUnit::celsius);
    EXPECT_EQ(temperatureUnitFromRawValue("Celsius"), std::nullopt);
    EXPECT_EQ(symbol(TemperatureUnit::fahrenheit), "F");
    EXPECT_EQ(title(TemperatureUnit::celsius), "Celsius");
    EXPECT_EQ(windSpeedUnitFromRawValue("kilometersPerHour"), WindSpeedUnit::kilometersPerHour);
    // Only the exact raw value parses; a common abbreviation is rejected, and the display symbol
    // "km/h" is a separate text.
    EXPECT_EQ(windSpeedUnitFromRawValue("kph"), std::nullopt);
    EXPECT_EQ(symbol(WindSpeedUnit::kilometersPerHour), "km/h");
    EXPECT_EQ(title(WindSpeedUnit::milesPerHour), "Miles per hour");
    // The order of these lists is part of what is tested: the Fahrenheit and miles per hour
    // entries come first.
    EXPECT_EQ(kAllTemperatureUnits.front(), TemperatureUnit::fahrenheit);
    EXPECT_EQ(kAllWindSpeedUnits.front(), WindSpeedUnit::milesPerHour);
}
