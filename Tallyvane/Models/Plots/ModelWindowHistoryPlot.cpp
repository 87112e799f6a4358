/*
 * Turns a provider's readings into chart series, legend entries and inspection text. points()
 * supplies the readings that are drawn, and content(), inspectionTimes() and inspectionLine() all
 * start from it. The position of a window in windows() picks its dash, symbol and legend glyph, so
 * these agree only while they use the same list. Reset rules come separately from the rows and are
 * limited to the domain.
 */
#include "Tallyvane/Models/Plots/ModelWindowHistoryPlot.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "Tallyvane/Charts/ChartSymbolSize.h"
#include "Tallyvane/Charts/MeterWindowLabels.h"
#include "Tallyvane/Models/Plots/AllowanceLines.h"
#include "Tallyvane/Models/Widgets/ModelWindowStyle.h"

namespace tallyvane {

std::vector<std::string> ModelWindowHistoryPlot::windowsOf(const std::vector<QuotaObservation>& rows)
{
    std::set<std::string> distinct;
    for (const auto& row : rows)
        distinct.insert(row.window);
    return { distinct.begin(), distinct.end() };
}

std::vector<QuotaHistoryPoint> ModelWindowHistoryPlot::points() const
{
    return QuotaHistory::points(rows, maximumGap);
}

// Several windows may report practically the same reset, which would put rules on top of each
// other, so near ones are merged.
std::vector<Date> ModelWindowHistoryPlot::resetDates() const
{
    std::vector<Date> dates;
    for (const auto& peak : QuotaHistory::resetPeaks(rows))
        if (AllowanceLines::inDomain(peak.reset, domain))
            dates.push_back(peak.reset);
    // Merging looks only at the last kept date and therefore needs ascending order.
    std::sort(dates.begin(), dates.end());
    std::vector<Date> kept;
    // The distance is measured from the last kept date, not the last seen one. Resets at 0, 1.5, 2
    // and 3 seconds leave 0 and 3: the one at exactly 2 is not more than 2 seconds away and is
    // dropped.
    for (const Date date : dates)
        if (kept.empty() || (date - kept.back()).count() > kResetMergeSeconds)
            kept.push_back(date);
    return kept;
}

// An empty list means a solid line. Every index from 2 on shares the last pattern, as it does in
// symbolFor().
std::vector<double> ModelWindowHistoryPlot::dashFor(std::size_t index)
{
    if (index == 0)
        return {};
    if (index == 1)
        return { 5, 3 };
    return { 2, 3 };
}

ChartSymbol ModelWindowHistoryPlot::symbolFor(std::size_t index)
{
    if (index == 0)
        return ChartSymbol::circle;
    return index == 1 ? ChartSymbol::diamond : ChartSymbol::triangle;
}

ChartContent ModelWindowHistoryPlot::content() const
{
    ChartContent content;
    content.xAxis = ChartAxis::time;
    content.xDomain = { unixSeconds(domain.first), unixSeconds(domain.second) };
    content.yDomain = { 0, 100 };
    content.yAxisLabel = "% used";
    content.valueText = [](double value) { return fmt::format("{:.0f}%", value); };
    const auto all = points();
    // The axes are already set here, so a chart without points still has its time span and its 0
    // to 100 scale.
    if (all.empty())
        return content;
    // Keyed colours: a switch of light and dark repaints the marks without making them again.
    const auto color = AllowanceColor::keyed(ModelWindowStyle::colorKey(kind));
    const auto names = windows();
    for (std::size_t index = 0; index < names.size(); ++index) {
        std::vector<QuotaHistoryPoint> ofWindow;
        std::copy_if(all.begin(), all.end(), std::back_inserter(ofWindow),
            [&](const QuotaHistoryPoint& point) { return point.row.window == names[index]; });
        // A window can have rows but no points. Skipping it leaves the index of the later windows
        // unchanged, so their dashes still match the legend.
        if (ofWindow.empty())
            continue;
        const auto placed = AllowanceLines::byTime(ofWindow);
        auto line = AllowanceLines::line(names[index], AllowanceLines::stepped(placed), color, 1.8, dashFor(index));
        // Mitered joins keep the corners of the steps square.
        line.join = Qt::MiterJoin;
        content.series.push_back(std::move(line));
        // The symbols mark the same readings the line steps through.
        ChartSeries symbols;
        symbols.name = names[index] + " readings";
        symbols.mark = ChartMark::point;
        symbols.colorKey = color.key;
        symbols.symbol = symbolFor(index);
        // The radius is worked out from the symbol, which must be set first.
        symbols.symbolRadius = symbolRadiusForSize(symbols.symbol, 9);
        for (const auto& point : placed)
            symbols.points.push_back({ point.x, point.used });
        content.series.push_back(std::move(symbols));
        const std::string markLabel = kind.displayName() + " · " + MeterWindowLabels::windowLabel(names[index]);
        for (const auto& point : ofWindow) {
            const double x = unixSeconds(point.row.time());
            // Each reading gets a text of its own; a use of 42.4 reads "42 percent used". The
            // value is given twice because the element's extent is a single point.
            content.markElements.push_back({ markLabel,
                fmt::format(
                    "{:.0f} percent used · {}", point.row.used, format.abbreviatedDateTimeSeconds(point.row.time())),
                { x, point.row.used, point.row.used } });
        }
    }
    const auto resetColor = AllowanceColor::keyed("secondaryLabel", 0.5);
    for (const Date reset : resetDates())
        content.series.push_back(AllowanceLines::rule("Reported reset", unixSeconds(reset), resetColor, 1, { 3, 3 }));
    if (inspection)
        content.series.push_back(
            AllowanceLines::rule("Inspection", unixSeconds(*inspection), AllowanceColor::keyed("primary"), 1));
    return content;
}

std::string ModelWindowHistoryPlot::accessibilityLabel() const
{
    return kind.displayName() + " usage history; each reported limit and reset interval stays separate";
}

// Two stored names can share one display label, which would make their entries look alike. Those
// entries show the stored names instead, while a label that occurs once is kept. The counting has
// to finish before the first entry is made.
std::vector<ModelWindowHistoryPlot::LegendItem> ModelWindowHistoryPlot::legend() const
{
    const auto names = windows();
    std::map<std::string, int> labelCount;
    for (const auto& name : names)
        ++labelCount[ModelWindowStyle::windowLabel(name)];
    std::vector<LegendItem> result;
    for (std::size_t index = 0; index < names.size(); ++index) {
        const std::string label = ModelWindowStyle::windowLabel(names[index]);
        // The glyphs repeat the choices of dashFor() and symbolFor(), so a change to one needs the
        // others.
        const char* glyph = index == 0 ? "● —" : index == 1 ? "◆ - -" : "▲ · ·";
        result.push_back({ glyph, labelCount[label] > 1 ? names[index] : label });
    }
    return result;
}

// Readings of different windows taken at the same moment become one stop for the inspector.
std::vector<Date> ModelWindowHistoryPlot::inspectionTimes() const
{
    std::set<Date> times;
    for (const auto& point : points())
        times.insert(point.row.time());
    return { times.begin(), times.end() };
}

// With a gap of 600 and the moment at 1000, readings at 700 and 1400 are 300 and 400 seconds away,
// so the one at 700 is used. On a tie the first one met stays, and a reading exactly 600 away
// gives no line.
std::optional<std::string> ModelWindowHistoryPlot::inspectionLine(const std::string& window) const
{
    if (!inspection)
        return std::nullopt;
    // The nearest pointer below refers into this vector, so it has to live until the text is made.
    const auto all = points();
    const QuotaObservation* nearest = nullptr;
    double distance = 0;
    for (const auto& point : all) {
        if (point.row.window != window)
            continue;
        const double candidate = std::fabs((point.row.time() - *inspection).count());
        if (!nearest || candidate < distance) {
            nearest = &point.row;
            distance = candidate;
        }
    }
    if (!nearest || !(distance < maximumGap))
        return std::nullopt;
    return MeterWindowLabels::windowLabel(window) + " · " + fmt::format("{:.0f}% used", nearest->used) + " · "
        + format.abbreviatedDateTime(nearest->time());
}

} // namespace tallyvane
