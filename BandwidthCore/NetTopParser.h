#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "BandwidthCore/ProcessTraffic.h"

namespace tallyvane::NetTopParser {

// The per-process tool's comma-separated output ("name.pid,...,bytes_in,bytes_out,...") to rows
// with cumulative counters and zero rates, in output order. Never fails: nothing readable gives an
// empty list. Invalid UTF-8 is replaced, not rejected.
std::vector<ProcessTraffic> parse(std::string_view output);

// One data line, given the header's column indexes; no value when the line does not parse.
std::optional<ProcessTraffic> parseRow(std::string_view line, std::size_t receivedColumn, std::size_t sentColumn);

} // namespace tallyvane::NetTopParser
