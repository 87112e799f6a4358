#pragma once

// The machine's own size as the system views scale by it, from sysconf.
namespace tallyvane::MachineSize {

// The processors online, at least 1.
int activeProcessors();
// Physical pages times the page size, in bytes; 0 when unreadable.
double machineMemory();

} // namespace tallyvane::MachineSize
