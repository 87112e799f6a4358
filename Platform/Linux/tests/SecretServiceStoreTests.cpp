#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <libsecret/secret.h>

#include "MeterCore/MeterError.h"
#include "Platform/Linux/SecretServiceStore.h"
#include "WeatherCore/WeatherKeys.h"

using namespace tallyvane;

// These run only under run-with-keyring.sh, which gives them a private session bus with a fresh
// keyring ("running") or with no Secret Service ("absent").
namespace {
std::string_view keyringMode()
{
    const char* mode = std::getenv("TALLYVANE_TEST_KEYRING");
    return mode ? mode : "";
}

// The D-Bus object paths of the keyring's items for the service and account, searched
// independently of the store under test.
std::vector<std::string> itemPaths(const char* service, const char* account)
{
    static const SecretSchema kAnyName { "any", SECRET_SCHEMA_DONT_MATCH_NAME,
        { { "service", SECRET_SCHEMA_ATTRIBUTE_STRING }, { "account", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING } },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr };
    GError* error = nullptr;
    GList* items = secret_password_search_sync(
        &kAnyName, SECRET_SEARCH_ALL, nullptr, &error, "service", service, "account", account, nullptr);
    if (error) {
        g_error_free(error);
        return { "<search failed>" };
    }
    std::vector<std::string> paths;
    for (GList* item = items; item; item = item->next)
        paths.emplace_back(G_IS_DBUS_PROXY(item->data) ? g_dbus_proxy_get_object_path(G_DBUS_PROXY(item->data)) : "?");
    g_list_free_full(items, g_object_unref);
    return paths;
}

int itemCount(const char* service, const char* account)
{
    return static_cast<int>(itemPaths(service, account).size());
}
} // namespace

TEST(SecretServiceStoreKeyring, KeysRoundTripReplaceAndStayApart)
{
    if (keyringMode() != "running")
        GTEST_SKIP() << "needs the private keyring of run-with-keyring.sh";
    SecretServiceStore store;
    EXPECT_FALSE(WeatherKeys::hasKey(store, WeatherSource::weatherAPI));

    WeatherKeys::save(store, "wa-key-1", WeatherSource::weatherAPI);
    WeatherKeys::save(store, "pirate-key", WeatherSource::pirateWeather);
    WeatherKeys::save(store, "wa-key-2", WeatherSource::weatherAPI);
    EXPECT_EQ(WeatherKeys::key(store, WeatherSource::weatherAPI), "wa-key-2");
    EXPECT_EQ(WeatherKeys::key(store, WeatherSource::pirateWeather), "pirate-key");
    EXPECT_FALSE(WeatherKeys::hasKey(store, WeatherSource::visualCrossing));

    WeatherKeys::remove(store, WeatherSource::pirateWeather);
    WeatherKeys::remove(store, WeatherSource::visualCrossing); // none stored: silent
    EXPECT_FALSE(WeatherKeys::hasKey(store, WeatherSource::pirateWeather));
    EXPECT_EQ(WeatherKeys::key(store, WeatherSource::weatherAPI), "wa-key-2");

    // Bytes are kept as given, so a stored non-UTF-8 value reads as no key.
    store.replace(WeatherKeys::kService, "visualCrossing", std::string("\xFF\xFE", 2));
    EXPECT_EQ(store.read(WeatherKeys::kService, "visualCrossing"), std::string("\xFF\xFE", 2));
    EXPECT_FALSE(WeatherKeys::hasKey(store, WeatherSource::visualCrossing));
}

TEST(SecretServiceStoreKeyring, ReplacingLeavesOneItem)
{
    if (keyringMode() != "running")
        GTEST_SKIP() << "needs the private keyring of run-with-keyring.sh";
    SecretServiceStore store;
    for (int i = 0; i < 3; ++i)
        store.replace("Tallyvane test", "one", "value " + std::to_string(i));
    store.replace("Tallyvane test", "two", "other");
    EXPECT_EQ(itemCount("Tallyvane test", "one"), 1);
    EXPECT_EQ(store.read("Tallyvane test", "one"), "value 2");
    store.remove("Tallyvane test", "one");
    EXPECT_EQ(itemCount("Tallyvane test", "one"), 0);
    EXPECT_EQ(store.read("Tallyvane test", "two"), "other");
}

// A save replaces the secret of the same item in one call: deleting first and adding again would
// leave one item too, but a new one, and a refused add would lose the key in between.
TEST(SecretServiceStoreKeyring, ReplacingKeepsTheItemInPlace)
{
    if (keyringMode() != "running")
        GTEST_SKIP() << "needs the private keyring of run-with-keyring.sh";
    SecretServiceStore store;
    WeatherKeys::save(store, "first-key-0123456789", WeatherSource::visualCrossing);
    const auto before = itemPaths("Tallyvane weather key", "visualCrossing");
    ASSERT_EQ(before.size(), 1U);
    WeatherKeys::save(store, "second-key-0123456789", WeatherSource::visualCrossing);
    EXPECT_EQ(itemPaths("Tallyvane weather key", "visualCrossing"), before);
    EXPECT_EQ(WeatherKeys::key(store, WeatherSource::visualCrossing), "second-key-0123456789");
    WeatherKeys::remove(store, WeatherSource::visualCrossing);
}

TEST(SecretServiceStoreNoKeyring, ReadsFailSoftAndSavingSaysWhy)
{
    if (keyringMode() != "absent")
        GTEST_SKIP() << "needs the keyring-less bus of run-with-keyring.sh";
    SecretServiceStore store;
    EXPECT_FALSE(WeatherKeys::hasKey(store, WeatherSource::weatherAPI));
    WeatherKeys::remove(store, WeatherSource::weatherAPI);
    try {
        WeatherKeys::save(store, "secret-value", WeatherSource::weatherAPI);
        FAIL() << "saving without a keyring succeeded";
    } catch (const MeterError& error) {
        EXPECT_EQ(error.kind(), MeterError::Kind::unavailable);
        EXPECT_NE(error.sentence().find("No keyring is available"), std::string::npos) << error.sentence();
        EXPECT_EQ(error.sentence().find("secret-value"), std::string::npos);
    }
}
