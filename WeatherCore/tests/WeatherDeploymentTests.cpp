/*
 * These tests check how deployment settings and stored keys together decide which weather sources
 * are offered and where air quality data comes from. Most of them build a small settings map and
 * an in-memory key store and pass both in, so they do not depend on the build. The last test
 * leaves the settings out and thereby pins those of the build itself.
 */
#include <gtest/gtest.h>

#include "WeatherCore/WeatherDeployment.h"
#include "WeatherCore/WeatherKeys.h"
#include "WeatherCore/tests/MemorySecretStore.h"

using namespace tallyvane;
namespace deployment = tallyvane::WeatherDeployment;
using Format = AirQualityConnector::Format;

namespace {
// The sources that need neither a switch nor a key. Tests compare against the whole set, so an
// extra source fails them as well as a lacking one.
const std::set<WeatherSource> kAutomatic { WeatherSource::metNorway, WeatherSource::brightSky, WeatherSource::nws,
    WeatherSource::gfs, WeatherSource::openMeteo };
} // namespace

TEST(WeatherDeployment, NoSwitchesDeployOnlyTheAutomaticSources)
{
    MemorySecretStore keys;
    const deployment::Info none;
    EXPECT_FALSE(deployment::weatherKitEnabled(none));
    EXPECT_FALSE(deployment::weatherAPIConnector(none));
    EXPECT_FALSE(deployment::airQualityConnector(none));
    // The format has a default of its own, even where there is no endpoint and so no connector.
    EXPECT_EQ(deployment::airQualityProvider(none), Format::camsHourlyHistory);
    EXPECT_EQ(deployment::deployedSources(keys, none), kAutomatic);
}

TEST(WeatherDeployment, WeatherKitSwitch)
{
    // A setting is either text or a boolean. As text, "yes" in any case turns the switch on;
    // "true", "1" and a leading space do not.
    const std::pair<deployment::Value, bool> cases[] { { std::string("yes"), true }, { std::string("Yes"), true },
        { std::string("YES"), true }, { std::string("true"), false }, { std::string("1"), false },
        { std::string(" yes"), false }, { false, false }, { true, true } };
    for (const auto& [value, on] : cases) {
        const deployment::Info info { { std::string(deployment::kWeatherKitEnabled), value } };
        EXPECT_EQ(deployment::weatherKitEnabled(info), on);
        MemorySecretStore keys;
        EXPECT_EQ(deployment::deployedSources(keys, info).contains(WeatherSource::apple), on);
    }
}

TEST(WeatherDeployment, RefusedEndpointsGiveNoConnector)
{
    MemorySecretStore keys;
    // In turn: no https, a query, no text, a user name, and something that is no URL.
    for (const char* endpoint : { "http://example.com/weather", "https://example.com/weather?key=1", "",
             "https://user@example.com/", "not a url" }) {
        const deployment::Info info { { std::string(deployment::kWeatherAPIEndpoint), std::string(endpoint) },
            { std::string(deployment::kAirQualityEndpoint), std::string(endpoint) } };
        EXPECT_FALSE(deployment::weatherAPIConnector(info)) << endpoint;
        EXPECT_FALSE(deployment::airQualityConnector(info)) << endpoint;
        EXPECT_FALSE(deployment::deployedSources(keys, info).contains(WeatherSource::weatherAPI)) << endpoint;
    }
    // A boolean where an address is expected counts as no endpoint.
    const deployment::Info typed { { std::string(deployment::kWeatherAPIEndpoint), true } };
    EXPECT_FALSE(deployment::weatherAPIConnector(typed));
    // A stored key deploys the source by itself, although these settings still give no connector.
    keys.replace(WeatherKeys::kService, "weatherAPI", "0123456789abcdef");
    EXPECT_TRUE(deployment::deployedSources(keys, typed).contains(WeatherSource::weatherAPI));
}

TEST(WeatherDeployment, AirQualityProviderAndConnector)
{
    const auto info = [](const char* provider) {
        deployment::Info result { { std::string(deployment::kAirQualityEndpoint),
            std::string("https://aq.example.net/v1/air") } };
        // With a null provider the entry is left out altogether, which is not the same as an empty
        // text.
        if (provider)
            result.emplace(std::string(deployment::kAirQualityProvider), std::string(provider));
        return result;
    };
    EXPECT_EQ(deployment::airQualityProvider(info("open-meteo")), Format::openMeteo);
    EXPECT_EQ(deployment::airQualityProvider(info("weathermetro")), Format::weatherMetro);
    // Unlike the WeatherKit switch, the provider's name is compared with its case, so this
    // spelling falls back to the default.
    EXPECT_EQ(deployment::airQualityProvider(info("Open-Meteo")), Format::camsHourlyHistory);
    const auto connector = deployment::airQualityConnector(info(nullptr));
    ASSERT_TRUE(connector);
    EXPECT_EQ(connector->format, Format::camsHourlyHistory);

    const deployment::Info withEndpoint { { std::string(deployment::kWeatherAPIEndpoint),
        std::string("https://forecast.example.net/weatherapi") } };
    MemorySecretStore keys;
    // The reverse of the key case above: the endpoint is enough and the store stays empty.
    EXPECT_TRUE(deployment::deployedSources(keys, withEndpoint).contains(WeatherSource::weatherAPI));
}

TEST(WeatherDeployment, StoredKeysDeployTheirSourcesOnTheNextCall)
{
    MemorySecretStore keys;
    const deployment::Info none;
    WeatherKeys::save(keys, "pirate-key-0123456789", WeatherSource::pirateWeather);
    // The set is worked out from the store at each call, so a saved or removed key counts without
    // a restart.
    auto sources = deployment::deployedSources(keys, none);
    EXPECT_TRUE(sources.contains(WeatherSource::pirateWeather));
    EXPECT_FALSE(sources.contains(WeatherSource::visualCrossing));
    EXPECT_FALSE(sources.contains(WeatherSource::gdps));
    WeatherKeys::remove(keys, WeatherSource::pirateWeather);
    EXPECT_EQ(deployment::deployedSources(keys, none), kAutomatic);
}

TEST(WeatherDeployment, ThisBuildShowsOpenMeteoAirQualityAndNoWeatherKit)
{
    // Called without settings, these functions use the build's own, so a changed build setting
    // shows up here.
    EXPECT_FALSE(deployment::weatherKitEnabled());
    EXPECT_FALSE(deployment::weatherAPIConnector());
    EXPECT_EQ(deployment::airQualityProvider(), Format::openMeteo);
    const auto connector = deployment::airQualityConnector();
    ASSERT_TRUE(connector);
    EXPECT_EQ(connector->host(), "air-quality-api.open-meteo.com");
    MemorySecretStore keys;
    EXPECT_EQ(deployment::deployedSources(keys), kAutomatic);
}
