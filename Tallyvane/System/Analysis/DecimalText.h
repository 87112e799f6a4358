#pragma once

#include <string>

namespace tallyvane::DecimalText {

// The shortest text that reads back as the same double, always with a point and a digit after it
// ("12.5", "17179869184.0"); exponent form below 1e-4 and from 1e16 on ("1e-05", "1.5e+16"), as
// Python's repr writes floats, so files compare equal to ones a script makes. "inf", "-inf" and
// "nan" for values that are not finite.
std::string shortest(double value);

} // namespace tallyvane::DecimalText
