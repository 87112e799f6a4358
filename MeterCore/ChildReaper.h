#pragma once

#include <memory>

namespace tallyvane {

class ProcessLifetime;

// Finishes, in the background, children whose runs have ended early: the caller of a cancelled
// run or a destroyed long-lived tool returns at once, and the child is still killed and reaped.
//
// An adopted child's group is sent SIGTERM unless it was (ProcessLifetime::cancel). One thread, running only while
// there are children to finish, sends each group its SIGKILL when due and reaps the child once it
// has exited and its group is gone or killed, so the pid and group id are never reused while a
// signal may still be sent to them. When the program exits, children not yet reaped are killed and
// reaped at once, so none outlives it.
namespace ChildReaper {

void adopt(std::unique_ptr<ProcessLifetime> child);

// Whether every adopted child has been reaped (for tests).
bool idle();

} // namespace ChildReaper

} // namespace tallyvane
