#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "MeterCore/AppSettings.h"
#include "MeterCore/Calendar.h"
#include "MeterCore/Date.h"
#include "Tallyvane/Charts/ClockText.h"
#include "WeatherCore/WeatherSettings.h"

namespace tallyvane {

class SolarMemo;

// What every weather section needs to turn metric figures into the user's texts: the units, the
// configured place, the user's calendar and clock style, and the page's present (for "Today").
// Built afresh on every redraw, never stored.
struct WeatherContext {
    TemperatureUnit temperatureUnit = TemperatureUnit::celsius;
    WindSpeedUnit windUnit = WindSpeedUnit::kilometersPerHour;
    std::optional<Place> place;
    Calendar calendar = Calendar::current();
    ClockText::HourCycle hourCycle = ClockText::localeHourCycle();
    Date now {};

    double temperature(double celsius) const;
    // "21°"
    std::string temperatureText(double celsius) const;
    double windSpeed(double kph) const;
    std::string_view windUnitLabel() const;
    // "12 km/h", "7 mph"; "—" without a value.
    std::string windText(std::optional<double> kph) const;
    // How far the sources reach either side of their middle: half of `highC` - `lowC` in the
    // display unit, "10.3"; "—" when not a number. Every view that states the sources' spread
    // states this figure.
    std::string halfSpreadText(double lowC, double highC) const;
    bool isDaylight(Date instant) const;
    // Nights (a sunset to the next sunrise at the place) cut to start...end, in time order, from
    // the place's own sun events whatever the calendar's zone. They come from the memo, so a
    // redraw of the same range asks the sun search nothing.
    std::vector<std::pair<Date, Date>> nightSpans(Date start, Date end, SolarMemo& memo) const;
    // "Today 15:00", "Tomorrow 09:00", else "Tue 15:00".
    std::string dayTimeLabel(Date date) const;
    // The locale's short time: "15:00", "3:00 PM".
    std::string shortTime(Date date) const;
    // "Tue"
    std::string weekday(Date date) const;
};

} // namespace tallyvane
