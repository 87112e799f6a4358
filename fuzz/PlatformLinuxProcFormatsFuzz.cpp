// Process names, command lines and sandbox files under /proc are written by other users'
// processes: any bytes must parse without fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Platform/Linux/ProcPidFormats.h"
#include "Platform/Linux/ProcStat.h"
#include "Platform/Linux/ProcTextFormats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tallyvane;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)ProcPidFormats::stat(text);
    (void)ProcPidFormats::status(text);
    (void)ProcPidFormats::statmResidentPages(text);
    (void)ProcPidFormats::arguments(text);
    (void)ProcPidFormats::unifiedCgroup(text);
    (void)ProcPidFormats::flatpakApplication(text);
    (void)ProcPidFormats::snapName(text);
    (void)ProcStat::cpuTicks(text);
    (void)ProcTextFormats::memInfo(text);
    (void)ProcTextFormats::pressure(text);
    (void)ProcTextFormats::wireless(text, "wlan0");
    const auto mounts = ProcTextFormats::mountInfo(text);
    (void)ProcTextFormats::mountHolding(mounts, "/home/u");
    return 0;
}
