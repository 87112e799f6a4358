// /proc/net/dev text is read from the kernel, but the parser must survive any bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Platform/Linux/ProcNetDev.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    (void)tallyvane::ProcNetDev::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
