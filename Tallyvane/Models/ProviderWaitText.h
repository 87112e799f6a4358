#pragma once

#include <string>
#include <string_view>

namespace tallyvane {
struct AppModelState;
}

namespace tallyvane::ProviderWaitText {

inline constexpr const char* kWaiting = "Waiting for a usage reading";

// What a connected provider shows while it has no balance to show: "Waiting for a usage reading"
// while a read runs or before the first one, else its latest message, which says why none came (the
// failed read's sentence, a sign-in still to finish). A provider whose reads keep failing never
// waits for ever.
std::string of(const AppModelState& state, std::string_view kind);

} // namespace tallyvane::ProviderWaitText
