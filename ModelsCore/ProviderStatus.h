#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "MeterCore/Date.h"
#include "ModelsCore/ProviderReadingQuality.h"
#include "ModelsCore/UsageRecords.h"

namespace tallyvane {

// A public status page's verdict. Ordered by weight, not declaration: unknown < operational <
// maintenance < degraded < partialOutage < majorOutage.
enum class ProviderStatusSeverity { unknown, operational, degraded, partialOutage, majorOutage, maintenance };

std::string_view rawValue(ProviderStatusSeverity severity);
int weight(ProviderStatusSeverity severity);
std::string_view title(ProviderStatusSeverity severity);
std::string_view phrase(ProviderStatusSeverity severity); // lower case, for use inside sentences
std::string_view symbolName(ProviderStatusSeverity severity);
std::string_view color(ProviderStatusSeverity severity);
bool isIncident(ProviderStatusSeverity severity); // everything but unknown and operational
// The words of a status page summary, compared lower-cased; anything else is unknown.
ProviderStatusSeverity severityFromIndicator(std::string_view indicator);
ProviderStatusSeverity severityFromComponentStatus(std::string_view componentStatus);

// One provider's status.
struct ProviderOperationalStatus {
    ProviderKind provider = ProviderKind::codex;
    ProviderStatusSeverity severity = ProviderStatusSeverity::unknown;
    std::optional<std::string> message {}; // only for an incident
    std::string source {}; // the address asked, empty when nothing was asked
    std::optional<Date> checkedAt {};

    // Unknown, with no message and no check time.
    static ProviderOperationalStatus unchecked(ProviderKind provider, std::string source = {});

    bool isIncident() const { return tallyvane::isIncident(severity); }
    std::string headline() const;
    std::optional<std::string> componentLabel() const;
    std::string summaryLine() const;
    std::string explanation() const;
    std::string readingNote(const ProviderReadingQuality& quality) const;

    bool operator==(const ProviderOperationalStatus&) const = default;
};

// The statuses the models store publishes.
struct ProviderStatusSnapshot {
    ProviderOperationalStatus codex = ProviderOperationalStatus::unchecked(ProviderKind::codex);
    ProviderOperationalStatus claude = ProviderOperationalStatus::unchecked(ProviderKind::claude);
    ProviderOperationalStatus gemini = ProviderOperationalStatus::unchecked(ProviderKind::gemini);
    std::optional<Date> updatedAt {};

    // `muse` has no status page: its empty status.
    ProviderOperationalStatus status(ProviderKind provider) const;
    // The incident of greatest weight, Codex before Claude before Gemini on ties.
    std::optional<ProviderOperationalStatus> worstIncident() const;

    bool operator==(const ProviderStatusSnapshot&) const = default;
};

} // namespace tallyvane
