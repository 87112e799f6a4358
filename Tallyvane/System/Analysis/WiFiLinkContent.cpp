/*
 * Turns the monitor's readings into the texts of the link card, and a period into the specs of the
 * two history cards. The signal strength key decides whether there is a link at all; without it
 * the content stays empty apart from its defaults.
 */
#include "Tallyvane/System/Analysis/WiFiLinkContent.h"

#include "SystemCore/MetricKeys.h"
#include "Tallyvane/Kit/AnalysisBlocks.h"

namespace tallyvane {

namespace {

// Gives the number without its unit: the tiles append their own, and the channel is shown bare.
std::string wifiReading(const SystemReadings::Values& latest, std::string_view key)
{
    return analysisNumber(SystemReadings::latestValue(latest, key), 0);
}

// Holds what both history cards have in common, so they differ only in title, series and unit.
GaugeHistorySpec wifiHistory(
    std::string title, std::vector<GaugeHistorySpec::Series> keys, std::string unit, Date start, Date end)
{
    GaugeHistorySpec spec;
    spec.keys = std::move(keys);
    spec.unit = std::move(unit);
    spec.scale = 1;
    spec.days = 1;
    spec.title = std::move(title);
    spec.from = start;
    spec.to = end;
    spec.interactive = true;
    return spec;
}

} // namespace

WiFiLinkContent WiFiLinkContent::make(const SystemReadings::Values& latest,
    const std::map<std::string, Date, std::less<>>& observed, const AnalysisTexts::TimeStyle& style)
{
    using namespace MetricKeys;
    WiFiLinkContent content;
    // The key's presence counts, not its value. The other readings are not checked, so a link can
    // stand while one of them is absent.
    content.hasLink = latest.contains(wifiRSSI);
    if (!content.hasLink)
        return content;
    content.tiles = {
        { "Signal \u00B7 RSSI", wifiReading(latest, wifiRSSI) + " dBm", "", "blue", "" },
        { "Noise", wifiReading(latest, wifiNoise) + " dBm", "", "", "" },
        { "Signal / noise", wifiReading(latest, wifiSNR) + " dB", "", "", "" },
        { "Negotiated link rate", wifiReading(latest, wifiRate) + " Mbps", "", "teal", "" },
    };
    content.channel = wifiReading(latest, wifiChannel);
    // Looks up the same key as the link test. If it has no time, the line reads "Observed not yet
    // · every 15 seconds".
    const auto seen = observed.find(wifiRSSI);
    content.observed = "Observed "
        + (seen == observed.end() ? std::string("not yet") : AnalysisTexts::dateTime(seen->second, style))
        + " \u00B7 every 15 seconds";
    return content;
}

GaugeHistorySpec WiFiLinkContent::signalHistory(Date start, Date end)
{
    // Signal and noise share one chart because both are in dBm; the rate, in Mbps, gets its own.
    return wifiHistory("Signal and noise history",
        { { std::string(MetricKeys::wifiRSSI), "Signal" }, { std::string(MetricKeys::wifiNoise), "Noise" } }, "dBm",
        start, end);
}

GaugeHistorySpec WiFiLinkContent::rateHistory(Date start, Date end)
{
    return wifiHistory(
        "Negotiated rate history", { { std::string(MetricKeys::wifiRate), "Link rate" } }, "Mbps", start, end);
}

} // namespace tallyvane
