#include <gtest/gtest.h>

#include <map>

#include "MeterCore/MeterError.h"
#include "WeatherCore/WeatherKeys.h"

using namespace tallyvane;

namespace {
// The store's contract in memory, to check the key rules; the real keyring is tested with the
// Linux readers.
class MemorySecretStore final : public SecretStore {
public:
    std::map<std::pair<std::string, std::string>, std::string> items;
    bool refuse = false;

    std::optional<std::string> read(std::string_view service, std::string_view account) override
    {
        const auto it = items.find({ std::string(service), std::string(account) });
        return it == items.end() ? std::nullopt : std::optional(it->second);
    }
    void replace(std::string_view service, std::string_view account, std::string_view secret) override
    {
        if (refuse)
            throw MeterError::unavailable("refused");
        items[{ std::string(service), std::string(account) }] = std::string(secret);
    }
    void remove(std::string_view service, std::string_view account) override
    {
        items.erase({ std::string(service), std::string(account) });
    }
};
} // namespace

TEST(WeatherKeys, OneSecretPerSourceUnderTheWeatherKeyService)
{
    MemorySecretStore store;
    for (const auto source : { WeatherSource::weatherAPI, WeatherSource::pirateWeather, WeatherSource::visualCrossing })
        EXPECT_FALSE(WeatherKeys::hasKey(store, source));

    WeatherKeys::save(store, "first", WeatherSource::weatherAPI);
    WeatherKeys::save(store, "pirate", WeatherSource::pirateWeather);
    WeatherKeys::save(store, "second", WeatherSource::weatherAPI);
    EXPECT_EQ(WeatherKeys::key(store, WeatherSource::weatherAPI), "second");
    EXPECT_EQ(store.items.size(), 2u);
    EXPECT_TRUE(store.items.contains({ "Tallyvane weather key", "pirateWeather" }));

    WeatherKeys::remove(store, WeatherSource::pirateWeather);
    WeatherKeys::remove(store, WeatherSource::visualCrossing);
    EXPECT_FALSE(WeatherKeys::hasKey(store, WeatherSource::pirateWeather));
    EXPECT_EQ(WeatherKeys::key(store, WeatherSource::weatherAPI), "second");
}

TEST(WeatherKeys, BytesThatAreNotUtf8ReadAsNoKey)
{
    MemorySecretStore store;
    store.items[{ "Tallyvane weather key", "visualCrossing" }] = std::string("\xC3\x28", 2);
    EXPECT_EQ(WeatherKeys::key(store, WeatherSource::visualCrossing), std::nullopt);
    EXPECT_FALSE(WeatherKeys::hasKey(store, WeatherSource::visualCrossing));
}

TEST(WeatherKeys, ARefusedSaveKeepsTheFormerKey)
{
    MemorySecretStore store;
    WeatherKeys::save(store, "kept", WeatherSource::pirateWeather);
    store.refuse = true;
    EXPECT_THROW(WeatherKeys::save(store, "new", WeatherSource::pirateWeather), MeterError);
    EXPECT_EQ(WeatherKeys::key(store, WeatherSource::pirateWeather), "kept");
}
