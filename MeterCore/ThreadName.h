#pragma once

#include <string>
#include <string_view>

namespace tallyvane::ThreadName {

// The kernel keeps this many bytes of a thread's name; a longer one is cut.
inline constexpr std::size_t kMaxBytes = 15;

// Names the calling thread as ps, top and /proc/<pid>/task/<tid>/comm show it, so a per-thread
// reading says which of the program's threads it is. Call it first thing in the thread's body.
void nameThisThread(std::string_view name);

// The calling thread's name as the kernel holds it.
std::string ofThisThread();

} // namespace tallyvane::ThreadName
