#include "MeterCore/CPUCounters.h"

#include <charconv>
#include <initializer_list>
#include <limits>
#include <vector>

namespace tallyvane::CPUCounters {

namespace {

struct Differences {
    std::array<double, 4> delta {};
    double total = 0;
};

std::optional<Differences> differences(std::span<const std::uint64_t> previous, std::span<const std::uint64_t> current)
{
    if (previous.size() != 4 || current.size() != 4)
        return std::nullopt;
    Differences result;
    for (std::size_t i = 0; i < 4; ++i) {
        if (current[i] < previous[i])
            return std::nullopt;
        result.delta[i] = double(current[i] - previous[i]);
        result.total += result.delta[i];
    }
    if (result.total == 0)
        return std::nullopt;
    return result;
}

} // namespace

std::optional<double> load(
    std::span<const std::uint64_t> previous, std::span<const std::uint64_t> current, int multiplier)
{
    const auto d = differences(previous, current);
    if (!d)
        return std::nullopt;
    return (d->delta[user] + d->delta[system] + d->delta[nice]) / d->total * 100 * multiplier;
}

std::optional<UserSystem> userSystemSplit(
    std::span<const std::uint64_t> previous, std::span<const std::uint64_t> current, double interval)
{
    // Negated so that NaN fails the bound.
    if (!(interval > 0 && interval < 15))
        return std::nullopt;
    const auto d = differences(previous, current);
    if (!d)
        return std::nullopt;
    return UserSystem { .user = (d->delta[user] + d->delta[nice]) * 100 / d->total,
        .system = d->delta[system] * 100 / d->total };
}

} // namespace tallyvane::CPUCounters
