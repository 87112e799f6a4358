#pragma once

#include <optional>
#include <vector>

#include "MeterCore/Date.h"
#include "Tallyvane/Model/ModelReading.h"
#include "Tallyvane/Models/ModelInsights.h"

// Which providers the models dropdown shows, and which readings it follows. Pure.
namespace tallyvane::ModelsMenuContent {

// The switched-on providers, highest projected (else current weekly) use first; providers with
// neither last; equal keys keep the order of the list.
std::vector<const ModelInsights*> shownInsights(const std::vector<ModelInsights>& insights);

// When each reading was obtained, in the readings' order: a change means new readings.
std::vector<Date> readingTimes(const ModelReadings& readings);

// The newest observed time over every reading, switched on or not.
std::optional<Date> footerTime(const ModelReadings& readings);

// The footer's words while there is no reading: why none will come when no provider is switched on
// or none is connected, else the wait for the first.
const char* footerWithoutReading(const std::vector<const ModelInsights*>& shown);

} // namespace tallyvane::ModelsMenuContent
