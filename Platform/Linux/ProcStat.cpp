#include "Platform/Linux/ProcStat.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <limits>

#include "MeterCore/Text.h"

namespace tallyvane::ProcStat {

namespace {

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

std::optional<CPUCounters::Ticks> fromCPULine(std::string_view line)
{
    const auto parts = Text::words(line);
    // "cpu" then user nice system idle iowait irq softirq steal guest guest_nice; old kernels
    // stop after idle, later fields count as 0 then.
    if (parts.size() < 5)
        return std::nullopt;
    std::array<std::uint64_t, 8> value {};
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const auto parsed = number(parts[i]);
        if (!parsed)
            return std::nullopt;
        if (i <= value.size())
            value[i - 1] = *parsed;
    }
    const auto [userTicks, niceTicks, systemTicks, idleTicks, iowait, irq, softirq, steal] = value;
    const auto systemSum = sum({ systemTicks, irq, softirq, steal });
    const auto idleSum = sum({ idleTicks, iowait });
    if (!systemSum || !idleSum)
        return std::nullopt;
    return CPUCounters::Ticks { userTicks, *systemSum, *idleSum, niceTicks };
}

} // namespace

std::optional<CPUCounters::Ticks> cpuTicks(std::string_view text)
{
    while (!text.empty()) {
        const auto end = std::min(text.find('\n'), text.size());
        const auto line = text.substr(0, end);
        if (line.starts_with("cpu ") || line.starts_with("cpu\t"))
            return fromCPULine(line);
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return std::nullopt;
}

} // namespace tallyvane::ProcStat
