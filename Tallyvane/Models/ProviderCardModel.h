#pragma once

#include <optional>
#include <string>

#include "ModelsCore/ProviderReadingQuality.h"
#include "ModelsCore/ProviderStatus.h"
#include "ModelsCore/UsageRecords.h"

namespace tallyvane {

// One allowance balance of a provider card. The tint is a colour name the presentation kit
// resolves.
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
};

// The view model of one provider card, as the models store fills it.
struct ProviderCardModel {
    ProviderKind id = ProviderKind::claude;
    std::optional<std::string> accountKey;
    std::string name;
    bool enabled = true;
    bool configured = false;
    UsageStatus status = UsageStatus::unknown;
    bool hasData = false;
    BalanceDisplay primary;
    BalanceDisplay secondary;
    std::string connectionText;
    std::string updatedText;
    ProviderReadingQuality readingQuality;
    std::optional<std::string> message;
    ProviderOperationalStatus operationalStatus;

    bool operator==(const ProviderCardModel&) const = default;
};

} // namespace tallyvane
