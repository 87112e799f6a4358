/*
 * Asks sysconf afresh on each call and turns its -1 for an unknown value into a fallback of one
 * processor or zero bytes.
 */
#include "Platform/Linux/MachineSize.h"

#include <unistd.h>

namespace tallyvane::MachineSize {

int activeProcessors()
{
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? int(online) : 1;
}

int configuredProcessors()
{
    const long configured = ::sysconf(_SC_NPROCESSORS_CONF);
    return configured > 0 ? int(configured) : 1;
}

double machineMemory()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long size = ::sysconf(_SC_PAGESIZE);
    // Multiplying as doubles keeps the product from overflowing a 32-bit long.
    return pages > 0 && size > 0 ? double(pages) * double(size) : 0;
}

} // namespace tallyvane::MachineSize
