/*
 * Turns bandwidth readings into the content of a line chart for one time window. The constructor
 * makes the decisions: it filters the readings, numbers their segments, and settles the axis unit,
 * the rounded axis top and the inspected reading. chart() then lays out those stored results
 * without changing them. Samples keep their rates in bytes per second, and plotted() converts them
 * for the axis, so m_factor and m_scaleIndex must be set before it is called. Times reach the
 * chart as Unix seconds.
 */
#include "Tallyvane/Bandwidth/Dashboard/TrafficHistoryContent.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "BandwidthCore/ByteFormat.h"
#include "MeterCore/NumberText.h"
#include "Tallyvane/Charts/ChartScale.h"
#include "Tallyvane/Charts/ChartSymbolSize.h"

namespace tallyvane {

namespace {

// The result is a power of 1000. Automatic gives -1 rather than 0, because 0 is a real answer of
// automaticScaleIndex: the unscaled unit.
int fixedScaleIndex(UnitScale scale)
{
    switch (scale) {
    case UnitScale::kilo:
        return 1;
    case UnitScale::mega:
        return 2;
    case UnitScale::giga:
        return 3;
    case UnitScale::automatic:
        break;
    }
    return -1;
}

// The peak must already be in the displayed unit. 200,000 bytes per second gives 1 in bytes, but
// as 1,600,000 bits per second it gives 2.
int automaticScaleIndex(double peak)
{
    if (peak >= 1e9)
        return 3;
    if (peak >= 1e6)
        return 2;
    return peak >= 1e3 ? 1 : 0;
}

} // namespace

TrafficHistoryContent::TrafficHistoryContent(const Inputs& inputs)
    : m_settings(inputs.settings)
    , m_calendar(inputs.calendar)
    , m_cycle(inputs.cycle)
    , m_start(inputs.now - Seconds(inputs.minutes * 60.0))
    , m_end(inputs.now)
    , m_selectedDate(inputs.selectedDate)
{
    const bool bits = m_settings.units == UnitPreference::bits;
    m_factor = bits ? 8 : 1;
    // The ten-second floor keeps short sampling intervals from breaking the line too easily: 3 s
    // gives 9 and is raised to 10, while 5 s gives 15.
    m_gapThreshold = std::max(3.0 * m_settings.samplingIntervalSeconds, 10.0);

    // One pass: the window's readings, their segments, the peak rate and the peak download.
    double peakRate = 0;
    double peakDownload = 0;
    int segment = 0;
    for (const auto& point : inputs.points) {
        // Both ends of the window count as inside.
        if (point.timestamp < m_start || point.timestamp > m_end)
            continue;
        // The distance is measured from the last kept reading, so the first one in the window
        // stays in segment 0 however long the silence before it. A distance equal to the threshold
        // does not break the line.
        if (!m_samples.empty()
            && unixSeconds(point.timestamp) - unixSeconds(m_samples.back().point.timestamp) > m_gapThreshold)
            ++segment;
        m_samples.push_back({ point, segment });
        peakRate = std::max(peakRate, std::max(point.downloadBps, point.uploadBps));
        peakDownload = std::max(peakDownload, point.downloadBps);
    }
    const int fixed = fixedScaleIndex(m_settings.unitScale);
    // The automatic choice looks at the larger of both directions, so download and upload share
    // one unit.
    m_scaleIndex = fixed >= 0 ? fixed : automaticScaleIndex(peakRate * m_factor);
    const auto& units = bits ? ByteFormat::bitRates : ByteFormat::byteRates;
    m_unitLabel = std::string(units[std::size_t(m_scaleIndex)]);
    // plotted() reads m_factor and m_scaleIndex, so this has to follow both. Without readings the
    // peak is 0 and the axis top becomes 1.
    m_yTop = roundedTop(plotted(peakRate));

    const auto rate = [this](double value) {
        return ByteFormat::rate(m_settings.units, m_settings.unitScale, m_settings.roundScaledMeasurements, value);
    };
    if (!m_selectedDate) {
        m_inspectionText = "Peak download " + rate(peakDownload);
        return;
    }
    double best = 0;
    for (const auto& sample : m_samples) {
        const double distance = std::abs(unixSeconds(sample.point.timestamp) - unixSeconds(*m_selectedDate));
        // The first sample is taken whatever its distance, since best starts at 0. On a tie the
        // earlier sample in the list stays.
        if (!m_selected || distance < best) {
            m_selected = sample.point;
            best = distance;
        }
    }
    // An inspected time inside a gap must not show a distant reading's figures, so the text below
    // then says there is no reading.
    if (m_selected && best > m_gapThreshold)
        m_selected.reset();
    m_inspectionText = m_selected ? timeText(m_selected->timestamp, true) + " \u00b7 \u2193 "
            + rate(m_selected->downloadBps) + " \u00b7 \u2191 " + rate(m_selected->uploadBps)
                                  : timeText(*m_selectedDate, true) + " \u00b7 No reading";
}

double TrafficHistoryContent::plotted(double bytesPerSecond) const
{
    return bytesPerSecond * m_factor / std::pow(1000.0, m_scaleIndex);
}

// Rounds up to a whole multiple of the largest power of ten that fits: 34 has magnitude 10 and
// quotient 3.4, which gives 40.
double TrafficHistoryContent::roundedTop(double largest)
{
    // The negated comparison also catches NaN, which would pass a plain "largest <= 0" test and
    // spoil the logarithm.
    if (!(largest > 0) || !std::isfinite(largest))
        return 1;
    const double magnitude = std::pow(10.0, std::floor(std::log10(largest)));
    // A quotient a rounding error above a whole number (0.6 / 0.1) must not round up a step.
    return magnitude * std::ceil(largest / magnitude - 1e-9);
}

// Offsets outside 0 to 1 are held at the window's ends. With 10 minutes and 0.25 the result is 600
// - 150 = 450 seconds before now.
Date TrafficHistoryContent::offsetDate(Date now, int minutes, double offset)
{
    const double window = minutes * 60.0;
    return now - Seconds(window) + Seconds(std::clamp(offset, 0.0, 1.0) * window);
}

std::string TrafficHistoryContent::timeText(Date date, bool withSeconds) const
{
    const auto local = m_calendar.local(date);
    return withSeconds ? ClockText::hourMinuteSecond(local, m_cycle) : ClockText::hourMinute(local, m_cycle);
}

ChartContent TrafficHistoryContent::chart() const
{
    ChartContent content;
    const double start = unixSeconds(m_start);
    const double end = unixSeconds(m_end);
    content.xDomain = std::pair(start, end);
    content.yDomain = std::pair(0.0, m_yTop);
    const Date middle = m_start + (m_end - m_start) / 2;
    content.xTickLines = false;
    content.xTicks = std::vector<std::pair<double, std::string>> { { start, timeText(m_start, false) },
        { unixSeconds(middle), timeText(middle, false) }, { end, timeText(m_end, false) } };
    content.valueText = [](double value) { return NumberText::significant(value, 3); };
    // About three round values, each with a grid line.
    auto& valueMarks = content.yTicks.emplace();
    for (const double mark : ChartScale::valueTicks(0, m_yTop, 3))
        valueMarks.emplace_back(mark, content.valueText(mark));

    const auto series = [](const char* name, ChartMark mark, const char* colour, double lineWidth) {
        ChartSeries made;
        made.name = name;
        made.mark = mark;
        made.colorKey = colour;
        made.lineWidth = lineWidth;
        return made;
    };
    auto download = series("Download", ChartMark::line, "blue", 1.8);
    auto upload = series("Upload", ChartMark::line, "teal", 1.8);
    // The extra eight places are room for gap points; further gaps just make the vectors grow.
    download.points.reserve(m_samples.size() + 8);
    upload.points.reserve(m_samples.size() + 8);
    int segment = 0;
    for (const auto& sample : m_samples) {
        const double x = unixSeconds(sample.point.timestamp);
        // Both lines get their gap point at the same x, so their breaks fall together.
        if (sample.segment != segment) {
            // Each segment is drawn on its own: a gap point keeps the line from crossing a break.
            download.points.push_back({ x, kChartGap });
            upload.points.push_back({ x, kChartGap });
            segment = sample.segment;
        }
        download.points.push_back({ x, plotted(sample.point.downloadBps) });
        upload.points.push_back({ x, plotted(sample.point.uploadBps) });
        // Each reading is offered to assistive technology once per direction, under its line's
        // segment, with its time and value named as the axes are.
        const std::string time = timeText(sample.point.timestamp, true);
        // points.back() is the reading pushed just above, so this loop must stay after both
        // pushes. Download comes first in each pair.
        for (const auto* line : { &download, &upload })
            content.markElements.push_back({ fmt::format("{} {}", line->name, sample.segment),
                fmt::format("Time {}, {} {}", time, m_unitLabel, content.valueText(line->points.back().y)),
                line->points.back() });
    }
    content.series.push_back(std::move(download));
    content.series.push_back(std::move(upload));
    if (!m_samples.empty()) {
        const auto& last = m_samples.back().point;
        const double x = unixSeconds(last.timestamp);
        for (const auto& [name, colour, value] : { std::tuple("Latest download", "blue", last.downloadBps),
                 std::tuple("Latest upload", "teal", last.uploadBps) }) {
            auto marker = series(name, ChartMark::point, colour, 1);
            marker.points = { { x, plotted(value) } };
            marker.symbolRadius = symbolRadiusForSize(marker.symbol, 20);
            content.series.push_back(std::move(marker));
        }
    }
    if (m_selectedDate) {
        auto rule = series("Inspection time", ChartMark::rule, "secondary", 1);
        // The rule stands at the inspected time itself, not at the nearest reading, so it is also
        // drawn when no reading was close enough.
        rule.points = { { unixSeconds(*m_selectedDate), kChartGap } };
        rule.dashPattern = { 3, 3 };
        content.series.push_back(std::move(rule));
    }
    return content;
}

} // namespace tallyvane
