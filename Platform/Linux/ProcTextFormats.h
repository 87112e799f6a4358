#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "SystemCore/MachineSource.h"

// Parsers of the kernel's whole-machine text files. Each takes the file's text and never trusts
// it: malformed lines are skipped, numbers are range-checked.
namespace tallyvane::ProcTextFormats {

// /proc/meminfo: "Name:   123 kB" lines, in bytes (kB × 1024; fields without a unit as they
// stand). Lines that do not read are skipped.
MemInfo memInfo(std::string_view text);
// The same with only the fields named in `names`: the others are read past, not stored.
MemInfo memInfo(std::string_view text, std::span<const std::string_view> names);

// /proc/pressure/memory: the "avg10" figures of its "some" and "full" lines; no value unless
// both read.
std::optional<PressureStall> pressure(std::string_view text);

// /proc/net/wireless: the signal and noise level (dBm) of `interface`'s line.
std::optional<RadioReading> wireless(std::string_view text, std::string_view interface);

// The counters of /proc/net/snmp that move whenever a TCP connection opens in the network
// namespace: connects and accepted connections.
struct TcpOpenings {
    std::uint64_t active = 0;
    std::uint64_t passive = 0;
    bool operator==(const TcpOpenings&) const = default;
};
// From the "Tcp:" name line and the "Tcp:" value line after it; no value unless both read.
std::optional<TcpOpenings> tcpOpenings(std::string_view text);

// One mount of /proc/self/mountinfo.
struct Mount {
    std::string mountPoint; // octal escapes ("\040") decoded
    std::string source; // "/dev/nvme0n1p2", "tmpfs", ...
    std::string type; // "ext4", "cgroup2", ...
    std::string root; // the folder of the file system mounted there, "/" for the whole
    bool operator==(const Mount&) const = default;
};
std::vector<Mount> mountInfo(std::string_view text);

// The mount that holds `path` (the longest mount point that is a whole-component prefix; of equal
// ones the last, which is on top).
std::optional<Mount> mountHolding(const std::vector<Mount>& mounts, std::string_view path);

} // namespace tallyvane::ProcTextFormats
