#pragma once

#include <chrono>
#include <optional>

#include "MeterCore/Date.h"

// Waits of whole seconds end on whole seconds of the monotonic clock, so the loops' one-second,
// two-second and five-second waits wake the program once between them instead of once each. A
// wait is moved by at most half a second; a loop that waits again right after waking stays on
// the grid and keeps its cadence exactly.
namespace tallyvane::WakeAlignment {

// Milliseconds from `now` to the whole second nearest to `now + delay`, for a delay of a whole
// number of seconds (at least one); none for any other delay, which keeps its own length.
std::optional<std::chrono::milliseconds> delay(Seconds delay, std::chrono::steady_clock::duration now);

} // namespace tallyvane::WakeAlignment
