#pragma once

#include <vector>

#include "WeatherCore/WeatherViewRecords.h"

namespace tallyvane {

// The saved weather places as the central model edits them: the weather store, built above the
// model, owns the list and registers itself while it exists.
class WeatherPlacesLink {
public:
    virtual const std::vector<WeatherLocation>& locations() const = 0;
    // Takes the list as the new one, saves it and announces the change.
    virtual void replaceLocations(std::vector<WeatherLocation> locations) = 0;

protected:
    ~WeatherPlacesLink() = default;
};

} // namespace tallyvane
