#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MeterCore/Date.h"
#include "ModelsCore/AccountActivity.h"
#include "ModelsCore/AllowanceProjection.h"
#include "ModelsCore/LocalUsageHourIndex.h"
#include "Tallyvane/Model/AppModelState.h"
#include "Tallyvane/Model/ModelKind.h"
#include "Tallyvane/Model/ModelReading.h"
#include "Tallyvane/Models/ModelSampleCache.h"
#include "Tallyvane/Models/ProviderWaitText.h"

namespace tallyvane {

// What the view model reads of the local usage store: the hour index of a tool's ledger (none when
// the store holds none or it has no buckets; never changed once handed out) and whether its
// folder is granted.
struct LocalUsageLookup {
    std::function<std::shared_ptr<const LocalUsageHourIndex>(LocalUsageTool)> ledger;
    std::function<bool(LocalUsageTool)> hasFolder;
};

// Everything ModelInsights::make reads, all of it on the main thread.
struct ModelInsightSources {
    const AppModelState& state;
    std::function<bool(const ModelKind&)> enabled;
    // Brought up to date with the store's rows.
    ModelSampleCache& samples;
    LocalUsageLookup local;
};

// Weekly title: contains "7 days" or "1 week", or is "Weekly" (case-sensitive).
bool isWeeklyWindowTitle(std::string_view title);

// One provider identity at one instant: the windows of its latest reading, its weekly allowance
// samples and cycles, the projection of the week's use at its reset, its switches and freshness,
// and the local ledger of its command-line tool. A plain record that never changes once built;
// every derived test and text measures against its own `now`.
struct ModelInsights {
    static constexpr double cycleLength = 604'800;

    ModelKind kind {};
    Date now {};
    std::vector<UsageWindow> windows {};
    std::optional<UsageWindow> weekly {};
    std::optional<UsageWindow> shortWindow {}; // the five-hour window
    std::vector<AllowanceSample> samples {};
    std::optional<AllowanceCycleSummary> current {};
    std::vector<AllowanceCycleSummary> past {};
    std::optional<AllowanceProjection> projection {};
    bool enabled = false;
    bool connected = false;
    std::optional<Date> observed {};
    bool confirmed = false;
    std::shared_ptr<const LocalUsageHourIndex> ledger {};
    bool logConnected = false;
    std::optional<ClaudeProductActivity> products {};
    std::optional<std::int64_t> availableResets {};
    // Shown by a connected card without windows (ProviderWaitText).
    std::string waitingText = ProviderWaitText::kWaiting;

    static ModelInsights make(const ModelKind& kind, const ModelInsightSources& sources, Date now);
    // One record per kind of ModelKind::all, in that order, all for the same `now`.
    static std::vector<ModelInsights> makeAll(const ModelInsightSources& sources, Date now);

    // Enabled, connected, and observed less than three hours before `now`.
    bool isFresh() const;
    // The median weekly peak of three or more past cycles.
    std::optional<double> cycleStatistics() const;
    // Past cycles whose week began again more than an hour before its scheduled reset.
    std::vector<AllowanceCycleSummary> earlyRestarts() const;
    // Codex for "codex", Claude Code for "claude", none for every other kind.
    static std::optional<LocalUsageTool> localTool(const ModelKind& kind);
    std::optional<LocalUsageTool> localTool() const { return localTool(kind); }
};

} // namespace tallyvane
