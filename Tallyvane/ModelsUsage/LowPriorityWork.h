#pragma once

#include <functional>

namespace tallyvane::LowPriorityWork {

// The nice value of the threads of a folder scan.
inline constexpr int kNiceness = 10;

// Runs `work` on a thread of its own at nice 10 (threads it starts inherit that) and waits for
// it; an exception of `work` is rethrown here. The caller's thread keeps its own priority.
void run(const std::function<void()>& work);

// Cores this process may use that the one-minute load leaves idle; at least one.
unsigned idleCores();

} // namespace tallyvane::LowPriorityWork
