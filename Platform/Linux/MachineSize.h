#pragma once

// The machine's own size as the system views scale by it, from sysconf.
namespace tallyvane::MachineSize {

// The processors online, at least 1.
int activeProcessors();
// The processors the kernel knows, online or not (offline ones included), at least 1.
int configuredProcessors();
// Physical pages times the page size, in bytes; 0 when unreadable.
double machineMemory();

} // namespace tallyvane::MachineSize
