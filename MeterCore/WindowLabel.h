#pragma once

#include <string>
#include <string_view>

namespace tallyvane {

// "7-day window" or "5-hour window" for the titles providers use for those windows (compared
// lower-cased); any other title unchanged, in its own letter case.
std::string windowLabel(std::string_view title);

} // namespace tallyvane
