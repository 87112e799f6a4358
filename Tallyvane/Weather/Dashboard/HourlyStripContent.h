#pragma once

#include <QLocale>
#include <QTimeZone>

#include <string>
#include <vector>

#include "WeatherCore/ConsensusForecast.h"
#include "WeatherCore/WeatherSettings.h"

namespace tallyvane {

// The cells of the weather dashboard's hourly strip: the first twelve blended hours as given,
// each with its hour, icon look and temperature. Pure; main thread.
struct HourlyStripCell {
    std::string hour; // "3:00 PM" in every locale
    WeatherCondition condition = WeatherCondition::unknown;
    bool isDaylight = true;
    std::string temperature;
    bool operator==(const HourlyStripCell&) const = default;

    static constexpr std::size_t kMaximumCells = 12;
    static std::vector<HourlyStripCell> cells(const ConsensusForecast& forecast, const WeatherSettings& settings,
        const QLocale& locale = QLocale(), const QTimeZone& zone = QTimeZone::systemTimeZone());
};

} // namespace tallyvane
