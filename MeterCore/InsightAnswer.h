#pragma once

#include <string>

namespace tallyvane {

// One answered question of a meter; identified by its question. A plain record, so the texts that
// build answers are tested without drawing; the insight cards of the presentation kit show it.
struct InsightAnswer {
    enum class Tone { good, warning, neutral };

    std::string question;
    std::string headline;
    std::string detail;
    Tone tone = Tone::neutral;

    std::string id() const { return question; }
    bool operator==(const InsightAnswer&) const = default;
};

} // namespace tallyvane
