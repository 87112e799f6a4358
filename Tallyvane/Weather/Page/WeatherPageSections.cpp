/*
 * Puts the results of the weather insights into the short strings and cards the page shows. The
 * good-time half runs the search and words its windows; the outlook half asks for rain, UV and
 * wind in turn and adds the answers in that order. Nothing is kept between calls, and limits are
 * compared on the model's own values before the context turns them into the chosen units.
 */
#include "Tallyvane/Weather/Page/WeatherPageSections.h"

#include <fmt/format.h>

#include <cmath>

#include "MeterCore/CountText.h"
#include "MeterCore/WholeNumbers.h"
#include "Tallyvane/Weather/Page/PageText.h"
#include "WeatherCore/WeatherInsights.h"

namespace tallyvane {

namespace {

using PageText::kDash;
using PageText::whole;

} // namespace

namespace GoodTimeSection {

std::vector<WeatherInsights::Window> windows(const std::vector<CombinedPoint>& points, const WeatherContext& context,
    int windowHours, const WeatherInsights::Criteria& criteria)
{
    return WeatherInsights::goodTimes(
        points, context.now, windowHours, criteria, [&context](Date instant) { return context.isDaylight(instant); }, 5,
        72);
}

std::optional<WeatherInsights::Window> best(const std::vector<WeatherInsights::Window>& windows)
{
    std::optional<WeatherInsights::Window> chosen;
    // The comparison is strict, so a later window of equal penalty does not displace the one
    // already chosen: penalties 3, 1, 1 give the second window.
    for (const auto& window : windows)
        if (!chosen || window.penalty < chosen->penalty)
            chosen = window;
    return chosen;
}

std::string explanation(const WeatherContext& context)
{
    // The limits are literals in this text, not values read from the search: if the criteria's
    // limits change in WeatherInsights, this wording has to change with them. The wind and comfort
    // figures go through the context, so they appear in the reader's units.
    return "Scans the next 3 days hour by hour against the conditions you choose and lists the best separate "
           "windows. Dry means rain chance at most 20% with no measurable rain; light wind means at most "
        + context.windText(20) + " with gusts at most " + context.windText(32)
        + " where gusts are forecast; comfortable means " + comfortTitle(context)
        + "; low UV means clear-sky UV at most 5. Hours with no value for a chosen condition are left out rather "
          "than assumed fine.";
}

std::string comfortTitle(const WeatherContext& context)
{
    return context.temperatureText(18) + "\u2013" + context.temperatureText(26);
}

std::string durationTitle(int hours)
{
    return CountText::of(hours, "hour");
}

std::string timeRange(const WeatherInsights::Window& window, const WeatherContext& context)
{
    return context.dayTimeLabel(window.start()) + "\u2013" + context.shortTime(window.end());
}

std::string windowSummary(const WeatherInsights::Window& window, const WeatherContext& context)
{
    std::string temperature = kDash;
    if (const auto range = WeatherInsights::temperatureRange(window.points)) {
        // Comparing the rounded ends avoids a range of two equal figures: 19.6 to 20.4 rounds to
        // 20 at both ends and shows one figure, while 19.4 to 20.4 shows two.
        temperature = roundedHalfAwayFromZero(range->lowest) != roundedHalfAwayFromZero(range->highest)
            ? context.temperatureText(range->lowest) + "\u2013" + context.temperatureText(range->highest)
            : context.temperatureText(range->lowest);
    }
    const auto rain = WeatherInsights::peakRainChance(window.points);
    const auto uv = WeatherInsights::peakUV(window.points);
    return temperature + " \u00b7 wind " + context.windText(WeatherInsights::peakWind(window.points)) + " \u00b7 rain "
        + (rain ? whole(*rain) + "%" : kDash) + " \u00b7 UV " + (uv ? whole(*uv) : kDash);
}

} // namespace GoodTimeSection

namespace OutlookCards {

std::string windRangeText(
    std::optional<double> lowestKph, std::optional<double> highestKph, const WeatherContext& context)
{
    // One missing end drops the whole range, so a half-known span is not mistaken for a single
    // speed. The unit is written once, after the second figure.
    if (!lowestKph || !highestKph)
        return kDash;
    return whole(context.windSpeed(*lowestKph)) + "\u2013" + whole(context.windSpeed(*highestKph)) + " "
        + std::string(context.windUnitLabel());
}

std::vector<InsightAnswer> cards(const std::vector<CombinedPoint>& points, const WeatherContext& context)
{
    using Tone = InsightAnswer::Tone;
    std::vector<InsightAnswer> answers;

    const auto rain = WeatherInsights::rainOutlook(points, context.now, 72);
    // Amounts under 0.1, zero included, read as "<0.1 mm"; with one decimal, 0.04 would otherwise
    // print as 0.0.
    const std::string total
        = (rain.totalMm < 0.1 ? std::string("<0.1 mm") : fmt::format("{:.1f} mm", rain.totalMm)) + " total";
    if (rain.wettest && rain.wettest->rainChance) {
        const double chance = *rain.wettest->rainChance;
        const std::string n = whole(chance) + "%";
        // Below 30 is unlikely and from 60 on likely, tested on the unrounded chance: exactly 30
        // gives "Possible · 30%" with the warning tone, and exactly 60 gives "Likely · 60%".
        const std::string headline = chance < 30 ? "Unlikely \u00b7 max " + n
            : chance < 60                        ? "Possible \u00b7 " + n
                                                 : "Likely \u00b7 " + n;
        answers.push_back({ "Rain \u00b7 3 days", headline,
            context.dayTimeLabel(rain.wettest->time) + " \u00b7 " + total, chance < 30 ? Tone::good : Tone::warning });
    } else {
        answers.push_back({ "Rain \u00b7 3 days", "No chance data", total, Tone::neutral });
    }

    if (const auto run = WeatherInsights::uvRun(points, context.now, 8)) {
        const double peak = run->peak.clearSkyUV.value_or(0);
        answers.push_back({ "UV",
            std::string(peak >= 11 ? "Extreme" : "Very high") + " " + context.shortTime(run->start) + "\u2013"
                + context.shortTime(run->end),
            "Peak " + whole(peak) + " \u00b7 clear sky", Tone::warning });
    } else {
        // With no run to report, the card falls back to the highest value among the first 24
        // points. Counting points as hours holds as long as the list is hourly and begins at the
        // present. When none of them has a UV value, no card is added.
        std::optional<double> highest;
        for (std::size_t i = 0; i < points.size() && i < 24; ++i)
            if (points[i].clearSkyUV && (!highest || *points[i].clearSkyUV > *highest))
                highest = points[i].clearSkyUV;
        if (highest)
            answers.push_back({ "UV", "Up to " + whole(*highest), "Next 24 h \u00b7 clear sky", Tone::neutral });
    }

    const auto wind = WeatherInsights::windOutlook(points, context.now, 72);
    if (wind.gustiest && wind.gustiest->gustKph) {
        // The tone is decided on the value in km/h, whatever unit the headline uses: 50 already
        // warns, 49.9 stays neutral.
        const double gust = *wind.gustiest->gustKph;
        answers.push_back({ "Wind \u00b7 3 days", "Gusts " + context.windText(gust),
            context.dayTimeLabel(wind.gustiest->time) + " \u00b7 avg "
                + windRangeText(wind.lowestWind, wind.highestWind, context),
            gust >= 50 ? Tone::warning : Tone::neutral });
    } else if (wind.highestWind) {
        answers.push_back(
            { "Wind \u00b7 3 days", "Up to " + context.windText(wind.highestWind), "No gust data", Tone::neutral });
    }
    if (answers.size() > 3)
        answers.resize(3);
    return answers;
}

} // namespace OutlookCards
} // namespace tallyvane
