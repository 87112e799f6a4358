#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MeterCore/BoundedHTTP.h"
#include "MeterCore/Date.h"

// How long a weather answer may be served, and how long a refusing server asks us to wait.
namespace tallyvane::HttpFreshness {

// Answers are persisted: no cool-down a server asks for may last longer than a day, so a hostile
// or broken header cannot silence a source for ever. Also the bound of cool-downs read back.
inline constexpr Seconds kLongestRetryAfter { 86'400 };

// The whole text read as a decimal number ("120", "1.5"); no value for anything else.
std::optional<double> decimalNumber(std::string_view text);

// "Cache-Control" lower-cased, split at commas, trimmed, empty pieces dropped.
std::vector<std::string> directives(const HttpResponse& response);

// Until when the answer is fresh: now for "no-cache"; else now + max(max-age − Age, 0); else the
// "Expires" date; else now + the caller's time-to-live. A lifetime the server states is capped at
// a day.
Date expiry(const HttpResponse& response, Date now, double timeToLiveSeconds);

// Whether the answer must not be kept.
bool isNoStore(const HttpResponse& response);

// The delay "Retry-After" asks for, as seconds or as an HTTP date, clamped to at most a day. A
// negative, non-finite or unreadable value counts as absent, so the caller's floor applies; a
// persisted cool-down can therefore never silence a host for ever.
std::optional<Seconds> retryAfter(const HttpResponse& response, Date now);

// Cool-downs read back from a file, each ended at most kLongestRetryAfter after now, so a damaged
// or hostile file cannot lock a host or URL out for longer than a fresh refusal could.
void clampCoolDowns(std::map<std::string, Date>& coolDowns, Date now);

} // namespace tallyvane::HttpFreshness
