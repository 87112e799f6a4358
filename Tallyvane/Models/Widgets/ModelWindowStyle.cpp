/*
 * Turns provider kinds, window titles and reset times into the colours and short texts that the
 * models views share. The functions keep no state: the caller passes in the current time and the
 * time format, so views given the same values show the same words.
 */
#include "Tallyvane/Models/Widgets/ModelWindowStyle.h"

#include <cmath>

#include <fmt/format.h>

#include "Tallyvane/Charts/MeterWindowLabels.h"

namespace tallyvane {

namespace ModelWindowStyle {

const NamedColor& color(const ModelKind& kind)
{
    return MeterChartStyle::providerColor(kind.rawValue);
}

std::string colorKey(const ModelKind& kind)
{
    // A palette colour is named "Skyloam.chart.<key>".
    const std::string& name = color(kind).name();
    // Without a dot rfind gives npos, and npos + 1 wraps to 0, so the whole name becomes the key.
    return name.substr(name.rfind('.') + 1);
}

std::string windowLabel(std::string_view title)
{
    constexpr std::string_view perModel = "Model:";
    if (title.starts_with(perModel))
        return std::string(title.substr(perModel.size())) + " model";
    return MeterWindowLabels::windowLabel(title);
}

std::string resetCountdown(const QuotaObservation& row, Date now, const ModelTimeFormat& format)
{
    if (!row.reset)
        return row.resetText ? "Reset " + *row.resetText : std::string("Reset not reported");
    if (*row.reset <= now)
        return "Reset passed \u00b7 waiting for update";
    const double seconds = (*row.reset - now).count();
    if (seconds < 60)
        return "Resets in <1 min";
    if (seconds >= 86'400)
        return "Resets " + format.weekdayDateTime(roundedToMinute(*row.reset));
    // Below a day, so the minute count is small and finite.
    const auto minutes = static_cast<long long>(std::ceil(seconds / 60));
    // The minutes were rounded up, so the text never promises less time than is left: 61 s reads 2
    // min, 3,601 s reads 1 hr 1 min, and 86,399 s reads 24 hr 0 min.
    if (minutes >= 60)
        return fmt::format("Resets in {} hr {} min", minutes / 60, minutes % 60);
    return fmt::format("Resets in {} min", minutes);
}

std::string weekdayTime(Date date, const ModelTimeFormat& format)
{
    return format.abbreviatedWeekday(date) + " " + format.shortTime(date);
}

} // namespace ModelWindowStyle

} // namespace tallyvane
