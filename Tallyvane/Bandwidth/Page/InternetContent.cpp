/*
 * Turns internet checks into the texts, chart content and CSV rows of the history page.
 * checksInRange() comes first, and the other functions take its result. They rely on its recording
 * order and keep no state, so the same checks and clock give the same output. Successes supply
 * response times; failures are counted, drawn as rules and named in words.
 */
#include "Tallyvane/Bandwidth/Page/InternetContent.h"

#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "BandwidthCore/ConnectivityCheck.h"
#include "BandwidthCore/InternetStatistics.h"
#include "MeterCore/Dates.h"
#include "MeterCore/Text.h"
#include "Tallyvane/Bandwidth/Page/TrafficContent.h"
#include "Tallyvane/Charts/ChartSymbolSize.h"

namespace tallyvane::InternetContent {

namespace {

// 41.6 becomes "42 ms"; a missing value becomes a dash, so it can't be mistaken for 0 ms.
std::string milliseconds(std::optional<double> value)
{
    return value ? fmt::format("{:.0f} ms", *value) : std::string("\u2014");
}

} // namespace

// The end is exclusive: a check at exactly 10:00 belongs to the range starting then and not to the
// one ending then, so adjoining ranges share no check.
std::vector<InternetCheck> checksInRange(const std::vector<InternetCheck>& checks, Date start, Date end)
{
    std::vector<InternetCheck> kept;
    std::copy_if(checks.begin(), checks.end(), std::back_inserter(kept),
        [&](const InternetCheck& check) { return check.time >= start && check.time < end; });
    return kept;
}

std::vector<Metric> metrics(const std::vector<InternetCheck>& rangeChecks)
{
    std::vector<double> durations;
    for (const auto& check : rangeChecks)
        if (check.success)
            durations.push_back(check.milliseconds);
    // The minimums of 3 and 20 successes are repeated in the detail texts below and must change
    // together with them. Two successes show a dash here.
    const auto median
        = durations.size() >= 3 ? InternetStatistics::percentile(durations, 0.5) : std::optional<double>();
    const auto high
        = durations.size() >= 20 ? InternetStatistics::percentile(durations, 0.95) : std::optional<double>();
    // Each success added one duration, so the difference is the number of failures: 20 checks with
    // 18 durations give "2 / 20". An empty range gives a dash instead of "0 / 0".
    const std::string failed = rangeChecks.empty()
        ? std::string("\u2014")
        : fmt::format("{} / {}", rangeChecks.size() - durations.size(), rangeChecks.size());
    // The variation is computed from the whole list, failures included, and not from the filtered
    // durations.
    return { { "Median response", milliseconds(median), "At least 3 successes", "blue" },
        { "95th percentile", milliseconds(high), "At least 20 successes", "" },
        { "Response variation", milliseconds(InternetStatistics::jitter(rangeChecks)), "Median adjacent difference",
            "" },
        { "Failed checks", failed, "Not packet loss", "" } };
}

// back() is the latest check only because the list is in recording order.
std::string summary(const std::vector<InternetCheck>& rangeChecks, const PageClock& clock)
{
    return fmt::format("Selected range \u00b7 {} recorded checks. Last result: {}", rangeChecks.size(),
        rangeChecks.empty() ? std::string("none") : clock.dateStandardTime(rangeChecks.back().time));
}

ChartContent chart(const std::vector<InternetCheck>& rangeChecks, const PageClock& clock)
{
    ChartContent content;
    content.yAxisLabel = "ms";
    content.valueText = [](double value) { return fmt::format("{:.0f} ms", value); };
    ChartSeries points = TrafficContent::series("Response ms", ChartMark::point, "blue");
    points.symbolRadius = symbolRadiusForSize(points.symbol, 12);
    ChartSeries failures = TrafficContent::series("Failed check", ChartMark::rule, "orange");
    failures.opacity = 0.7;
    failures.lineWidth = 1;
    failures.dashPattern = { 3, 3 };
    for (const auto& check : rangeChecks) {
        // A failure has a time but no response value, so the gap stands in for its height.
        if (check.success)
            points.points.push_back({ unixSeconds(check.time), check.milliseconds });
        else
            failures.points.push_back({ unixSeconds(check.time), kChartGap });
    }
    // With failures alone there is no response time to scale by: a plain 0 to 100 ms axis.
    if (points.points.empty())
        content.yDomain = std::pair(0.0, 100.0);
    // The emptiness test above has to come before this move, which takes the points away.
    content.series.push_back(std::move(points));
    content.series.push_back(std::move(failures));

    // Made only when assistive technology asks: a day holds up to 1,440 checks.
    auto checks = std::make_shared<const std::vector<InternetCheck>>(rangeChecks);
    // The content outlives this call, so its callbacks share ownership of a copy of the checks
    // instead of referring to rangeChecks. Copying the content then doesn't copy the list again.
    const auto at = [checks](std::size_t index) {
        const InternetCheck& check = (*checks)[index];
        const double x = unixSeconds(check.time);
        return check.success ? ChartPoint { x, check.milliseconds, check.milliseconds } : ChartPoint { x, kChartGap };
    };
    // Indices count successes and failures together in recording order, so they differ from
    // positions within either series.
    content.markSource.count = checks->size();
    content.markSource.at = at;
    content.markSource.element = [checks, at, clock](std::size_t index) {
        const InternetCheck& check = (*checks)[index];
        const std::string time = clock.dateStandardTime(check.time);
        if (!check.success)
            return ChartMarkElement { "Failed check", "Failed check " + time, at(index) };
        return ChartMarkElement { "Response", fmt::format("Time {}, Response ms {:.0f}", time, check.milliseconds),
            at(index) };
    };
    return content;
}

std::optional<std::string> inspectionLine(
    const std::vector<InternetCheck>& rangeChecks, std::optional<Date> inspection, const PageClock& clock)
{
    if (!inspection)
        return std::nullopt;
    // Times must be equal, not just near; with duplicates the first recorded check wins.
    for (const auto& check : rangeChecks)
        if (check.time == *inspection)
            return fmt::format("{} \u00b7 {}", clock.dateStandardTime(check.time),
                check.success ? fmt::format("{:.0f} ms", check.milliseconds) : std::string("Failed check"));
    return std::nullopt;
}

CsvFormat::Rows csvRows(const std::vector<InternetCheck>& rangeChecks)
{
    CsvFormat::Rows rows { { "time_utc", "target", "protocol", "elapsed_ms", "success" } };
    // Failures also write their milliseconds, so a reader of the CSV needs the success column to
    // tell which values are responses.
    for (const auto& check : rangeChecks)
        rows.push_back({ Dates::utcText(check.time), ConnectivityCheck::kHost, "HTTPS HEAD",
            Text::shortestDecimal(check.milliseconds), check.success ? "true" : "false" });
    return rows;
}

} // namespace tallyvane::InternetContent
