#pragma once

#include <cstdint>
#include <string>

#include "MeterCore/ProcessUsageSnapshot.h"

namespace tallyvane::SystemPageTests {

// An application of a reading with its resident memory and CPU.
inline AppUsage app(std::string name, std::uint64_t memory, double cpu)
{
    AppUsage usage;
    usage.name = std::move(name);
    usage.resident = memory;
    usage.cpu = cpu;
    return usage;
}

} // namespace tallyvane::SystemPageTests
