#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "MeterCore/Calendar.h"
#include "Tallyvane/Charts/ClockText.h"
#include "WeatherCore/AirQualityReading.h"
#include "WeatherCore/ConsensusForecast.h"
#include "WeatherCore/SourceForecast.h"

namespace tallyvane {

// The air-quality section of the analysis page's forecast: the provider's index with its
// category, the particle tiles, the other pollutants and the attribution. Pure; main thread.
namespace AnalysisAirQuality {

inline constexpr const char* kUnavailable = "Air quality is temporarily unavailable. It will retry automatically.";

struct Texts {
    std::vector<std::pair<std::string, std::string>> tiles; // title, value
    std::string pollutants;
    std::string linkText; // "Air quality data by Open-Meteo"
    std::string linkURL;
    std::string times; // "· Model data … · Retrieved …"
};
// None when there is no reading or it carries no provider index: the sentence stands in.
std::optional<Texts> texts(
    const std::optional<AirQualityReading>& reading, const Calendar& calendar, ClockText::HourCycle cycle);

} // namespace AnalysisAirQuality

// The "Alerts and daylight" section: the alerts still in force, the first day's sun times and
// how far the absence of alerts may be trusted. Pure; main thread.
namespace AnalysisAlerts {

struct Alert {
    std::string title; // shown as plain text
    std::string summary; // running text (see runningText)
    bool operator==(const Alert&) const = default;
};
struct Texts {
    std::vector<Alert> alerts;
    std::optional<std::pair<std::string, std::string>> daylight; // "Sunrise 07:12", "Sunset 16:40"
    std::string note;
};
Texts texts(const std::optional<ConsensusForecast>& forecast, const std::vector<SourceForecast>& forecasts, Date now,
    const Calendar& calendar, ClockText::HourCycle cycle);

// An alert's summary as running text, to wrap at the width it is shown in: the weather service
// writes its descriptions broken into lines of about 70 characters, which would otherwise keep the
// text in a narrow column however wide the page. A line break inside a paragraph becomes a blank;
// the blank line between paragraphs stays, and a line starting with "* " or "- " keeps its own
// line.
std::string runningText(std::string_view summary);

} // namespace AnalysisAlerts
} // namespace tallyvane
