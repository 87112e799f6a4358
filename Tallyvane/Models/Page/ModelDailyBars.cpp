/*
 * Turns token counts per day into grouped bars on a time axis. The day list fixes both the
 * horizontal range and the slots, content places one bar for each series in every day and records
 * a described element beside it, and the tick function writes the axis values and the described
 * ones alike. Counts are looked up by exact day start, so the keys of a series must come from the
 * calendar that is passed in.
 */
#include "Tallyvane/Models/Page/ModelDailyBars.h"

#include <cmath>
#include <limits>

#include "Tallyvane/Charts/ChartScale.h"
#include "Tallyvane/Models/ModelTexts.h"
#include "Tallyvane/Models/Page/ModelPastCyclesChart.h"
#include "Tallyvane/Models/Page/PlottedValues.h"

namespace tallyvane {

std::vector<Date> ModelDailyBars::dayList(Date now, const Calendar& calendar) const
{
    std::vector<Date> list;
    const Date today = calendar.startOfDay(now);
    // With days = 3 the offsets are -2, -1 and 0; zero or a negative count gives an empty list.
    for (int offset = -(days - 1); offset <= 0 && days > 0; ++offset)
        list.push_back(calendar.addingDays(today, offset));
    return list;
}

std::string dailyTokenTick(double value)
{
    // The bound lies just below 2^63, about 9.22e18, beyond which the cast to a 64-bit integer is
    // undefined; NaN and infinities are written as zero too.
    if (!std::isfinite(value) || std::abs(value) >= 9.2e18)
        return ModelTexts::compactTokenCount(0);
    return ModelTexts::compactTokenCount(std::int64_t(std::trunc(value)));
}

ChartContent ModelDailyBars::content(Date now, const Calendar& calendar, const ModelTimeFormat& format) const
{
    ChartContent content;
    content.xAxis = ChartAxis::time;
    content.valueText = dailyTokenTick;
    const auto list = dayList(now, calendar);
    if (list.empty())
        return content;
    const double low = unixSeconds(list.front());
    const double high = unixSeconds(calendar.startOfNextDay(list.back()));
    content.xDomain = { low, high };
    content.xTicks = weeklyDateTicks(low, high, calendar, format);
    double largest = 0;
    const double seriesCount = double(std::max<std::size_t>(series.size(), 1));
    for (std::size_t index = 0; index < series.size(); ++index) {
        const auto& source = series[index];
        ChartSeries bars;
        bars.name = source.name;
        bars.mark = ChartMark::bar;
        if (source.colorKey.empty())
            bars.fixedColor = source.color;
        else
            bars.colorKey = source.colorKey;
        for (const Date day : list) {
            const double start = unixSeconds(day);
            // A tenth of the day keeps neighbouring days apart; the rest is shared by the series.
            const double width = (unixSeconds(calendar.startOfNextDay(day)) - start) * 0.9 / seriesCount;
            // Two series on a 24-hour day get 86,400 × 0.9 / 2 = 38,880 s each: the first bar
            // starts at 00:00, the second at 10:48 and ends at 21:36.
            const double left = start + width * double(index);
            // A day without an entry counts as zero and still gets its bar and its described
            // element.
            const auto found = source.days.find(day);
            const double tokens = found == source.days.end() ? 0 : double(found->second);
            largest = std::max(largest, tokens);
            bars.points.push_back({ left, tokens, 0, left + width });
            content.markElements.push_back({ source.name,
                plottedValues({ { "Day", format.abbreviatedDate(day) }, { "Tokens", dailyTokenTick(tokens) },
                    { "Tool", source.name } }),
                bars.points.back() });
        }
        content.series.push_back(std::move(bars));
    }
    // With nothing but zeros the range is asked for up to 1, so it never collapses; otherwise 5 %
    // is added above the tallest bar.
    content.yDomain = ChartScale::markedRange(0, largest > 0 ? largest * 1.05 : 1, ChartScale::kValueMarks);
    return content;
}

} // namespace tallyvane
