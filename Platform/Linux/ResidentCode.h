#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tallyvane::ResidentCode {

// One mapping's address range.
struct Range {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    bool operator==(const Range&) const = default;
};

// The mappings of an smaps text whose resident pages can be let go and faulted in again unchanged:
// backed by a file, never writable, holding no private copy of a page, neither locked nor device
// memory. The kernel drops such pages itself under memory pressure.
std::vector<Range> releasable(std::string_view smaps);

// Lets go of this process's page-table entries for those mappings. The pages stay in the page
// cache; code that runs again faults its pages back in. What a program touched once at its start
// (libraries' set-up, parsers of stored files, the window's drawing) stops costing it: this kernel
// charges every wake-up of a thread by the pages its process has mapped.
void release();

} // namespace tallyvane::ResidentCode
