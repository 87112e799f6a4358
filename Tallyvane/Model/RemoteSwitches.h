#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "MeterCore/BoundedHTTP.h"
#include "MeterCore/Date.h"

namespace tallyvane {
class DefaultsStore;
}

// One switch read from a small remote document, at most once a day: whether the Apple Weather
// source may make calls. A build names the document at configure time
// (-DTALLYVANE_REMOTE_CONFIG_URL=https://…); the default build names none, fetches nothing and
// keeps the source on.
namespace tallyvane::RemoteSwitches {

inline constexpr std::string_view kAppleWeatherKey = "remote.appleWeather";
inline constexpr std::string_view kCheckedAtKey = "remote.checkedAt";
// The document must be shorter than 16,384 bytes.
inline constexpr std::int64_t kMaxDocumentBytes = 16'383;
inline constexpr double kCheckIntervalSeconds = 86'400;
// A failed check is stored this far back, so the next one is due an hour later.
inline constexpr double kFailureSetBackSeconds = 82'800;
// Time-outs of the document's request.
inline constexpr std::chrono::milliseconds kTimeout { 15'000 };

// This build's document address; none in the default build.
std::optional<std::string> configURL();
// An address as a build may name it: absolute https with a host and no user; none otherwise.
std::optional<std::string> validURL(std::string_view text);

// The stored switch; on when absent or not a Boolean.
bool appleWeatherEnabled(const DefaultsStore& defaults);
// Whether a check is due: no check time stored, one later than now, or one a day or more ago.
bool isDue(const DefaultsStore& defaults, Date now);

struct Check {
    bool succeeded = false;
    std::optional<bool> appleWeather; // the document's Boolean, when it holds one
};

// Fetches the document through BoundedHTTP: https, that host only, no redirects, 16,383 bytes,
// 15 s. Any failure (transport, status other than 200, size, JSON that is not an object) is an
// unsuccessful check, never an exception. Blocking; any thread.
Check fetch(BoundedHTTP& http, const std::string& url, std::stop_token stop = {});
// Stores a check's outcome: the switch and now after a success, now less 23 h after a failure.
void record(DefaultsStore& defaults, const Check& check, Date now);

} // namespace tallyvane::RemoteSwitches
