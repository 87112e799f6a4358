#include <QLocale>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "MeterCore/AppFiles.h"
#include "MeterCore/MeterError.h"
#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Tallyvane/Model/AppWeatherClient.h"
#include "Tallyvane/Model/LocaleTime.h"
#include "WeatherCore/GlobalCache.h"
#include "WeatherCore/WeatherServiceConfiguration.h"
#include "WeatherCore/tests/MemorySecretStore.h"

namespace tallyvane {
namespace {

// The public models' cool-down, read back from the cache folder, names its end as the user's
// locale writes a short time: "1:20 PM" under English (United States), not a fixed 24-hour clock.
TEST(AppWeatherClient, ACoolDownEndsAtTheLocalesShortTime)
{
    const auto folder = makeTemporaryFolder("app-weather-client-");
    const std::string host = WeatherServiceConfiguration {}.gfsHost;
    GlobalCache cache;
    const Date until = Clock::system().now() + Seconds(600);
    cache.retryAfter[host] = until;
    AppFiles::writeBytes(nlohmann::json(cache).dump(), folder / "global-weather.json");

    const auto client = makeAppWeatherClient(folder, Clock::system(), std::make_shared<MemorySecretStore>());
    // Read back, so the fetch below ends at the cool-down and sends nothing.
    ASSERT_TRUE(client->global().cache().retryAfter.contains(host));
    ASSERT_GT(client->global().cache().retryAfter.at(host), Clock::system().now());
    const QLocale former;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    std::string sentence;
    try {
        client->global().fetchData("https://" + host + "/cgi-bin/filter", until, [](std::string_view) {});
    } catch (const MeterError& error) {
        sentence = error.sentence();
    }
    QLocale::setDefault(former);
    const std::string shown = LocaleTime::shortTime(until, QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_TRUE(shown.ends_with(" AM") || shown.ends_with(" PM")) << shown;
    EXPECT_EQ(sentence, "Public weather service is cooling down until " + shown);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace tallyvane
