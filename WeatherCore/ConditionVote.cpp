// The condition vote of one blended hour (declared in WeatherBlend.h).
#include <array>
#include <cmath>
#include <limits>

#include "WeatherCore/WeatherBlend.h"

namespace tallyvane::WeatherBlend {

namespace {

struct VoteEntry {
    const ForecastPoint* point;
    double weight;
    ConditionFamily family;
};

// A contributor without a finite temperature is farther than any with one, so the choice of the
// closest never depends on where such a contributor stands in the list.
double distance(const ForecastPoint& point, double temperature)
{
    const double d = std::fabs(point.temperature - temperature);
    return std::isfinite(d) ? d : std::numeric_limits<double>::infinity();
}

// Index of the closest item to the temperature; the first one on ties.
template <class Items, class PointOf> std::size_t closest(const Items& items, double temperature, PointOf pointOf)
{
    std::size_t best = 0;
    for (std::size_t i = 1; i < items.size(); ++i) {
        if (distance(pointOf(items[i]), temperature) < distance(pointOf(items[best]), temperature))
            best = i;
    }
    return best;
}

std::string cloudWord(double cloudPercent)
{
    if (cloudPercent >= 70)
        return "Cloudy";
    if (cloudPercent < 25)
        return "Clear";
    return "Partly cloudy";
}

} // namespace

std::string condition(const std::vector<const ForecastPoint*>& points, const std::vector<double>& weights,
    std::optional<double> rainChance, std::optional<double> rainMm, std::optional<double> cloudPercent,
    double temperature)
{
    if (points.empty())
        return "Unknown";
    std::vector<VoteEntry> entries;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (const auto family = classify(points[i]->condition))
            entries.push_back({ points[i], i < weights.size() ? weights[i] : 1.0, *family });
    }
    if (entries.empty())
        return points[closest(points, temperature, [](const ForecastPoint* p) -> const ForecastPoint& { return *p; })]
            ->condition;

    const auto entryPoint = [](const VoteEntry& e) -> const ForecastPoint& { return *e.point; };
    const ConditionFamily anchor = entries[closest(entries, temperature, entryPoint)].family;
    std::array<double, kAllConditionFamilies.size()> scores {};
    std::array<bool, kAllConditionFamilies.size()> scored {};
    for (const auto& entry : entries) {
        scores[static_cast<std::size_t>(rawValue(entry.family))] += entry.weight;
        scored[static_cast<std::size_t>(rawValue(entry.family))] = true;
    }
    // The highest score of the families in `range`; ties go to the lowest-numbered family.
    const auto leader = [&](int first, int last) -> std::optional<ConditionFamily> {
        std::optional<ConditionFamily> best;
        for (int raw = first; raw <= last; ++raw) {
            const auto index = static_cast<std::size_t>(raw);
            if (scored[index] && (!best || scores[index] > scores[static_cast<std::size_t>(rawValue(*best))]))
                best = kAllConditionFamilies[index];
        }
        return best;
    };
    const ConditionFamily top = *leader(0, rawValue(ConditionFamily::sleet));
    const double topScore = scores[static_cast<std::size_t>(rawValue(top))];
    const ConditionFamily winner = scores[static_cast<std::size_t>(rawValue(anchor))] == topScore ? anchor : top;

    // Precipitation the numbers do not back up gives way to a dry word.
    if (!isDry(winner) && rainChance && *rainChance < 30 && (!rainMm || *rainMm < 0.1)) {
        if (cloudPercent)
            return cloudWord(*cloudPercent);
        const auto dry = leader(0, rawValue(ConditionFamily::windy));
        if (!dry)
            return "Cloudy";
        for (const auto& entry : entries) {
            if (entry.family == *dry)
                return entry.point->condition;
        }
    }
    std::vector<VoteEntry> winning;
    for (const auto& entry : entries) {
        if (entry.family == winner)
            winning.push_back(entry);
    }
    return winning[closest(winning, temperature, entryPoint)].point->condition;
}

} // namespace tallyvane::WeatherBlend
