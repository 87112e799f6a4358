/*
 * Supplies the fixed words of the meter cards and packs a briefing's hourly values into chart
 * content. The words come from switches over the enums, and spokenLabel joins them with the card's
 * reason.
 */
#include "Tallyvane/Overview/Page/MeterCardContent.h"

#include <cmath>

#include <fmt/format.h>

#include "Tallyvane/Models/ModelTexts.h"

namespace tallyvane::MeterCards {

std::string meterName(OverviewMeter meter)
{
    switch (meter) {
    case OverviewMeter::models:
        return "Models";
    case OverviewMeter::network:
        return "Bandwidth";
    case OverviewMeter::system:
        return "System";
    case OverviewMeter::weather:
        return "Weather";
    }
    // Reached only by a value outside the enum; without a default case, a compiler can warn of a
    // meter the switch leaves out.
    return "";
}

std::string pageKey(OverviewMeter meter)
{
    switch (meter) {
    case OverviewMeter::models:
        return "models";
    case OverviewMeter::network:
        return "bandwidth";
    case OverviewMeter::system:
        return "system";
    case OverviewMeter::weather:
        return "weather";
    }
    return "";
}

std::string toneWord(OverviewBriefing::Tone tone)
{
    switch (tone) {
    case OverviewBriefing::Tone::bad:
        return "Act";
    case OverviewBriefing::Tone::warn:
        return "Watch";
    case OverviewBriefing::Tone::good:
    case OverviewBriefing::Tone::plain:
        return "Normal";
    }
    return "Normal";
}

std::string wholeText(double value)
{
    return ModelTexts::wholeNumberText(value);
}

// Leaves maxValue and summary unset: until a summary is added, the chart's spoken label says there
// are no readings yet, even with hours in it.
DayChartContent todayChart(const OverviewBriefing& brief, std::string title,
    const std::vector<OverviewBriefing::TimePoint>& hours, const std::optional<OverviewBriefing::Range>& band,
    const NamedColor& color, DayChartContent::Style style)
{
    DayChartContent chart;
    chart.title = std::move(title);
    chart.series.reserve(hours.size());
    for (const auto& point : hours)
        chart.series.emplace_back(point.time, point.value);
    chart.start = brief.startOfDay;
    chart.now = brief.now;
    chart.band = band;
    // Only the address is kept, so the caller must pass a colour that outlives the chart, not a
    // temporary.
    chart.color = &color;
    chart.style = style;
    return chart;
}

} // namespace tallyvane::MeterCards

namespace tallyvane {

std::string MeterCardContent::spokenLabel() const
{
    auto label = MeterCards::meterName(meter) + ", " + MeterCards::toneWord(tone);
    if (reason)
        label += ", " + *reason;
    return label;
}

} // namespace tallyvane
