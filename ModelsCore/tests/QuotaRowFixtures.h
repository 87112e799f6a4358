#pragma once

#include <optional>
#include <string>

#include "ModelsCore/QuotaObservation.h"

namespace tallyvane::fixtures {

// 2024-06-10T06:13:20Z, a whole second.
inline constexpr double kBase = 1'718'000'000;

inline Date at(double offset)
{
    return dateFromUnixSeconds(kBase + offset);
}

// A confirmed, observed row of `provider`/`window` at base + `offset` seconds.
inline QuotaObservation row(double offset, double used, std::optional<double> resetOffset = std::nullopt,
    const std::string& window = "5 hours", const std::string& provider = "Claude")
{
    QuotaObservation result;
    result.provider = provider;
    result.window = window;
    result.used = used;
    result.observedAt = at(offset);
    result.fetchedAt = at(offset);
    if (resetOffset)
        result.reset = at(*resetOffset);
    result.confirmed = true;
    return result;
}

} // namespace tallyvane::fixtures
