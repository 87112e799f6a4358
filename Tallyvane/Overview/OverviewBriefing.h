#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "BandwidthCore/SpeedTestResult.h"
#include "MeterCore/Date.h"
#include "SystemCore/SystemReadings.h"
#include "Tallyvane/Models/ModelInsights.h"
#include "Tallyvane/Overview/BriefingSources.h"
#include "Tallyvane/Overview/BriefingStatistics.h"
#include "Tallyvane/Overview/ProbeResults.h"
#include "Tallyvane/Overview/ThermalState.h"
#include "WeatherCore/CombinedPoint.h"
#include "WeatherCore/ForecastDaySummary.h"
#include "WeatherCore/ProviderUSAirQualityIndex.h"

namespace tallyvane {

// A colour the overview draws by role; the page resolves it in the current appearance.
struct BriefingColor {
    enum class Role { secondary, green, orange, red, modelKind };
    Role role = Role::secondary;
    std::string kind; // the ModelKind text for modelKind

    bool operator==(const BriefingColor&) const = default;
};

// The one value the overview page shows: every meter's verdict and figures, a shared timeline
// with markers, what needs attention and what comes next, all judged at one moment. A plain record
// built whole by its constructor and never changed afterwards; copies are independent.
struct OverviewBriefing {
    enum class Tone { good, warn, bad, plain };

    struct Verdict {
        std::string text;
        Tone tone = Tone::plain;
        bool operator==(const Verdict&) const = default;
    };

    struct Marker {
        Marker(Date at, std::string text, BriefingColor tint);
        std::string id; // a fresh UUID
        Date time;
        std::string label;
        BriefingColor color;
    };

    struct Attention {
        struct Action {
            enum class Kind { open, quit, link };
            Kind kind = Kind::open;
            std::string target; // page key, application name or web address
            std::string label;

            static Action open(std::string page, std::string label) { return { Kind::open, page, label }; }
            static Action quit(std::string name, std::string label) { return { Kind::quit, name, label }; }
            static Action link(std::string url, std::string label) { return { Kind::link, url, label }; }
            bool operator==(const Action&) const = default;
        };
        Attention(Tone tone, std::string title, std::string detail, std::vector<Action> actions);
        std::string id;
        Tone tone;
        std::string title;
        std::string detail;
        std::vector<Action> actions;
    };

    struct Event {
        Event(std::string when, Date sort, bool upcoming, std::string title, std::string detail,
            BriefingColor color = {});
        std::string id;
        std::string when;
        Date sort;
        bool upcoming;
        std::string title;
        std::string detail;
        BriefingColor color;
    };

    struct TimePoint {
        Date time;
        double value = 0;
        bool operator==(const TimePoint&) const = default;
    };
    struct Timeline {
        std::vector<TimePoint> cpu;
        std::vector<TimePoint> swap;
        std::vector<TimePoint> network;
        std::vector<TimePoint> claude; // the lead provider's weekly use, whichever provider leads
    };
    struct TimeWindow {
        Date start;
        Date end;
        bool operator==(const TimeWindow&) const = default;
    };
    struct ToolTokens {
        std::string tool;
        std::int64_t today = 0;
        std::int64_t usual = 0;
        std::int64_t earlier = 0; // of the 14 days before today: whether the logs hold history
        bool operator==(const ToolTokens&) const = default;
    };
    struct TopProject {
        std::string tool;
        std::string name;
        double share = 0;
        bool operator==(const TopProject&) const = default;
    };
    struct ProjectTokens {
        std::string tool;
        std::string name;
        std::int64_t tokens = 0;
        bool operator==(const ProjectTokens&) const = default;
    };
    struct AppTraffic {
        std::string name;
        std::string icon;
        double bytes = 0;
        bool operator==(const AppTraffic&) const = default;
    };
    // `name` as shown; `icon` the process group's own name, which the icons are looked up by.
    struct AppLoad {
        std::string name;
        double cpu = 0;
        double memory = 0;
        std::string icon;
        bool operator==(const AppLoad&) const = default;
    };
    // `name` as shown; `group` the process group's own name, which quitting acts on.
    struct HeldMemory {
        std::string name;
        double bytes = 0;
        std::string group;
        bool operator==(const HeldMemory&) const = default;
    };
    struct IdleServers {
        std::int64_t count = 0;
        double bytes = 0;
        bool operator==(const IdleServers&) const = default;
    };
    using Range = BriefingStatistics::Range;

    OverviewBriefing(const BriefingSources& sources, Date now);

    Date now;
    Date startOfDay;
    std::string place;
    Verdict weatherVerdict { "No forecast yet", Tone::plain };
    std::optional<CombinedPoint> current;
    std::optional<ForecastDaySummary> today;
    std::vector<CombinedPoint> hours;
    // "Rain 3 PM · 45%", "Up to 36%", "Possible", "Dry next 12 h"; empty without chances to judge.
    std::string rainChip;
    int rainHours = 0; // the hours of forecast the chip judges, at most 12
    std::optional<ProviderUSAirQualityIndex> aqi;
    std::optional<Date> sunset;
    std::optional<Date> sunrise;
    std::vector<CombinedPoint> nextHours;
    std::optional<TimeWindow> uvTomorrowWindow;
    std::optional<double> rainNext6Peak;
    std::optional<double> uvTomorrowPeak;
    std::optional<double> gustMax;
    std::vector<ModelInsights> insights;
    Verdict modelsVerdict { "No model readings yet", Tone::plain };
    std::optional<ModelInsights> lead;
    std::optional<double> burnPerHour;
    std::optional<double> budgetPerHour;
    std::vector<ToolTokens> tokensToday;
    std::optional<TopProject> topProject;
    int sessionsToday = 0;
    std::optional<Date> shortReset;
    // The provider whose five-hour window resets at shortReset; the lead need not be it.
    std::optional<ModelKind> shortResetKind;
    Verdict networkVerdict { "Waiting for traffic", Tone::plain };
    double bytesToday = 0;
    double bytesYesterdayByNow = 0;
    // The stored traffic history is still being read, so the byte figures are not the day's.
    bool networkHistoryLoading = false;
    std::vector<double> trafficHours;
    std::vector<AppTraffic> topApps;
    double lastHourBytes = 0;
    std::optional<double> latencyMedian;
    std::optional<double> latencyP95;
    int checks = 0;
    int drops = 0;
    Verdict systemVerdict { "Reading the system\u2026", Tone::plain };
    std::optional<double> cpu;
    std::optional<double> cpuAvgToday;
    std::optional<double> cpuAvgYesterday;
    std::vector<double> cpuHours;
    double swapNow = 0;
    std::optional<double> swap6hAgo;
    std::optional<double> swapPeak;
    std::optional<double> memoryUsed;
    std::vector<SystemReadings::AppRow> topMemory;
    std::optional<HeldMemory> idleHeavy;
    std::optional<IdleServers> idleServers;
    ThermalState thermal = ThermalState::unknown;
    std::optional<double> rssi;
    std::optional<double> rssiUsual;
    std::optional<double> batteryCharge;
    bool batteryOnPower = true;
    bool batteryCharging = false;
    std::optional<Date> batteryRunsOut;
    std::optional<double> diskFree;
    std::optional<double> diskTotal;
    std::optional<double> diskChange;
    std::optional<Date> diskSince;
    std::optional<SpeedTestResult> speedTest;
    Timeline timeline;
    Date timelineEnd;
    std::vector<Marker> markers;
    std::vector<Attention> attention;
    std::vector<Event> events;
    std::vector<ProjectTokens> projectsToday;
    std::vector<TimePoint> tokenHours;
    std::optional<Range> tokenBand;
    std::optional<Range> cpuBand;
    std::optional<Range> networkBand;
    std::vector<SystemReadings::AppRow> cpuNow;
    std::vector<AppLoad> appsByCPU;
    std::vector<AppTraffic> networkAppsToday;
    // Today's traffic of every application, the listed ones and the rest: the whole of which the
    // list's shares are parts, as the bandwidth views count them (not the interface total).
    double networkAppsTodayBytes = 0;
    std::vector<Date> dropTimes;
    std::optional<double> latencyNow;
    std::vector<ProviderStatus> providers;
    std::optional<NetworkPath> path;
    std::vector<double> liveDown;
    std::vector<double> liveUp;

private:
    // The section builders, in the order the constructor runs them.
    void fillWeather(const BriefingSources& sources);
    void fillModels(const BriefingSources& sources);
    void fillNetworkVerdict(const BriefingSources& sources);
    void fillSystem(const BriefingSources& sources);
    void fillDevice(const BriefingSources& sources);
    void fillTimeline(const BriefingSources& sources);
    void fillDetails(const BriefingSources& sources);
    // Steps of fillDetails; its token figures come with fillModels' walk over the ledgers.
    void fillBands(const BriefingSources& sources);
    void buildAttention(const BriefingSources& sources);
    void buildEvents(const BriefingSources& sources);
};

// The colour a tone is drawn in: green, orange, red, and the secondary text colour for plain.
BriefingColor toneColor(OverviewBriefing::Tone tone);

} // namespace tallyvane
