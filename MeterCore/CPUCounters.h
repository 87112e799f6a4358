#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tallyvane::CPUCounters {

// Cumulative CPU ticks in the order user, system, idle, nice. 64-bit: a 32-bit tick counter of a
// long-running many-core machine wraps, and a wrap would read as a decrease.
using Ticks = std::array<std::uint64_t, 4>;

inline constexpr std::size_t user = 0;
inline constexpr std::size_t system = 1;
inline constexpr std::size_t idle = 2;
inline constexpr std::size_t nice = 3;

struct UserSystem {
    double user = 0; // user and nice time, percent
    double system = 0; // percent
    bool operator==(const UserSystem&) const = default;
};

// The non-idle share between two readings in percent, times `multiplier` (the number of active
// processors, so a machine busy on every processor reads as that many times 100). No value unless
// both lists hold 4 counters, none decreased and some time passed.
std::optional<double> load(
    std::span<const std::uint64_t> previous, std::span<const std::uint64_t> current, int multiplier);

// The split into user (with nice) and system time, in percent of all ticks. Same rules as `load`,
// and `interval` (seconds between the readings) must lie strictly between 0 and 15.
std::optional<UserSystem> userSystemSplit(
    std::span<const std::uint64_t> previous, std::span<const std::uint64_t> current, double interval);

} // namespace tallyvane::CPUCounters
