#pragma once

#include <QLocale>
#include <QTimeZone>

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tallyvane/Overview/OverviewBriefing.h"

namespace tallyvane::briefingfixture {

inline Calendar newYork()
{
    return *Calendar::named("America/New_York");
}

// A local time in New York.
inline Date local(int year, int month, int day, int hour, int minute = 0)
{
    return newYork().instant(year, month, day, hour, minute);
}

// Qt's locale data separates the AM/PM marker with a plain or a narrow no-break space, by version.
inline std::string plainSpaces(std::string text)
{
    for (auto at = text.find("\u202f"); at != std::string::npos; at = text.find("\u202f"))
        text.replace(at, 3, " ");
    return text;
}

inline constexpr double kGiB = 1'073'741'824.0;

inline Seconds hours(double count)
{
    return Seconds(count * 3600);
}

// The whole UTC hour that holds the instant.
inline Date wholeHour(Date time)
{
    return dateFromUnixSeconds(std::floor(unixSeconds(time) / 3600) * 3600);
}

// The stores' state as plain values; `sources()` hands the briefing views of them.
struct FakeStores {
    Date now = local(2026, 6, 10, 14, 30);

    // Weather
    std::optional<Place> place;
    std::vector<SourceForecast> forecasts;
    std::optional<AirQualityReading> airQuality;
    // Models
    std::vector<ModelInsights> insights;
    std::map<LocalUsageTool, LocalUsageLedger> ledgers;
    // Network
    TrafficArchive traffic;
    TrafficHistory history;
    std::vector<BandwidthEvent> events;
    std::vector<SpeedTestResult> speedTests;
    std::optional<bool> internetAvailable;
    bool historyLoading = false;
    std::vector<AppBandwidth> apps; // what appActivity answers unless appsSince names the moment
    std::map<std::string, BriefingAppName> names;
    // System
    SystemReadings::Values latest;
    GaugeArchive gauges;
    std::vector<SystemReadings::CPUReading> recentCPU;
    std::optional<ProcessUsageSnapshot> processes;
    std::vector<InternetCheck> checks;
    bool monitoring = true;
    std::optional<SystemMonitor::PressureLevel> pressure;
    std::map<std::string, std::string> appNames; // shown names of process groups; others stay
    // Probes and the machine
    std::vector<ProviderStatus> providers;
    std::optional<NetworkPath> path;
    ThermalState thermal = ThermalState::nominal;
    // The rows appActivity answers for one particular moment.
    std::map<Date, std::vector<AppBandwidth>> appsSince;

    BriefingSources sources() const
    {
        BriefingSources result;
        result.weather = { place, ForecastList(forecasts), airQuality };
        result.models.insights = insights;
        // Indexed once here, as the store does once per scan.
        auto indexes = std::make_shared<std::map<LocalUsageTool, LocalUsageHourIndex>>();
        for (const auto& [tool, ledger] : ledgers)
            if (!ledger.isEmpty())
                indexes->emplace(tool, ledger);
        result.models.ledger = [indexes](LocalUsageTool tool) -> const LocalUsageHourIndex* {
            const auto found = indexes->find(tool);
            return found == indexes->end() ? nullptr : &found->second;
        };
        result.network.archive = &traffic;
        result.network.history = &history;
        result.network.events = &events;
        result.network.speedTests = &speedTests;
        result.network.internetAvailable = internetAvailable;
        result.network.historyLoading = historyLoading;
        result.network.appActivity = [this](Date since) {
            const auto found = appsSince.find(since);
            return found == appsSince.end() ? apps : found->second;
        };
        result.network.friendlyName = [this](const AppBandwidth& row) {
            const auto found = names.find(row.displayName);
            return found == names.end() ? BriefingAppName { row.displayName, row.displayName } : found->second;
        };
        result.system = { &latest, &gauges, &recentCPU, &processes, &checks, monitoring, pressure,
            [this](const std::string& group) {
                const auto found = appNames.find(group);
                return found == appNames.end() ? group : found->second;
            } };
        result.providers = providers;
        result.path = path;
        result.thermal = thermal;
        result.time.calendar = newYork();
        result.time.format = { QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone("America/New_York") };
        return result;
    }

    OverviewBriefing build() const { return OverviewBriefing(sources(), now); }

    // A gauge bucket of one minute (or `seconds`) holding one value per metric.
    void gauge(Date start, std::map<std::string, double> values, std::int64_t seconds = 60)
    {
        GaugeBucket bucket { start, seconds, {}, {} };
        for (const auto& [key, value] : values) {
            bucket.sums[key] = value;
            bucket.counts[key] = 1;
        }
        gauges.buckets.push_back(std::move(bucket));
    }

    // Codex, Claude and Gemini, each with a weekly window 60 % used and a 5-hour one 20 % used, and
    // `samples` weekly readings six minutes apart up to now, rising from 30 % by `rise` each.
    void threeProviders(int samples, double rise)
    {
        for (const auto& kind : { ModelKind::codex(), ModelKind::claude(), ModelKind::gemini() }) {
            ModelInsights insight;
            insight.kind = kind;
            insight.now = now;
            insight.enabled = true;
            insight.weekly = UsageWindow { "7 days", 60, now + hours(30), {} };
            insight.shortWindow = UsageWindow { "5 hours", 20, now + hours(2), {} };
            for (int i = 0; i < samples; ++i)
                insight.samples.push_back({ now - hours(samples - i) * 0.1, 30 + i * rise, now + hours(30) });
            insights.push_back(insight);
        }
    }

    void bytes(Date start, double download, double upload = 0)
    {
        auto buckets = traffic.buckets();
        buckets.push_back(TrafficBucket { start, 60, download, upload, 60 });
        traffic = TrafficArchive(std::move(buckets), start);
    }
};

} // namespace tallyvane::briefingfixture
