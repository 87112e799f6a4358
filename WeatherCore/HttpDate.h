#pragma once

#include <optional>
#include <string_view>

#include "MeterCore/Date.h"

namespace tallyvane {

// Reads an HTTP date of the form "Sun, 06 Nov 1994 08:49:37 GMT" (English names whatever the
// locale). The zone may be GMT, UTC or UT, or GMT with an offset ("GMT+01:00"). No value for
// absent or unreadable text.
std::optional<Date> parseHTTPDate(std::optional<std::string_view> text);

} // namespace tallyvane
