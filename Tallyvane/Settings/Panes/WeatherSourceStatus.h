#pragma once

#include <string>

#include "MeterCore/Date.h"
#include "WeatherCore/WeatherSource.h"

namespace tallyvane {

class AppModel;

// The one-line status under each source of the weather sources tab, from what the central model
// holds after its last refresh.
namespace WeatherSourceStatus {

// Not usable in this build, switched off, the source's problem of the last refresh, the age of
// its forecast, or that none came yet.
std::string source(const AppModel& model, WeatherSource source, Date now);
// The nearby airport's station and the age of its observation, else the model's airport message.
std::string airport(const AppModel& model, Date now);
// The air-quality service this build uses and the age of its reading, else the model's message.
std::string airQuality(const AppModel& model, Date now);

} // namespace WeatherSourceStatus

} // namespace tallyvane
