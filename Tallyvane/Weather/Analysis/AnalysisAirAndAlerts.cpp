/*
 * Builds the strings for two page sections from an air-quality reading and a blended forecast,
 * keeping no state between calls. The calendar and hour cycle come from the caller, and the alerts
 * section also takes the current time as an argument instead of reading a clock. Each alert
 * summary goes through runningText before it is stored, so the result holds text already reflowed.
 */
#include "Tallyvane/Weather/Analysis/AnalysisAirAndAlerts.h"

#include <algorithm>

#include "Tallyvane/Charts/ClockText.h"
#include "Tallyvane/Weather/Analysis/AnalysisPoints.h"
#include "Tallyvane/Weather/Page/PageText.h"

namespace tallyvane {

namespace AnalysisAirQuality {

namespace {

std::string concentration(std::optional<double> value)
{
    return AnalysisPoints::measureText(value, 1, " \u03bcg/m\u00b3");
}

std::string readingTime(Date date, const Calendar& calendar, ClockText::HourCycle cycle)
{
    return ClockText::dateAndTime(calendar.local(date), cycle);
}

} // namespace

std::optional<Texts> texts(
    const std::optional<AirQualityReading>& reading, const Calendar& calendar, ClockText::HourCycle cycle)
{
    // Particle values alone are not enough: the first tile, the link text and the URL all come
    // from the index, so a reading without one yields nothing.
    if (!reading || !reading->reportedUSAirQuality)
        return std::nullopt;
    const auto& index = *reading->reportedUSAirQuality;
    Texts made;
    made.tiles = { { "US AQI \u00b7 estimated (0\u2013500)",
                       std::to_string(index.value) + " \u00b7 " + std::string(index.category()) },
        { "PM2.5 \u00b7 latest hour", concentration(reading->pm25) },
        { "PM10 \u00b7 latest hour", concentration(reading->pm10) } };
    made.pollutants = "CO " + concentration(reading->co) + " \u00b7 O\u2083 " + concentration(reading->o3)
        + " \u00b7 NO\u2082 " + concentration(reading->no2) + " \u00b7 SO\u2082 " + concentration(reading->so2);
    made.linkText = "Air quality data by " + std::string(index.providerName());
    made.linkURL = index.providerURL();
    // The model time may be absent and then shows the dash; the retrieval time is formatted
    // unconditionally.
    made.times = "\u00b7 Model data "
        + (reading->validAt ? readingTime(*reading->validAt, calendar, cycle) : PageText::kDash) + " \u00b7 Retrieved "
        + readingTime(reading->fetchedAt, calendar, cycle);
    return made;
}

} // namespace AnalysisAirQuality

namespace AnalysisAlerts {

Texts texts(const std::optional<ConsensusForecast>& forecast, const std::vector<SourceForecast>& forecasts, Date now,
    const Calendar& calendar, ClockText::HourCycle cycle)
{
    Texts made;
    if (forecast) {
        // The comparison is strict, so an alert expiring exactly at `now` is left out. The rest
        // keep the forecast's order.
        for (const auto& alert : forecast->alerts)
            if (alert.expiresAt > now)
                made.alerts.push_back({ alert.title, runningText(alert.summary) });
        // front() needs a non-empty list. With no days `daylight` stays unset, while a day lacking
        // one sun time still gives a pair with a dash in that place.
        if (!forecast->daily.empty()) {
            const auto& day = forecast->daily.front();
            const auto sunTime = [&](const std::optional<Date>& time) {
                return time ? ClockText::hourMinute(calendar.local(*time), cycle) : std::string(PageText::kDash);
            };
            made.daylight = std::pair("Sunrise " + sunTime(day.sunrise), "Sunset " + sunTime(day.sunset));
        }
    }
    // The note depends only on whether an NWS source is in the list, not on the forecast or on how
    // many alerts were kept above.
    const bool official
        = std::any_of(forecasts.begin(), forecasts.end(), [](const auto& f) { return f.source == WeatherSource::nws; });
    made.note = official ? "Official NWS alerts are available for supported US locations. No active alert returned "
                           "is not a guarantee of safe conditions."
                         : "These feeds do not provide official alerts for this location. No global all-clear is "
                           "implied.";
    return made;
}

std::string runningText(std::string_view summary)
{
    const auto trimmed = [](std::string_view line) {
        constexpr std::string_view kBlanks = " \t\r";
        const auto first = line.find_first_not_of(kBlanks);
        // A line of blanks only must return here, since substr at npos would throw. With \r among
        // the blanks, the empty lines of CRLF text also count as empty.
        return first == std::string_view::npos ? std::string_view()
                                               : line.substr(first, line.find_last_not_of(kBlanks) - first + 1);
    };
    std::string text;
    bool paragraphEnded = false;
    // The bound is inclusive so that `start` may equal the size, where substr is still valid; the
    // last line sets `start` to size + 1, which ends the loop.
    for (std::size_t start = 0; start <= summary.size();) {
        const auto end = std::min(summary.find('\n', start), summary.size());
        const std::string_view line = trimmed(summary.substr(start, end - start));
        start = end + 1;
        if (line.empty()) {
            // Blank lines before any text set nothing, and several in a row collapse into one
            // paragraph break.
            paragraphEnded = !text.empty();
            continue;
        }
        // The separator is written before a line, so the result never ends in one. The paragraph
        // break wins over the bullet test: "Wind\n40 mph\n\n* Hail" becomes "Wind 40 mph\n\n*
        // Hail".
        if (!text.empty())
            text += paragraphEnded ? "\n\n" : line.starts_with("* ") || line.starts_with("- ") ? "\n" : " ";
        text += line;
        paragraphEnded = false;
    }
    return text;
}

} // namespace AnalysisAlerts
} // namespace tallyvane
