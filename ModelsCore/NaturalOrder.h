#pragma once

#include <string>

namespace tallyvane::NaturalOrder {

// Compares names with digit runs by their value ("2.0.10" after "2.0.9", "Account 10" after
// "account 2"); the rest byte by byte, ignoring ASCII case when `ignoreCase` is set.
bool less(const std::string& a, const std::string& b, bool ignoreCase = false);

} // namespace tallyvane::NaturalOrder
