#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "MeterCore/SecretStore.h"
#include "WeatherCore/WeatherSource.h"

namespace tallyvane::WeatherKeys {

// The user's own API keys of the keyed sources, one secret per source in the secret store:
// service "Tallyvane weather key", account the source's raw value. Nothing is cached, so a key
// saved or removed is seen by the next call.

inline constexpr std::string_view kService = "Tallyvane weather key";

// The stored key; no value when there is none, the store cannot be read, or the stored bytes are
// not UTF-8 text.
std::optional<std::string> key(SecretStore& store, WeatherSource source);
bool hasKey(SecretStore& store, WeatherSource source);
// Replaces the source's key in one step (a refused save keeps the former key); throws the
// store's MeterError.
void save(SecretStore& store, std::string_view key, WeatherSource source);
void remove(SecretStore& store, WeatherSource source);

} // namespace tallyvane::WeatherKeys
