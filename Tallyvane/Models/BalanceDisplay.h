#pragma once

#include <optional>
#include <string>

#include "MeterCore/Clock.h"
#include "MeterCore/Date.h"
#include "ModelsCore/MenuBarChoices.h"
#include "ModelsCore/UsageRecords.h"
#include "ModelsCore/UsageSnapshots.h"
#include "Tallyvane/Models/ModelTimeFormat.h"

namespace tallyvane {

// One allowance balance of a provider card, its texts frozen at the time it was built. The tint is
// a colour name the presentation kit resolves.
struct BalanceDisplay {
    std::string title;
    std::optional<double> usedPercent;
    std::optional<double> remainingPercent;
    double progress = 0;
    std::optional<double> elapsedProgress;
    std::string detailText;
    std::optional<std::string> detailHelpText;
    std::string tint;
    std::optional<std::string> availabilityMessage;
    std::optional<std::string> compactDetail;

    bool operator==(const BalanceDisplay&) const = default;

    // "42% of this period has elapsed. Usage is on pace."; empty without a finite elapsed share.
    std::string paceText() const;

    // This balance's title and tint, "Waiting for status", nothing else.
    BalanceDisplay waiting() const;
    static BalanceDisplay unavailable(std::string title, std::string tint,
        std::optional<std::string> availabilityMessage, std::optional<std::string> detailHelpText);
    // From a provider's rate-limit window; "Waiting for status" without one. The texts are worded at
    // `now`; the elapsed share, and which day is today, are read from `clock` at the moment of building.
    static BalanceDisplay fromRateLimit(std::string title, const std::optional<RateLimitWindow>& window,
        std::string tint, Date now, ResetDisplayMode mode, const ModelTimeFormat& format,
        const Clock& clock = Clock::system());
    // From a Gemini usage item, whose reset sentence is read back into a date where it can be; the
    // texts are worded at `now`, and `clock` tells which day is today.
    static BalanceDisplay fromGeminiItem(std::string title, const std::optional<GeminiUsageItem>& item,
        std::string tint, Date now, ResetDisplayMode mode, const ModelTimeFormat& format,
        const Clock& clock = Clock::system());
};

} // namespace tallyvane
