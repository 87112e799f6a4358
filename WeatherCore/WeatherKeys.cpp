/*
 * Reads, replaces and removes per-source keys in the secret store, which is passed in on each
 * call.
 */
#include "WeatherCore/WeatherKeys.h"

#include "MeterCore/Utf8Text.h"

namespace tallyvane::WeatherKeys {

std::optional<std::string> key(SecretStore& store, WeatherSource source)
{
    auto bytes = store.read(kService, rawValue(source));
    // Replacing invalid sequences changes the text only if there were some, so equality proves
    // valid UTF-8.
    if (!bytes || Utf8Text::replacingInvalid(*bytes) != *bytes)
        return std::nullopt;
    return bytes;
}

bool hasKey(SecretStore& store, WeatherSource source)
{
    // Stored bytes that key rejects count as no key here too.
    return key(store, source).has_value();
}

void save(SecretStore& store, std::string_view key, WeatherSource source)
{
    store.replace(kService, rawValue(source), key);
}

void remove(SecretStore& store, WeatherSource source)
{
    store.remove(kService, rawValue(source));
}

} // namespace tallyvane::WeatherKeys
