/*
 * Builds the weather card's content from a briefing: readouts, a lead line and the strip of coming
 * hours. weatherPanel goes through the briefing's optional values in card order; rain and wind get
 * a readout even without data, the others only when their value is there. Units and clock formats
 * come from the context, so the helpers here only choose words, limits and line breaks. Nothing is
 * kept between calls.
 */
#include <cmath>

#include <fmt/format.h>

#include "Tallyvane/Overview/Page/MeterCardContent.h"
#include "WeatherCore/USAirQualityEstimate.h"

namespace tallyvane::MeterCards {

namespace {

// The dot between a figure and its word: held to the word, so a wrap never leaves it at a line's
// end.
constexpr const char* kDotBetween = " \u00b7\u00a0";

// The text with each blank made a no-break space: a figure stays on the line of its unit.
std::string unbroken(std::string_view text)
{
    // Works byte by byte, which is sound for UTF-8 because the byte of a blank never occurs inside
    // a longer character. "24 h" comes out with the same look but cannot break.
    std::string kept;
    for (const char letter : text)
        kept += letter == ' ' ? std::string_view("\u00a0") : std::string_view(&letter, 1);
    return kept;
}

std::string lowerCase(std::string_view text)
{
    std::string lower(text);
    // The cast to unsigned char is required: std::tolower is undefined for negative values, which
    // a plain char may hold.
    for (auto& letter : lower)
        letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    return lower;
}

// "2 forecasts agree within 1.5°": half the sources' spread in the display unit, the dropdown's
// "±" figure; sources that the consensus calls apart are not said to agree.
std::optional<std::string> agreementText(const CombinedPoint& point, const WeatherContext& weather)
{
    // Agreement needs at least two sources; with one there is nothing to compare.
    if (point.contributors < 2)
        return std::nullopt;
    // The verdict is recognised by its exact text, so a change to that wording in CombinedPoint
    // would make every spread read as agreement.
    const bool apart = point.agreement() == "Sources differ";
    return std::to_string(point.contributors) + (apart ? " forecasts differ by \u00b1" : " forecasts agree within ")
        + weather.halfSpreadText(point.low, point.high) + "\u00b0";
}

NextHoursStripContent nextHoursStrip(const OverviewBriefing& brief, const MeterCardContext& context)
{
    const auto& weather = context.weather;
    NextHoursStripContent strip;
    if (brief.current)
        strip.agreement = agreementText(*brief.current, weather);
    for (std::size_t index = 0; index < brief.nextHours.size(); ++index) {
        const auto& point = brief.nextHours[index];
        NextHoursStripContent::Column column;
        // The first hour is called "Now" whatever its time; the later ones carry their clock hour.
        column.time = index == 0 ? std::string("Now") : context.time.hourText(point.time);
        column.condition = weatherConditionFromText(point.condition);
        column.daylight = weather.isDaylight(point.time);
        column.temperature = weather.temperatureText(point.temperature);
        // A chance below 20 %, or none at all, counts as no rain: 19 leaves a blank in the column
        // and nothing in the spoken label, 20 shows "20%" and is spoken too.
        const bool rainy = point.rainChance && *point.rainChance >= 20;
        column.rain = rainy ? wholeText(*point.rainChance) + "%" : std::string(" ");
        column.spokenLabel = column.time + ": " + column.temperature + ", " + std::string(title(column.condition));
        if (rainy)
            column.spokenLabel += ", " + wholeText(*point.rainChance) + " percent chance of rain";
        strip.columns.push_back(std::move(column));
    }
    return strip;
}

// "11 AM \u2013 3 PM": the hours of a span, each in the locale's clock.
std::string uvWindowText(const OverviewBriefing::TimeWindow& window, const BriefingTimeText& time)
{
    return time.hourText(window.start) + " \u2013 " + time.hourText(window.end);
}

} // namespace

std::string uvIndexWord(double index)
{
    if (index >= 11)
        return "extreme";
    if (index >= 8)
        return "very high";
    if (index >= 6)
        return "high";
    if (index >= 3)
        return "moderate";
    return "low";
}

MeterCardContent weatherPanel(const OverviewBriefing& brief, const MeterCardContext& context)
{
    using Tone = OverviewBriefing::Tone;
    const auto& units = context.weather;
    MeterCardContent card;
    card.meter = OverviewMeter::weather;
    card.tone = brief.weatherVerdict.tone;
    if (card.tone == Tone::warn || card.tone == Tone::bad)
        card.reason = brief.weatherVerdict.text;

    if (brief.today)
        card.readouts.push_back({ "Today",
            units.temperatureText(brief.today->high) + " / " + units.temperatureText(brief.today->low), "high / low" });
    // One hour is worded without its number; 6 gives "next 6 hours".
    const auto rainSpan
        = brief.rainHours == 1 ? std::string("next hour") : "next " + std::to_string(brief.rainHours) + " hours";
    // The chip's opening word picks the form. An empty chip means no data and shows a dash; "Dry"
    // is cut to that word, with the span as its note; "Rain" keeps its full text without the span
    // and is flagged; other text is shown as it is, with the span.
    if (brief.rainChip.empty())
        card.readouts.push_back({ "Rain", "\u2014" });
    else if (brief.rainChip.starts_with("Dry"))
        card.readouts.push_back({ "Rain", "Dry", rainSpan });
    else if (brief.rainChip.starts_with("Rain"))
        card.readouts.push_back({ "Rain", brief.rainChip, std::nullopt, false, true });
    else
        card.readouts.push_back({ "Rain", brief.rainChip, rainSpan });
    if (brief.uvTomorrowPeak) {
        const double peak = *brief.uvTomorrowPeak;
        Readout uv { "UV tomorrow", wholeText(peak) + kDotBetween + uvIndexWord(peak) };
        if (brief.uvTomorrowWindow)
            uv.note = uvWindowText(*brief.uvTomorrowWindow, context.time);
        // The warning begins at 8, the same limit at which uvIndexWord says "very high".
        uv.warn = peak >= 8;
        card.readouts.push_back(std::move(uv));
    }
    // The index is flagged above 100, so 100 itself is not.
    if (brief.aqi)
        card.readouts.push_back({ "Air quality",
            std::to_string(brief.aqi->value) + kDotBetween + lowerCase(usAirQualityCategory(brief.aqi->value)),
            "US AQI", false, brief.aqi->value > 100 });
    Readout wind { "Wind", units.windText(brief.current ? brief.current->windKph : std::nullopt) };
    // Both the gust figure and "24 h" are made unbreakable, so the note can wrap only between its
    // words.
    if (brief.gustMax)
        wind.note = "gusts up to " + unbroken(units.windText(*brief.gustMax)) + " in " + unbroken("24 h");
    card.readouts.push_back(std::move(wind));
    if (brief.sunrise || brief.sunset) {
        // Sunrise leads when it is known, with sunset as its note; if only sunset is known, it
        // takes the title and the value itself.
        Readout sun { brief.sunrise ? "Sunrise" : "Sunset",
            context.time.shortTime(brief.sunrise ? *brief.sunrise : *brief.sunset) };
        if (brief.sunrise && brief.sunset)
            sun.note = "sunset " + context.time.shortTime(*brief.sunset);
        card.readouts.push_back(std::move(sun));
    }

    if (!brief.current) {
        card.leadValue = "\u2014";
        card.leadText = "No forecast yet. Choose a location in Settings \u2192 Weather.";
    } else {
        card.leadValue = units.temperatureText(brief.current->temperature);
        card.leadText = std::string(title(weatherConditionFromText(brief.current->condition))) + " in " + brief.place;
        if (brief.current->apparentTemperature)
            card.leadText += " \u00b7 feels like " + units.temperatureText(*brief.current->apparentTemperature);
    }
    // Filled outside the branch above, so the strip shows the hours that exist even when there is
    // no current point; only its agreement text is then missing.
    card.hours = nextHoursStrip(brief, context);
    return card;
}

} // namespace tallyvane::MeterCards
