#pragma once

#include <string>

#include "BandwidthCore/TrafficHistory.h"

namespace tallyvane {

// "traffic.json" written straight as text: the document nlohmann::json(history) is, value for value
// and key for key, without first building a tree of its 300,000 numbers (most of the cost of a
// full history's save). Every number is the shortest text that reads back as the same double.
// Throws JsonEncodingError for a value that is not finite, as every JSON store does.
std::string encodedTrafficHistory(const TrafficHistory& history);

} // namespace tallyvane
