#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "MeterCore/Date.h"

namespace tallyvane::Dates {

// ISO 8601 internet date and time: "2025-03-01T10:00:00Z" or with an offset "+01:00"; tried
// first without, then with fractional seconds ("2025-03-01T10:00:00.250Z"). A bare date, other
// separators or any trailing text give no date. Locale-independent.
std::optional<Date> parse(std::optional<std::string_view> text);

// The instant in UTC to the whole second below it, "2025-03-01T10:00:00Z": the one time text of
// the journal, every CSV export and the providers' reset times. Years have four digits or more,
// before year 0 a minus sign ("-0001-12-31T23:59:59Z"). An instant more than 10¹³ s (about
// 317,000 years) from 1970, or not a number, gives an empty text. Locale-independent.
std::string utcText(Date date);

} // namespace tallyvane::Dates
