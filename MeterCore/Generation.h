#pragma once

#include <cstdint>

namespace tallyvane {

// Advanced whenever an owner supersedes a task; a result carrying an older value is dropped.
struct Generation {
    std::uint64_t value = 0;

    // Wraps from the largest value to 0 (unsigned arithmetic).
    std::uint64_t advance() { return ++value; }
    bool operator==(const Generation&) const = default;
};

} // namespace tallyvane
