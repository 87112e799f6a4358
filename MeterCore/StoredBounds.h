#pragma once

#include <cstdint>
#include <string_view>

// What a stored quantity may be. Each bound is used twice: by the parser that takes the value in
// from outside (a log line, a service's answer, the kernel), which refuses a value beyond it, and by
// the reader that loads the stored file back, which sets aside a file holding one. So nothing the
// program writes is refused by its own next start.
namespace tallyvane::StoredBounds {

// The dates a stored record may hold: the years the program can show, 1970 to 9999.
inline constexpr double kEarliestUnixSeconds = 0;
inline constexpr double kLatestUnixSeconds = 253'402'300'800; // 10000-01-01

constexpr bool isStorableDate(double unixSeconds)
{
    return unixSeconds >= kEarliestUnixSeconds && unixSeconds < kLatestUnixSeconds;
}

// What a stored total may be: never negative, and never more than a day can hold.
enum class Total {
    bytes, // also bytes a second: a 400 Gbit/s link for a day is 4.3e15, below 2^53
    tokens, // a thousand times the heaviest day seen
    percent, // of a core (a thousand cores), an allowance or a share
    duration, // seconds or milliseconds: no longer than the years a date may hold, in milliseconds
    count, // of samples or records
};

constexpr double maximumOf(Total total)
{
    switch (total) {
    case Total::bytes:
        return 9'007'199'254'740'992.0;
    case Total::tokens:
        return 1e12;
    case Total::percent:
        return 100'000;
    case Total::duration:
        return kLatestUnixSeconds * 1000;
    case Total::count:
        return 9'007'199'254'740'992.0;
    }
    return 0;
}

constexpr bool isStorableTotal(double value, Total total)
{
    return value >= 0 && value <= maximumOf(total);
}

// A sum of `count` values, each such a total.
constexpr bool isStorableSum(double sum, Total total, double count)
{
    return count >= 0 && sum >= 0 && sum <= maximumOf(total) * count;
}

// What one reading of a machine gauge may be: bytes, bytes a second, a percent, a temperature or a
// signal in dBm, of either sign; and a sum of `count` of them.
inline constexpr double kMaxGaugeMagnitude = 9'007'199'254'740'992.0;

// The gauges whose readings a real machine bounds more tightly, by the family their key begins with:
// memory in bytes within a 48-bit address space (256 TiB), CPU in percent of a thousand cores, load
// in runnable tasks (Linux has at most 2^22 of them).
struct GaugeFamilyBound {
    std::string_view prefix;
    double magnitude;
};
inline constexpr GaugeFamilyBound kGaugeFamilyBounds[] = {
    { "memory.", 281'474'976'710'656.0 },
    { "cpu.", 100'000 },
    { "load.", 4'194'304 },
};

constexpr double maximumGaugeMagnitude(std::string_view metric)
{
    for (const auto& family : kGaugeFamilyBounds)
        if (metric.starts_with(family.prefix))
            return family.magnitude;
    return kMaxGaugeMagnitude;
}

constexpr bool isStorableGauge(std::string_view metric, double value)
{
    const double bound = maximumGaugeMagnitude(metric);
    return value >= -bound && value <= bound;
}

// The samplers record a gauge or an application's use once every few seconds; a bucket of `seconds`
// holding more than ten readings a second was not written by this program.
inline constexpr double kMaxSamplesPerSecond = 10;
constexpr double maximumSamples(double seconds)
{
    return seconds > 0 ? seconds * kMaxSamplesPerSecond : 0;
}

constexpr bool isStorableGaugeSum(std::string_view metric, double sum, double count)
{
    const double bound = maximumGaugeMagnitude(metric);
    return count >= 0 && sum >= -bound * count && sum <= bound * count;
}

// The largest token count, as the integer the ledgers count in.
inline constexpr std::int64_t kMaxTokens = 1'000'000'000'000;
static_assert(double(kMaxTokens) == maximumOf(Total::tokens));

} // namespace tallyvane::StoredBounds
