// The speed-test tool's report is outside input: any bytes give a result or the one JSON error.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "BandwidthCore/SpeedTestError.h"
#include "BandwidthCore/SpeedTestRunner.h"
#include "MeterCore/JsonGuard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tallyvane;
    try {
        const auto result = SpeedTestRunner::result(
            std::string_view(reinterpret_cast<const char*>(data), size), "eth0", dateFromUnixSeconds(0));
        (void)checkedInteger(result.downloadMbps + result.uploadMbps + result.latencyMs);
    } catch (const SpeedTestError& error) {
        if (error.kind() != SpeedTestError::Kind::invalidJSON)
            __builtin_trap();
    }
    return 0;
}
