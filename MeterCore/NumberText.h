#pragma once

#include <string>

// Decimal texts of measured values as people read them: never in scientific notation, and never
// "-0" for a value that rounds to nothing. Pure.
namespace tallyvane::NumberText {

// `digits` significant digits (at least 1) in plain notation, trailing zeros dropped: 0.01234 with 3
// reads "0.0123", 2.50 reads "2.5"; the whole part keeps all its digits, so 1,087.6 reads "1088".
// At most six decimals, so a vanishing value reads "0". Not finite: "nan" or "inf".
std::string significant(double value, int digits);
// The value with `decimals` decimals; "0.0", never "-0.0".
std::string fixed(double value, int decimals);
// `fixed` with its sign always written: "+1.5", "-1.5"; a value that rounds to zero reads "+0.0".
std::string signedFixed(double value, int decimals);

} // namespace tallyvane::NumberText
