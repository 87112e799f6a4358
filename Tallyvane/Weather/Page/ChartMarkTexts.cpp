/*
 * Builds the spoken text of chart marks and appends it to the chart's content, caching time labels
 * because many marks share an hour.
 */
#include "Tallyvane/Weather/Page/ChartMarkTexts.h"

#include <cmath>

#include "MeterCore/NumberText.h"

namespace tallyvane {

ChartMarkTexts::ChartMarkTexts(ChartContent& content, const WeatherContext& context)
    : m_content(content)
    , m_context(context)
{
}

const std::string& ChartMarkTexts::time(double at)
{
    // Floor keeps seconds before 1970 apart too: -0.5 belongs to -1, not 0.
    const auto second = std::int64_t(std::floor(at));
    auto found = m_times.find(second);
    if (found == m_times.end())
        found = m_times.emplace(second, m_context.dayTimeLabel(dateFromUnixSeconds(at))).first;
    // The reference survives later insertions, since an unordered_map does not move its elements.
    return found->second;
}

std::string ChartMarkTexts::position(double y)
{
    return NumberText::significant(y, 6);
}

void ChartMarkTexts::add(std::string label, ChartPoint at, Values values)
{
    std::string text;
    for (const auto& [name, value] : values) {
        if (!text.empty())
            text += ", ";
        text.append(name).append(" ").append(value);
    }
    m_content.markElements.push_back({ std::move(label), std::move(text), at });
}

} // namespace tallyvane
