/*
 * Builds the text under the chart from the shown providers, the range and the hover time. Without
 * a hover, `build` lists names; with one, it asks `hoverValue` for each provider, which reads a
 * past time from the samples and a future one from the projection.
 */
#include "Tallyvane/Models/Widgets/ModelsMenuLegend.h"

#include <algorithm>
#include <cmath>

#include "Tallyvane/Models/ModelTexts.h"
#include "Tallyvane/Models/Widgets/ModelWindowStyle.h"

namespace tallyvane::ModelsMenuLegend {

std::optional<std::string> hoverValue(const ModelInsights& insights, Date hover, Date now)
{
    const std::string name = insights.kind.displayName() + " ";
    if (hover <= now) {
        const auto& samples = insights.samples;
        // Finds the last sample at or before the hover, which needs `samples` in ascending time.
        // With samples at 10:00 and 12:00, a hover at 11:00 gives the one of 10:00.
        const auto after = std::upper_bound(
            samples.begin(), samples.end(), hover, [](Date t, const AllowanceSample& s) { return t < s.time; });
        if (after == samples.begin())
            return name + ModelTexts::kMissingFigure;
        const auto& sample = *std::prev(after);
        // Once the sample's reset has passed by the hovered time, its use no longer counts and 0
        // is shown.
        return name + ModelTexts::percentText(sample.reset > hover ? sample.used : 0);
    }
    if (!insights.projection || !insights.weekly)
        return std::nullopt;
    const auto& projection = *insights.projection;
    const auto lowest = projection.lowestAtReset();
    const auto highest = projection.highestAtReset();
    if (!lowest || !highest || hover > projection.reset)
        return std::nullopt;
    const double used = insights.weekly->used;
    // Both ends of the range run straight from the present use to their value at reset. With 40
    // used, 60 lowest and 80 highest, halfway gives 50–60%. The floor of 1.0 keeps the divisor
    // above zero when the reset is due or past.
    const double fraction = (hover - now).count() / std::max((projection.reset - now).count(), 1.0);
    return name + ModelTexts::wholeNumberText(used + (*lowest - used) * fraction) + "\u2013"
        + ModelTexts::wholeNumberText(used + (*highest - used) * fraction) + "%";
}

Content build(const std::vector<const ModelInsights*>& shown, ModelsMenuRange range, Date now,
    std::optional<Date> hover, const ModelTimeFormat& format)
{
    Content content;
    if (!hover) {
        for (const ModelInsights* insights : shown)
            content.entries.push_back({ insights->kind, insights->kind.displayName() });
        content.forecastNote = range == ModelsMenuRange::week;
        return content;
    }
    content.hoverTime = ModelWindowStyle::weekdayTime(*hover, format);
    for (const ModelInsights* insights : shown) {
        if (auto value = hoverValue(*insights, *hover, now))
            content.entries.push_back({ insights->kind, std::move(*value) });
    }
    return content;
}

} // namespace tallyvane::ModelsMenuLegend
