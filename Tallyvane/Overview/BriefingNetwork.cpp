/*
 * Fills the network part of a briefing: traffic totals, hourly slots, top applications, internet
 * drops, latency and a one-line verdict. The anonymous helpers turn the archive and the
 * application rows into sums that both methods use. fillNetworkVerdict has to run before
 * fillDetails, because the latter rereads the verdict's text and replaces a count of failed checks
 * by a count of separate outages. The results are members of the briefing, and several are
 * appended to or counted up from what they already hold.
 */
#include <algorithm>
#include <cmath>
#include <map>

#include <fmt/format.h>

#include "Tallyvane/Overview/BriefingParts.h"
#include "Tallyvane/Overview/BriefingStatistics.h"
#include "Tallyvane/Overview/OverviewBriefing.h"

namespace tallyvane {

namespace {

using BriefingParts::traffic;

double trafficBetween(const TrafficArchive& archive, Date from, Date to)
{
    const auto [received, sent] = archive.bytesInRange(from, to);
    return received + sent;
}

// The rows since a moment folded by display name (the first row's icon), most traffic first.
// The applications with the most traffic since the time; `attributed`, when given, receives the
// traffic of all of them.
std::vector<OverviewBriefing::AppTraffic> appsByTraffic(
    const BriefingNetworkSource& network, Date since, std::size_t limit, double* attributed = nullptr)
{
    // Without a row source the list is empty and `attributed` is left as the caller had it.
    if (!network.appActivity)
        return {};
    std::vector<OverviewBriefing::AppTraffic> apps;
    // Maps a shown name to its position in `apps`; a position stays valid when the vector grows,
    // where a pointer would not.
    std::map<std::string, std::size_t> index;
    for (const auto& row : network.appActivity(since)) {
        auto shown
            = network.friendlyName ? network.friendlyName(row) : BriefingAppName { row.displayName, row.displayName };
        const double bytes = double(saturatingAdd(row.download24h, row.upload24h));
        // try_emplace copies the name into the key, so it can be moved from just below. The stored
        // size is the position the push_back is about to fill.
        const auto [it, added] = index.try_emplace(shown.name, apps.size());
        if (added)
            apps.push_back({ std::move(shown.name), std::move(shown.icon), bytes });
        else
            apps[it->second].bytes += bytes;
    }
    // Applications with equal traffic keep the order in which their rows came.
    std::stable_sort(apps.begin(), apps.end(),
        [](const OverviewBriefing::AppTraffic& a, const OverviewBriefing::AppTraffic& b) { return a.bytes > b.bytes; });
    // Summed before the cut to `limit`, so the total also covers applications that drop off the
    // list.
    if (attributed) {
        *attributed = 0;
        for (const auto& app : apps)
            *attributed += app.bytes;
    }
    if (apps.size() > limit)
        apps.resize(limit);
    return apps;
}

} // namespace

void OverviewBriefing::fillNetworkVerdict(const BriefingSources& sources)
{
    const auto& network = sources.network;
    const auto& archive = BriefingParts::orEmpty(network.archive);
    const Seconds day(86'400);
    networkHistoryLoading = network.historyLoading;
    bytesToday = trafficBetween(archive, startOfDay, now + Seconds(60));
    // Ends exactly one day before now, so a partial today is compared with the same part of
    // yesterday.
    bytesYesterdayByNow = trafficBetween(archive, startOfDay - day, now - day);
    lastHourBytes = trafficBetween(archive, now - Seconds(3'600), now + Seconds(60));
    trafficHours.assign(24, 0);
    for (const auto& bucket : archive.bucketsInRange(now - day, now + Seconds(60))) {
        // Slot 0 is the oldest hour and 23 the latest: a bucket that started 90 minutes ago lies
        // 22.5 hours into the window and lands in slot 22. One that starts at or after now would
        // give 24 and is left out.
        const double slot = std::trunc((bucket.start - (now - day)).count() / 3'600);
        if (slot >= 0 && slot <= 23)
            trafficHours[std::size_t(slot)] += traffic(bucket);
    }
    topApps = appsByTraffic(network, now - day, 4);

    std::vector<double> latencies;
    for (const auto& check : BriefingParts::orEmpty(sources.system.internetChecks)) {
        if (check.time <= now - day)
            continue;
        ++checks;
        if (!check.success)
            ++drops;
        else
            latencies.push_back(check.milliseconds);
    }
    // The median works on its own copy, so the list is sorted separately for the percentile.
    latencyMedian = BriefingStatistics::median(latencies);
    if (!latencies.empty()) {
        std::sort(latencies.begin(), latencies.end());
        const auto n = latencies.size();
        // The position is rounded down: 10 latencies give 9 * 0.95 = 8.55, so index 8; a single
        // one gives index 0.
        latencyP95 = latencies[std::min(n - 1, std::size_t(double(n - 1) * 0.95))];
    }

    const double todayBytes = bytesToday;
    const double yesterday = bytesYesterdayByNow;
    // The first match wins. An unknown availability is not equal to false and falls through to the
    // later cases.
    if (network.internetAvailable == false)
        networkVerdict = { "Internet down", Tone::bad };
    else if (drops >= 4)
        networkVerdict = { fmt::format("{} internet drops today", drops), Tone::warn };
    else if (networkHistoryLoading)
        return; // the day's volumes are not in yet: nothing to compare
    else if (!(yesterday > 0)) {
        if (todayBytes > 0)
            networkVerdict = { "Normal", Tone::good };
        else if (!BriefingParts::orEmpty(network.history).samples().empty())
            // Readings come and none moved a byte (every link down, or offline): waiting would
            // last all day.
            networkVerdict = { "No traffic today", Tone::plain };
    } else if (todayBytes > 2 * yesterday)
        networkVerdict = { "Busier than yesterday", Tone::warn };
    else if (todayBytes > yesterday)
        networkVerdict = { "Normal \u00b7 a little busier than yesterday", Tone::good };
    else
        networkVerdict = { "Normal \u00b7 quieter than yesterday", Tone::good };
}

// Fills the longer lists behind the briefing, then corrects the drop verdict and hands over to
// buildAttention and buildEvents.
void OverviewBriefing::fillDetails(const BriefingSources& sources)
{
    providers = sources.providers;
    path = sources.path;
    fillBands(sources);

    const auto& samples = BriefingParts::orEmpty(sources.network.history).samples();
    // Takes the last 40 samples; the size check keeps the iterator from going before the
    // beginning.
    for (auto it = samples.size() > 40 ? samples.end() - 40 : samples.begin(); it != samples.end(); ++it) {
        liveDown.push_back(it->download);
        liveUp.push_back(it->upload);
    }

    const auto& snapshot = BriefingParts::orEmpty(sources.system.processes);
    cpuNow = SystemReadings::topApps(snapshot, true, 5);
    std::vector<std::pair<std::string, double>> memory;
    if (snapshot)
        for (const auto& app : snapshot->apps)
            memory.emplace_back(app.name, double(app.memory()));
    // A name that occurs more than once in the snapshot counts with its larger memory figure.
    const auto memoryTable = BriefingStatistics::largerValues(memory);
    // The lookup uses the raw group name, since the shown name may differ; the raw name is kept as
    // the last field of the row.
    for (const auto& row : cpuNow) {
        const auto found = memoryTable.find(row.name);
        appsByCPU.push_back({ BriefingParts::appName(sources.system, row.name), row.value,
            found == memoryTable.end() ? 0 : found->second, row.name });
    }

    networkAppsToday = appsByTraffic(sources.network, startOfDay, 5, &networkAppsTodayBytes);

    std::vector<InternetCheck> todayChecks;
    for (const auto& check : BriefingParts::orEmpty(sources.system.internetChecks))
        if (check.time >= startOfDay)
            todayChecks.push_back(check);
    // The outage count below compares neighbours, so the checks must be in time order.
    std::stable_sort(todayChecks.begin(), todayChecks.end(),
        [](const InternetCheck& a, const InternetCheck& b) { return a.time < b.time; });
    // Records the first failure of each run: fail, fail, success, fail gives two times. Starting
    // from true lets a failure in the day's first check open a run.
    bool previousOK = true;
    for (const auto& check : todayChecks) {
        if (!check.success && previousOK)
            dropTimes.push_back(check.time);
        previousOK = check.success;
    }
    // Matches the text set by fillNetworkVerdict, so the two wordings must change together. Five
    // failed checks in a row are one outage and become "Normal"; three separate outages keep a
    // warning.
    if (networkVerdict.text.ends_with("internet drops today")) {
        const auto runs = dropTimes.size();
        networkVerdict
            = runs < 3 ? Verdict { "Normal", Tone::good } : Verdict { fmt::format("{} drops today", runs), Tone::warn };
    }
    std::vector<double> recent;
    // The last five checks are taken first and the failures dropped afterwards, so the median may
    // rest on fewer than five values, or be none.
    for (auto it = todayChecks.size() > 5 ? todayChecks.end() - 5 : todayChecks.begin(); it != todayChecks.end(); ++it)
        if (it->success)
            recent.push_back(it->milliseconds);
    latencyNow = BriefingStatistics::median(std::move(recent));

    buildAttention(sources);
    buildEvents(sources);
}

} // namespace tallyvane
