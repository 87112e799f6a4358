#pragma once

#include <optional>
#include <string>

#include "ModelsCore/ProviderReadingQuality.h"
#include "ModelsCore/ProviderStatus.h"
#include "ModelsCore/UsageRecords.h"
#include "Tallyvane/Models/BalanceDisplay.h"
#include "Tallyvane/Models/ProviderWaitText.h"

namespace tallyvane {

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
    // Shown by a connected card without balances (ProviderWaitText).
    std::string waitingText = ProviderWaitText::kWaiting;
    ProviderOperationalStatus operationalStatus;

    bool operator==(const ProviderCardModel&) const = default;

    // The key lists of cards use: the kind's raw value, else the provider's ("Muse"); unique per
    // kind, where `id` is the same for every Claude account.
    std::string accountLabel() const { return accountKey.value_or(std::string(rawValue(id))); }
};

} // namespace tallyvane
