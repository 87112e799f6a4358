// The per-process tool's output is outside input: any bytes must parse without fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "BandwidthCore/NetTopParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto rows = tallyvane::NetTopParser::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const auto& row : rows)
        (void)row.id();
    return 0;
}
