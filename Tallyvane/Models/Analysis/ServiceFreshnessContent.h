#pragma once

#include <string>
#include <vector>

namespace tallyvane {

class ModelAnalysisFrame;

// The service-and-freshness detail: one block per provider card (reading quality, last observation,
// public status, retained readings) and the journal's refresh attempts of the day range, counted.
struct ServiceFreshnessContent {
    struct Card {
        std::string id; // the card's account label
        std::string name;
        std::string badge;
        bool badgeWarning = false;
        std::string lastObserved; // "Last observed: 3:41 PM"
        std::string status;
        std::string message; // empty when the card has none
        std::string retained; // "Retained window readings: 12 · Confirmed: 10"
        bool settingsLink = false;
    };
    struct Attempt {
        std::string id, time, provider, result, duration;
    };

    std::vector<Card> cards;
    std::string counts; // "3 retained attempts · 1 failed · 1 unconfirmed results"
    std::vector<Attempt> attempts; // newest first

    static constexpr const char* kCardsCaption = "A provider incident is separate from a local refresh failure. "
                                                 "Returned windows and refresh attempts are counted separately.";
    static constexpr const char* kAttemptsCaption
        = "A bounded local event log, not a complete uptime record. It does not count attempts made before "
          "logging or reconstruct missed checks while asleep.";

    static ServiceFreshnessContent build(const ModelAnalysisFrame& frame);
};

} // namespace tallyvane
