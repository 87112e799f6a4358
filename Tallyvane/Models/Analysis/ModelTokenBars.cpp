/*
 * Lays reported day totals out as a bar chart placed by row index, and turns a data x back into
 * the day key at that index. Both directions rest on the same rows in the same order, so a lookup
 * needs the rows its chart was made from. A day missing from the rows leaves no gap between the
 * bars.
 */
#include "Tallyvane/Models/Analysis/ModelTokenBars.h"

#include <algorithm>
#include <cmath>

#include "ModelsCore/AccountAnalysisParser.h"
#include "Tallyvane/Charts/ChartScale.h"
#include "Tallyvane/Models/Analysis/ActivityFormatting.h"

namespace tallyvane::ModelTokenBars {

namespace {
constexpr std::size_t kDayMarks = 4;
}

ChartContent content(
    const std::vector<ReportedTokenDay>& rows, const std::optional<std::string>& selection, const QLocale& locale)
{
    ChartContent chart;
    chart.xAxis = ChartAxis::value;
    chart.yAxisLabel = "Tokens";
    ChartSeries bars;
    bars.name = "Reported tokens";
    bars.mark = ChartMark::bar;
    bars.colorKey = "codex";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double x = static_cast<double>(i);
        const double tokens = static_cast<double>(rows[i].tokens);
        bars.points.push_back({ x, tokens, 0 });
        // The bar spans 0.8 of its day's slot, as the chart draws it.
        chart.markElements.push_back({ rows[i].dateKey,
            locale.toString(static_cast<qlonglong>(rows[i].tokens)).toStdString() + " reported "
                + ActivityFormatting::tokenWord(rows[i].tokens),
            { x - 0.4, tokens, 0, x + 0.4 } });
    }
    chart.series.push_back(std::move(bars));
    const double count = static_cast<double>(std::max<std::size_t>(rows.size(), 1));
    // Half a slot on either side keeps the outer bars whole: 7 rows give -0.5 to 6.5. No rows
    // count as one, so the range never has zero width.
    chart.xDomain = std::pair { -0.5, count - 0.5 };
    double highest = 0;
    for (const auto& row : rows)
        highest = std::max(highest, static_cast<double>(row.tokens));
    chart.yDomain = ChartScale::markedRange(0.0, highest > 0 ? highest * 1.08 : 1.0, ChartScale::kValueMarks);
    chart.valueText = [](double value) {
        // Written as a negation so that NaN fails too; the upper bound keeps the cast within 64
        // bits.
        if (!(value >= 0 && value < 9e15))
            return std::string();
        return ActivityFormatting::tokens(static_cast<std::int64_t>(value));
    };

    std::vector<std::pair<double, std::string>> marks;
    // Rounded up, so at most four marks appear: 30 rows step by 8 and mark 0, 8, 16 and 24.
    const std::size_t step = std::max<std::size_t>(1, (rows.size() + kDayMarks - 1) / kDayMarks);
    for (std::size_t i = 0; i < rows.size(); i += step) {
        const auto date = AccountAnalysisParser::dayDate(rows[i].dateKey);
        marks.emplace_back(static_cast<double>(i), date ? ActivityFormatting::dayLabel(*date) : std::string());
    }
    chart.xTicks = std::move(marks);

    if (selection) {
        const auto found
            = std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return row.dateKey == *selection; });
        if (found != rows.end()) {
            ChartSeries rule;
            rule.name = "Selected date";
            rule.mark = ChartMark::rule;
            rule.points.push_back({ static_cast<double>(found - rows.begin()), kChartGap });
            chart.series.push_back(std::move(rule));
        }
    }
    return chart;
}

std::optional<std::string> dayAt(const std::vector<ReportedTokenDay>& rows, double x)
{
    if (rows.empty() || !std::isfinite(x))
        return std::nullopt;
    // The check above keeps size() - 1 from wrapping. Positions past the ends take the outer bars:
    // with 3 rows, 2.6 rounds to 3 and is held at 2.
    const double index = std::clamp(std::round(x), 0.0, static_cast<double>(rows.size() - 1));
    return rows[static_cast<std::size_t>(index)].dateKey;
}

} // namespace tallyvane::ModelTokenBars
