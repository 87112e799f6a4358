/*
 * Turns the aggregate "cpu" line of /proc/stat text into four cumulative counters, and two such
 * readings into percentages. Both percentage functions go through one difference step that rejects
 * unusable pairs. No state is kept between calls, so the caller holds the earlier reading and
 * passes it first.
 */
#include "MeterCore/CPUCounters.h"
#include "MeterCore/Text.h"

#include <charconv>
#include <initializer_list>
#include <limits>
#include <vector>

namespace tallyvane::CPUCounters {

namespace {

// Ticks gained per counter, in the index order of Ticks; the total is above 0 in any value
// differences() returns.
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
        // Checked before the subtraction, which is unsigned and would wrap to a huge gain.
        if (current[i] < previous[i])
            return std::nullopt;
        result.delta[i] = double(current[i] - previous[i]);
        result.total += result.delta[i];
    }
    // Two identical readings end here, so the callers can divide by the total.
    if (result.total == 0)
        return std::nullopt;
    return result;
}

// The whitespace-separated fields of one line.
std::vector<std::string_view> fields(std::string_view line)
{
    std::vector<std::string_view> result;
    std::size_t position = 0;
    while (true) {
        position = line.find_first_not_of(" \t", position);
        if (position == std::string_view::npos)
            return result;
        // The last field has no blank after it; clamping npos to the line's size lets the next
        // search end the loop.
        const auto end = std::min(line.find_first_of(" \t", position), line.size());
        result.push_back(line.substr(position, end - position));
        position = end;
    }
}

std::optional<std::uint64_t> number(std::string_view text)
{
    return Text::integer<std::uint64_t>(text);
}

// No value when the sum does not fit, so a garbled line never wraps into a small counter.
std::optional<std::uint64_t> sum(std::initializer_list<std::uint64_t> parts)
{
    std::uint64_t result = 0;
    for (const auto part : parts) {
        if (part > std::numeric_limits<std::uint64_t>::max() - result)
            return std::nullopt;
        result += part;
    }
    return result;
}

std::optional<Ticks> fromCPULine(std::string_view line)
{
    const auto parts = fields(line);
    // "cpu" then user nice system idle iowait irq softirq steal guest guest_nice; old kernels
    // stop after idle, later fields count as 0 then.
    if (parts.size() < 5)
        return std::nullopt;
    std::array<std::uint64_t, 8> value {};
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const auto parsed = number(parts[i]);
        if (!parsed)
            return std::nullopt;
        // Later fields must still parse but are not added: the kernel already counts guest time in
        // user and nice.
        if (i <= value.size())
            value[i - 1] = *parsed;
    }
    const auto [userTicks, niceTicks, systemTicks, idleTicks, iowait, irq, softirq, steal] = value;
    const auto systemSum = sum({ systemTicks, irq, softirq, steal });
    const auto idleSum = sum({ idleTicks, iowait });
    if (!systemSum || !idleSum)
        return std::nullopt;
    // The order changes here: "cpu 100 5 30 800 20 1 4 0" gives { 100, 35, 820, 5 }.
    return Ticks { userTicks, *systemSum, *idleSum, niceTicks };
}

} // namespace

std::optional<double> load(
    std::span<const std::uint64_t> previous, std::span<const std::uint64_t> current, int multiplier)
{
    const auto d = differences(previous, current);
    if (!d)
        return std::nullopt;
    // Gains of 30, 10, 50 and 10 give 50 percent, or 400 with a multiplier of 8.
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

std::optional<Ticks> fromProcStat(std::string_view text)
{
    while (!text.empty()) {
        const auto end = std::min(text.find('\n'), text.size());
        const auto line = text.substr(0, end);
        // The blank after "cpu" keeps per-processor lines such as "cpu0" out.
        if (line.starts_with("cpu ") || line.starts_with("cpu\t"))
            return fromCPULine(line);
        // Without a final line break, end + 1 would pass the end of the text, which remove_prefix
        // does not allow.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return std::nullopt;
}

} // namespace tallyvane::CPUCounters
