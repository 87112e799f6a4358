/*
 * Turns the briefing into the content of the network card: tone and reason, live and daily
 * readouts, the lead total, the connection, the hourly chart and the list of apps. networkPanel
 * assembles it, and networkTone settles the tone first because the reason depends on it. While the
 * stored history is loading, the day's total and the app list give way to a loading text. Values
 * that cannot be given are written as a dash or in words, so they are not mistaken for a measured
 * zero.
 */
#include <algorithm>
#include <cmath>

#include "BandwidthCore/ByteFormat.h"
#include "Tallyvane/Bandwidth/BandwidthModel.h"
#include "Tallyvane/Bandwidth/Widgets/BandwidthMenuNames.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Overview/Page/MeterCardContent.h"

namespace tallyvane::MeterCards {

namespace {

// Byte counts are cut to whole bytes before they are written.
std::string bytesTotal(double bytes)
{
    // Casting NaN or infinity to an integer is undefined, so these become a dash. Negative counts
    // are raised to 0 below.
    if (!std::isfinite(bytes))
        return "\u2014";
    return ByteFormat::total(static_cast<std::int64_t>(std::max(0.0, bytes)), false);
}

// Uses the last entry as the current rate; an empty series counts as 0, because back() on it would
// be undefined.
std::string lastRate(const std::vector<double>& rates, const MeterCardContext& context)
{
    return ByteFormat::rate(context.units, context.unitScale, false, rates.empty() ? 0 : rates.back());
}

Readout wifiReadout(const OverviewBriefing& brief, const MeterCardContext& context)
{
    // Without a reading the context decides the wording: "Not on Wi-Fi" is claimed once Wi-Fi has
    // been sampled, and until then a dash is shown.
    if (!brief.rssi)
        return { "Wi-Fi signal", context.wifiSampled ? "Not on Wi-Fi" : "\u2014" };
    auto word = BandwidthMenu::signalQuality(*brief.rssi);
    // The cast to unsigned char is needed because std::toupper is undefined for negative values
    // other than EOF.
    if (!word.empty())
        word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    // trunc drops the fraction towards zero, so -67.8 is shown as "-67 dBm".
    return { "Wi-Fi signal", word, std::to_string(static_cast<long long>(std::trunc(*brief.rssi))) + " dBm" };
}

Readout speedTestReadout(const OverviewBriefing& brief, const MeterCardContext& context)
{
    if (!brief.speedTest)
        return { "Last speed test", "None yet", "run one from Bandwidth" };
    const auto& test = *brief.speedTest;
    return { "Last speed test", wholeText(test.downloadMbps) + " Mbps",
        wholeText(test.uploadMbps) + " Mbps up \u00b7 " + context.time.whenText(test.timestamp, brief.now) };
}

TopListContent appList(const OverviewBriefing& brief)
{
    const auto& apps = brief.networkAppsToday;
    // Shares of the day's traffic: the interface total, or the applications' own when it is larger
    // (the counters restarted, or an app's traffic crossed another way out), so the shares of the
    // listed apps never add up past the whole.
    const double total = std::max(brief.bytesToday, brief.networkAppsTodayBytes);
    // A zero or infinite total gives a dash instead of a division. With 2 GB on the interface but
    // 3 GB over the apps, total is 3 GB and an app with 1.5 GB gets 50%.
    const auto share = [total](double bytes) {
        return total > 0 && std::isfinite(total) ? wholeText(std::clamp(bytes / total * 100, 0.0, 100.0)) + "%"
                                                 : std::string("\u2014");
    };
    // The bars are relative to the first app. The floor of 1 byte avoids dividing by zero when
    // that app has no traffic.
    const double top = apps.empty() ? 1 : std::max(1.0, apps.front().bytes);
    TopListContent list { { "App", "Today", "Share" }, false, {}, &MeterChartStyle::blue() };
    for (std::size_t index = 0; index < std::min<std::size_t>(3, apps.size()); ++index) {
        const auto& app = apps[index];
        list.rows.push_back({ app.name, app.bytes / top, bytesTotal(app.bytes), share(app.bytes), app.icon });
    }
    return list;
}

// The chart slot's day of data per hour, under the network path.
DayChartContent networkChart(const OverviewBriefing& brief)
{
    auto chart = todayChart(brief,
        brief.networkHistoryLoading ? std::string("Data per hour, today \u00b7 ") + BandwidthModel::kLoadingHistory
                                    : std::string("Data per hour, today"),
        brief.timeline.network, brief.networkBand, MeterChartStyle::blue(), DayChartContent::Style::bars);
    chart.summary
        = [](double largest) { return "Data per hour today. Highest " + bytesTotal(largest) + " in one hour."; };
    return chart;
}

} // namespace

// A bad verdict stands whatever the drops. Otherwise up to two drops leave the verdict's tone as
// it is, and three or more make it warn, even when the verdict itself is calm.
OverviewBriefing::Tone networkTone(const OverviewBriefing& brief)
{
    if (brief.networkVerdict.tone == OverviewBriefing::Tone::bad)
        return OverviewBriefing::Tone::bad;
    return brief.dropTimes.size() <= 2 ? brief.networkVerdict.tone : OverviewBriefing::Tone::warn;
}

MeterCardContent networkPanel(const OverviewBriefing& brief, const MeterCardContext& context)
{
    using Tone = OverviewBriefing::Tone;
    MeterCardContent card;
    card.meter = OverviewMeter::network;
    card.tone = networkTone(brief);
    const auto drops = brief.dropTimes.size();
    if (card.tone == Tone::warn || card.tone == Tone::bad) {
        // The drop count is the reason when the drops alone raised the tone: four drops under a
        // calm verdict read "4 drops today". If the verdict itself was warn or bad, its own text
        // is used.
        const bool verdictRaised = brief.networkVerdict.tone == Tone::warn || brief.networkVerdict.tone == Tone::bad;
        card.reason = drops < 3 || verdictRaised ? brief.networkVerdict.text : std::to_string(drops) + " drops today";
    }

    card.readouts.push_back(
        { "Right now", lastRate(brief.liveDown, context) + " down", lastRate(brief.liveUp, context) + " up" });
    // The threshold of three matches the one in networkTone, so the readout and the card's tone
    // change together. back() is reached when there is at least one drop, and it is the last one
    // if dropTimes runs in time order.
    if (context.checksRecorded) {
        card.readouts.push_back({ "Drops today", std::to_string(drops),
            drops == 0 ? std::string("none") : "last at " + context.time.shortTime(brief.dropTimes.back()), false,
            drops >= 3 });
    } else {
        // Nothing counted the drops: a zero here would deny an outage the card reports beside it.
        card.readouts.push_back({ "Drops today", "\u2014", "not recorded" });
    }
    Readout latency { "Latency", "\u2014" };
    if (brief.latencyNow)
        latency.value = wholeText(*brief.latencyNow) + " ms";
    if (brief.latencyMedian)
        latency.note = "usually " + wholeText(*brief.latencyMedian) + " ms";
    card.readouts.push_back(std::move(latency));
    card.readouts.push_back(wifiReadout(brief, context));
    card.readouts.push_back(speedTestReadout(brief, context));
    // "Checking" and "Unavailable" are placeholders in the location text, not addresses, so they
    // add no readout. When an address arrives the readout count grows and the panel is rebuilt.
    const auto& location = context.publicLocation;
    if (!location.empty() && location != "Checking" && location != "Unavailable")
        card.readouts.push_back({ "Public IP", location });

    const bool loading = brief.networkHistoryLoading;
    card.leadValue = loading ? std::string("\u2014") : bytesTotal(brief.bytesToday);
    card.leadText = loading ? std::string(BandwidthModel::kLoadingHistory)
                            : "used today \u00b7 " + bytesTotal(brief.bytesYesterdayByNow) + " by this time yesterday";

    // Set on every call, even without a signal reading, so the connection line does not come and
    // go with Wi-Fi.
    card.connection = MeterCardContent::Connection { brief.path, brief.rssi };
    card.chart = networkChart(brief);
    // Until the stored buckets are in, the day's apps would be this run's alone.
    if (loading)
        card.listNote = BandwidthModel::kLoadingHistory;
    else
        card.list = appList(brief);
    return card;
}

} // namespace tallyvane::MeterCards
