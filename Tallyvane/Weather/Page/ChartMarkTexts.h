#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "Tallyvane/Charts/ChartContent.h"
#include "Tallyvane/Weather/Widgets/WeatherContext.h"

namespace tallyvane {

// Each drawn mark of a weather chart as assistive technology reads it: what it is, then every
// value it is plotted with under that value's name ("Time Today 10:00, Low 3°, High 5°"). Made
// once with the chart's content, so painting pays nothing for it.
class ChartMarkTexts {
public:
    using Values = std::initializer_list<std::pair<std::string_view, std::string>>;

    ChartMarkTexts(ChartContent& content, const WeatherContext& context);

    // The hour label of a time in seconds since 1970, made once however many marks share it.
    const std::string& time(double at);
    // A position on the plot's own scale: "39".
    static std::string position(double y);
    // Adds the element of a mark over `at` (see ChartMarkElement).
    void add(std::string label, ChartPoint at, Values values);

private:
    ChartContent& m_content;
    const WeatherContext& m_context;
    // By whole second: the charts' times are, and an integer key hashes for nothing.
    std::unordered_map<std::int64_t, std::string> m_times;
};

} // namespace tallyvane
