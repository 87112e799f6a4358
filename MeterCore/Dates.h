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
// the journal and of every CSV export. Locale-independent.
std::string utcText(Date date);

} // namespace tallyvane::Dates
