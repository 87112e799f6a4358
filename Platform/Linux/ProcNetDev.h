#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tallyvane::ProcNetDev {

// One interface line of the kernel's /proc/net/dev table.
struct Entry {
    std::string name;
    std::uint64_t received = 0;
    std::uint64_t sent = 0;
    bool operator==(const Entry&) const = default;
};

// Far more interfaces than any machine has; the rest of a longer table is ignored.
inline constexpr std::size_t kMaxEntries = 4096;

// Whether `name` could be a kernel interface name: not empty, at most 15 bytes, without '/', ':',
// white space or control characters, not "." or "..". Such a name is safe as one path component.
bool isInterfaceName(std::string_view name);

// The interface lines in table order. Malformed lines and names that could not be a kernel
// interface name (empty, over 15 bytes, containing '/' or white space, "." or "..") are skipped,
// so a name returned is safe to use as a path component under /sys/class/net.
std::vector<Entry> parse(std::string_view text);

} // namespace tallyvane::ProcNetDev
