/*
 * Builds the system card's content from a briefing: readouts, lead figure, CPU chart and a short
 * list of apps. systemPanel is the entry point and calls one helper per readout, in the order the
 * card shows them. The helpers keep no state and only format what the briefing and context hold.
 * Missing values are handled in two ways: memory, pressure and current CPU show a dash, while
 * battery, disk and the comparison with yesterday are left out.
 */
#include <algorithm>
#include <cmath>

#include "SystemCore/SystemReadings.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Overview/Page/MeterCardContent.h"

namespace tallyvane::MeterCards {

namespace {

Readout memoryReadout(const OverviewBriefing& brief)
{
    // Swap counts only above 100,000,000 bytes, so a small remainder still reads as nothing
    // swapped.
    return { "Memory", brief.memoryUsed ? wholeText(*brief.memoryUsed) + "% in use" : std::string("\u2014"),
        brief.swapNow > 100'000'000 ? SystemReadings::gigabytes(brief.swapNow) + " swapped to disk"
                                    : std::string("nothing swapped to disk") };
}

Readout pressureReadout(const OverviewBriefing& brief, const MeterCardContext& context)
{
    Readout pressure { "Memory pressure", "\u2014" };
    if (context.pressure) {
        pressure.value = SystemMonitor::title(*context.pressure);
        pressure.warn = *context.pressure != SystemMonitor::PressureLevel::normal;
    }
    // The peak is worth a note only if it is large and well above the present swap. With 1 GB
    // swapped now, a peak of 3 GB passes both tests (3 > 1 and 3 > 1.5), while 1.2 GB fails the
    // second.
    if (brief.swapPeak && *brief.swapPeak > 1'000'000'000 && *brief.swapPeak > 1.5 * brief.swapNow)
        pressure.note = "peak " + SystemReadings::gigabytes(*brief.swapPeak) + " swapped earlier";
    return pressure;
}

// Dereferences batteryCharge unchecked, so the caller must first make sure that it is set.
Readout batteryReadout(const OverviewBriefing& brief, const MeterCardContext& context)
{
    Readout battery { "Battery", wholeText(*brief.batteryCharge) + "%" };
    // The order decides the note: charging wins over being on power, and a run-out time appears
    // only when neither holds.
    if (brief.batteryCharging)
        battery.note = "charging";
    else if (brief.batteryOnPower)
        battery.note = "on power";
    else if (brief.batteryRunsOut)
        battery.note = "lasts until ~" + context.time.shortTime(*brief.batteryRunsOut);
    // A charge of 19 % warns and 20 % does not; on external power a low charge never warns.
    battery.warn = *brief.batteryCharge < 20 && !brief.batteryOnPower;
    return battery;
}

Readout thermalReadout(const OverviewBriefing& brief)
{
    Readout thermal { "Thermal", thermalStateText(brief.thermal) };
    switch (brief.thermal) {
    case ThermalState::nominal:
        thermal.note = "no slowdown";
        break;
    case ThermalState::fair:
        thermal.note = "warm, no slowdown";
        break;
    case ThermalState::serious:
    case ThermalState::critical:
        thermal.note = "the computer may slow down";
        thermal.warn = true;
        break;
    case ThermalState::unknown: // no trip points to judge by: no note and no warning
        break;
    }
    return thermal;
}

// Compares two averages in percentage points, not as a ratio: 42 today against 30 yesterday gives
// "+12 points" and a warning, 30.4 against 31.2 stays "About the same". The sign is put in front
// of the absolute value, so a drop shows one minus sign, and a drop never warns.
Readout comparisonReadout(double today, double yesterday)
{
    const double change = today - yesterday;
    Readout comparison { "CPU vs yesterday", "About the same", "average " + wholeText(yesterday) + "% yesterday" };
    if (std::abs(change) >= 1)
        comparison.value = (change > 0 ? "+" : "\u2212") + wholeText(std::abs(change)) + " points";
    comparison.warn = change >= 10;
    return comparison;
}

TopListContent appList(const OverviewBriefing& brief)
{
    const auto& apps = brief.appsByCPU;
    // Bars are scaled to the first app, which relies on the list arriving with the highest CPU
    // first: 40 and 10 give bars of 1 and 0.25. The floor of 1 avoids a division by zero and keeps
    // nearly idle apps from filling the bar, so 0.2 stays 0.2.
    const double top = apps.empty() ? 1 : std::max(1.0, apps.front().cpu);
    // The list keeps the colour's address, not a copy, so the colour must outlive the list.
    TopListContent list { { "App", "CPU", "Memory" }, false, {}, &MeterChartStyle::orange() };
    for (std::size_t index = 0; index < std::min<std::size_t>(3, apps.size()); ++index) {
        const auto& app = apps[index];
        list.rows.push_back({ app.name, app.cpu / top, wholeText(app.cpu) + "%",
            app.memory > 0 ? SystemReadings::gigabytes(app.memory) : std::string("\u2014"), app.icon });
    }
    return list;
}

} // namespace

std::string thermalStateText(ThermalState state)
{
    switch (state) {
    case ThermalState::nominal:
        return "Nominal";
    case ThermalState::fair:
        return "Fair";
    case ThermalState::serious:
        return "Serious";
    case ThermalState::critical:
        return "Critical";
    case ThermalState::unknown:
        break;
    }
    return "\u2014";
}

MeterCardContent systemPanel(const OverviewBriefing& brief, const MeterCardContext& context)
{
    using Tone = OverviewBriefing::Tone;
    MeterCardContent card;
    card.meter = OverviewMeter::system;
    card.tone = brief.systemVerdict.tone;
    // The verdict's text becomes the reason only when there is something to watch or act on.
    if (card.tone == Tone::warn || card.tone == Tone::bad)
        card.reason = brief.systemVerdict.text;

    card.readouts.push_back(memoryReadout(brief));
    card.readouts.push_back(pressureReadout(brief, context));
    if (brief.batteryCharge)
        card.readouts.push_back(batteryReadout(brief, context));
    if (brief.diskFree)
        card.readouts.push_back({ "Disk", SystemReadings::diskGigabytes(*brief.diskFree) + " free",
            brief.diskTotal ? std::optional("of " + SystemReadings::diskGigabytes(*brief.diskTotal)) : std::nullopt,
            false, *brief.diskFree < 20'000'000'000.0 });
    card.readouts.push_back(thermalReadout(brief));
    if (brief.cpuAvgToday && brief.cpuAvgYesterday)
        card.readouts.push_back(comparisonReadout(*brief.cpuAvgToday, *brief.cpuAvgYesterday));

    card.leadValue = brief.cpu ? wholeText(*brief.cpu) + "%" : std::string("\u2014");
    card.leadText = "CPU now";
    if (brief.cpuAvgToday)
        card.leadText += " \u00b7 " + wholeText(*brief.cpuAvgToday) + "% average today";

    auto chart = todayChart(brief, "CPU, today", brief.timeline.cpu, brief.cpuBand, MeterChartStyle::orange(),
        DayChartContent::Style::line);
    // A fixed top of 100 keeps the scale in percent, so a quiet day does not look like a busy one.
    chart.maxValue = 100;
    chart.summary
        = [](double largest) { return "CPU today, hourly averages. Highest " + wholeText(largest) + " percent."; };
    card.chart = std::move(chart);
    card.list = appList(brief);
    return card;
}

} // namespace tallyvane::MeterCards
