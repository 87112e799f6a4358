#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "BandwidthCore/BandwidthUISettings.h"
#include "Tallyvane/Overview/OverviewBriefing.h"
#include "Tallyvane/Overview/Page/DayChart.h"
#include "Tallyvane/Overview/Page/TopList.h"
#include "Tallyvane/System/SystemMonitor.h"
#include "Tallyvane/Weather/Widgets/WeatherContext.h"
#include "WeatherCore/WeatherCondition.h"

namespace tallyvane {

// One figure of a meter card's readout grid.
struct Readout {
    Readout(std::string labelText, std::string valueText, std::optional<std::string> noteText = std::nullopt,
        bool isGood = false, bool isWarn = false)
        : label(std::move(labelText))
        , value(std::move(valueText))
        , note(std::move(noteText))
        , good(isGood)
        , warn(isWarn)
    {
    }
    std::string label;
    std::string value;
    std::optional<std::string> note;
    bool good = false;
    bool warn = false; // wins over good
    bool operator==(const Readout&) const = default;
};

enum class OverviewMeter { models, network, system, weather };

// The weather card's chart slot: the agreement line over one column per coming hour.
struct NextHoursStripContent {
    struct Column {
        std::string time; // "Now" first
        WeatherCondition condition = WeatherCondition::unknown;
        bool daylight = true;
        std::string temperature;
        std::string rain; // "20%", or " " so every column keeps its height
        std::string spokenLabel;
        bool operator==(const Column&) const = default;
    };
    std::optional<std::string> agreement; // "2 forecasts agree within 1.5°"
    std::vector<Column> columns;
    bool operator==(const NextHoursStripContent&) const = default;
};

// The list slot of a card: a ranked table, or a sentence where there is nothing to rank yet.
struct TopListContent {
    std::array<std::string, 3> header;
    bool redactNames = false;
    std::vector<TopList::Row> rows;
    const NamedColor* color = &MeterChartStyle::blue(); // a palette entry, resolved in each appearance
    bool operator==(const TopListContent&) const = default;
};

// Everything one meter card shows, computed from the briefing; the panel draws it as it stands.
struct MeterCardContent {
    OverviewMeter meter = OverviewMeter::models;
    OverviewBriefing::Tone tone = OverviewBriefing::Tone::plain;
    std::optional<std::string> reason;
    std::string leadValue;
    std::string leadText;
    std::vector<Readout> readouts;
    struct Connection {
        std::optional<NetworkPath> path;
        std::optional<double> rssi;
    };
    std::optional<Connection> connection; // the network path above the chart
    std::optional<DayChartContent> chart;
    std::optional<NextHoursStripContent> hours;
    std::optional<TopListContent> list;
    std::optional<std::string> listNote;

    // "Bandwidth, Watch, 3 drops today"
    std::string spokenLabel() const;
};

// What the cards read besides the briefing, taken from the stores when the page draws.
struct MeterCardContext {
    BriefingTimeText time;
    UnitPreference units = UnitPreference::bytes;
    UnitScale unitScale = UnitScale::automatic;
    std::string publicLocation;
    std::optional<SystemMonitor::PressureLevel> pressure;
    // Whether anything reads the Wi-Fi link; without a reader no signal says nothing about Wi-Fi.
    bool wifiSampled = true;
    // Whether the internet checks are kept; without them today's drops are not counted at all.
    bool checksRecorded = true;
    WeatherContext weather;
    bool capturingPreviews = false;
};

namespace MeterCards {

// "Models", "Bandwidth", "System", "Weather": title, link and spoken label alike.
std::string meterName(OverviewMeter meter);
// The page key its open link selects: "models", "bandwidth", "system", "weather".
std::string pageKey(OverviewMeter meter);
// "Act", "Watch", "Normal" (good and plain alike).
std::string toneWord(OverviewBriefing::Tone tone);
// The nearest whole number, halves away from zero, as text; "—" when not finite.
std::string wholeText(double value);

// Each meter's panel, built anew from the briefing whenever the page draws it.
MeterCardContent modelsPanel(const OverviewBriefing& brief, const MeterCardContext& context);
MeterCardContent networkPanel(const OverviewBriefing& brief, const MeterCardContext& context);
MeterCardContent systemPanel(const OverviewBriefing& brief, const MeterCardContext& context);
MeterCardContent weatherPanel(const OverviewBriefing& brief, const MeterCardContext& context);
// The card's tone: a bad verdict stays bad; three drops or more today raise it to warn.
OverviewBriefing::Tone networkTone(const OverviewBriefing& brief);
// 0 "Nominal", 1 "Fair", 2 "Serious", 3 "Critical"; unknown "—".
std::string thermalStateText(ThermalState state);
// A card's chart of today's hours over the briefing's day, up to its moment.
DayChartContent todayChart(const OverviewBriefing& brief, std::string title,
    const std::vector<OverviewBriefing::TimePoint>& hours, const std::optional<OverviewBriefing::Range>& band,
    const NamedColor& color, DayChartContent::Style style);
// 11 and up "extreme", 8 "very high", 6 "high", 3 "moderate", else "low".
std::string uvIndexWord(double index);

} // namespace MeterCards

} // namespace tallyvane
