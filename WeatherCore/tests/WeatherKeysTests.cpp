/*
 * Exercises saving, reading and removing weather provider keys against an in-memory secret store.
 * Each case starts with its own store, and some look at or alter its items directly to check the
 * stored layout and unusual contents. Failure is provoked through the store's refuse flag, so no
 * system key storage is involved.
 */
#include <gtest/gtest.h>

#include "MeterCore/MeterError.h"
#include "WeatherCore/WeatherKeys.h"
#include "WeatherCore/tests/MemorySecretStore.h"

using namespace tallyvane;

TEST(WeatherKeys, OneSecretPerSourceUnderTheWeatherKeyService)
{
    MemorySecretStore store;
    for (const auto source : { WeatherSource::weatherAPI, WeatherSource::pirateWeather, WeatherSource::visualCrossing })
        EXPECT_FALSE(WeatherKeys::hasKey(store, source));

    WeatherKeys::save(store, "first", WeatherSource::weatherAPI);
    WeatherKeys::save(store, "pirate", WeatherSource::pirateWeather);
    // Saving again for the same source replaces the entry, which is why two items remain after
    // three saves.
    WeatherKeys::save(store, "second", WeatherSource::weatherAPI);
    EXPECT_EQ(WeatherKeys::key(store, WeatherSource::weatherAPI), "second");
    EXPECT_EQ(store.items.size(), 2u);
    // Entries are found by this exact service name and the source's raw name. Changing either
    // would leave keys that are already stored unreachable.
    EXPECT_TRUE(store.items.contains({ "Tallyvane weather key", "pirateWeather" }));

    WeatherKeys::remove(store, WeatherSource::pirateWeather);
    // Nothing was saved for this source, so removal of an absent key must pass quietly.
    WeatherKeys::remove(store, WeatherSource::visualCrossing);
    EXPECT_FALSE(WeatherKeys::hasKey(store, WeatherSource::pirateWeather));
    EXPECT_EQ(WeatherKeys::key(store, WeatherSource::weatherAPI), "second");
}

TEST(WeatherKeys, BytesThatAreNotUtf8ReadAsNoKey)
{
    MemorySecretStore store;
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is not a continuation byte. The item is put
    // in directly so that the reading side alone is tested.
    store.items[{ "Tallyvane weather key", "visualCrossing" }] = std::string("\xC3\x28", 2);
    EXPECT_EQ(WeatherKeys::key(store, WeatherSource::visualCrossing), std::nullopt);
    EXPECT_FALSE(WeatherKeys::hasKey(store, WeatherSource::visualCrossing));
}

TEST(WeatherKeys, ARefusedSaveKeepsTheFormerKey)
{
    MemorySecretStore store;
    WeatherKeys::save(store, "kept", WeatherSource::pirateWeather);
    // Set after the first save, which has to succeed for there to be a former key to keep.
    store.refuse = true;
    EXPECT_THROW(WeatherKeys::save(store, "new", WeatherSource::pirateWeather), MeterError);
    EXPECT_EQ(WeatherKeys::key(store, WeatherSource::pirateWeather), "kept");
}
