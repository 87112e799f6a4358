// Desktop entries are files any package or user may write: any bytes must parse without fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "BandwidthCore/DesktopEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto application = tallyvane::DesktopEntry::parse(text, "id", "/path"); application && application->exec)
        (void)tallyvane::DesktopEntry::program(*application->exec);
    (void)tallyvane::DesktopEntry::program(text);
    return 0;
}
